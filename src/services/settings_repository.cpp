/*
 * Translates between the settings value and the text rows of its table. Loading reads all rows
 * into a map and builds the value from that map alone; saving runs the row writes inside one
 * database transaction. The static functions hold the rules and work on a map or an open
 * connection, so they can be used without a repository object.
 */
#include "services/settings_repository.h"

#include "database/app_database.h"

#include <optional>
#include <string_view>
#include <utility>

namespace quenvar {

namespace {

// The view points into the map's own string, so it is valid only while the map lives and that row
// is unchanged.
std::optional<std::string_view> lookup(const std::map<std::string, std::string>& rows,
                                       const char* key) {
  auto it = rows.find(key);
  if (it == rows.end()) return std::nullopt;
  return std::string_view(it->second);
}

// Copies the text, unlike lookup, because the result goes into settings that outlive the map.
NullableText lookupText(const std::map<std::string, std::string>& rows, const char* key) {
  auto it = rows.find(key);
  if (it == rows.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> splitIds(std::string_view text) {
  std::vector<std::string> ids;
  std::size_t start = 0;
  // For "a,,b" start takes the values 0, 2 and 3: "a" is kept, the empty piece at 2 is dropped,
  // "b" is kept, and start becomes 5, past the size of 4. An empty text gives no ids.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) ids.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

// The comma is the only separator and is not escaped, so an id must be free of commas to come back
// whole from splitIds.
std::string joinIds(const std::vector<std::string>& ids) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ',';
    text += ids[i];
  }
  return text;
}

}  // namespace

// emplace leaves a key that is already in the map alone, which is what makes the first row win; an
// assignment would let the last one win.
std::map<std::string, std::string> SettingsRepository::readRows(Sql& sql) {
  std::map<std::string, std::string> rows;
  // Read as bytes: a BLOB key reads as the text of its bytes, as a TEXT one does.
  sql.forEach("SELECT key, value FROM local_settings", {},
              [&rows](const SqlRow& row) { rows.emplace(row.text("key"), row.text("value")); });
  return rows;
}

void SettingsRepository::writeServerUrl(Sql& sql, const NullableText& url) {
  putOrDelete(sql, settings_keys::kServerUrl, url);
}

SettingsRepository::SettingsRepository(std::shared_ptr<AppDatabase> database)
    : database_(std::move(database)) {}

QCoro::Task<AppSettings> SettingsRepository::load() const {
  std::shared_ptr<AppDatabase> database = database_;  // the frame keeps it, not `this`
  QCoro::Task<std::map<std::string, std::string>> reading = database->run(readRows);
  std::map<std::string, std::string> rows = co_await reading;
  co_return fromRows(rows);
}

QCoro::Task<void> SettingsRepository::save(AppSettings settings) const {
  std::shared_ptr<AppDatabase> database = database_;
  QCoro::Task<void> writing =
      database->transaction([settings = std::move(settings)](Sql& sql) { write(sql, settings); });
  co_await writing;
}

AppSettings SettingsRepository::fromRows(const std::map<std::string, std::string>& rows) {
  using namespace settings_keys;
  const auto languageText = lookup(rows, kLanguage);
  const auto reportText = lookup(rows, kReportLanguage);
  const auto latin = lookup(rows, kLatinDigits);
  const auto hidden = lookup(rows, kHiddenBusinesses);
  AppSettings::Change change;
  change.language = languageFromTag(languageText);
  change.reportLanguage = languageFromTag(reportText ? reportText : languageText);
  change.themeMode = themeModeFromName(lookup(rows, kTheme));
  NullableText selected = lookupText(rows, kSelectedBusiness);
  NullableText owner = lookupText(rows, kDeviceOwnerName);
  NullableText server = lookupText(rows, kServerUrl);
  // The three functions refer to local variables by reference, which holds because copyWith calls
  // them before this function returns.
  change.selectedBusinessId = [&selected] { return selected; };
  change.deviceOwnerName = [&owner] { return owner; };
  change.serverUrl = [&server] { return server; };
  change.calendar = calendarFromName(lookup(rows, kCalendar));
  // A missing row compares unequal to the text and so gives false, as does "TRUE".
  change.latinDigits = latin == "true";
  change.textSize = textSizeFromName(lookup(rows, kTextSize));
  change.hiddenBusinessIds = hidden ? splitIds(*hidden) : std::vector<std::string>();
  return AppSettings().copyWith(change);
}

void SettingsRepository::put(Sql& sql, const std::string& key, const std::string& value) {
  LocalSettings().upsert(sql, LocalSettingsCompanion::insert(key, value));
}

// SQLite never treats a BLOB as equal to a TEXT value, so an upsert alone could leave an old BLOB
// row beside the new one, and readRows might return the old value. The delete and the insert
// belong in one transaction: a failure between them would otherwise lose the setting.
void SettingsRepository::putOrDelete(Sql& sql, const std::string& key, const NullableText& value) {
  // Every row that reads as this key, also one whose key is stored as a BLOB.
  sql.execute("DELETE FROM local_settings WHERE CAST(key AS BLOB) = CAST(? AS BLOB)",
              {SqlValue(key)});
  if (value) put(sql, key, *value);
}

void SettingsRepository::write(Sql& sql, const AppSettings& settings) {
  using namespace settings_keys;
  put(sql, kLanguage, languageTag(settings.language()));
  put(sql, kReportLanguage, languageTag(settings.reportLanguage()));
  put(sql, kTheme, std::string(themeModeName(settings.themeMode())));
  put(sql, kCalendar, std::string(calendarName(settings.calendar())));
  put(sql, kLatinDigits, settings.latinDigits() ? "true" : "false");
  put(sql, kTextSize, std::string(textSizeName(settings.textSize())));
  // Written even when nothing is hidden: the empty text replaces an earlier list and reads back as
  // no ids.
  put(sql, kHiddenBusinesses, joinIds(settings.hiddenBusinessIds()));
  putOrDelete(sql, kSelectedBusiness, settings.selectedBusinessId());
  putOrDelete(sql, kDeviceOwnerName, settings.deviceOwnerName());
  putOrDelete(sql, kServerUrl, settings.serverUrl());
}

}  // namespace quenvar
