// SettingsRepository: stores AppSettings as key/value rows of the table local_settings.
//
// The keys and their stored forms are a file format:
//
//   key                 written                               read
//   "ui.language"       tag of language ("fa-AF")             languageFromTag (dari by default)
//   "report.language"   tag of reportLanguage                 languageFromTag; without the row,
//                                                             that of the "ui.language" value
//   "ui.theme"          "system", "light" or "dark"           that mode; light otherwise
//   "ui.calendar"       "shamsi" or "gregorian"               that calendar; shamsi otherwise
//   "ui.latinDigits"    "true" or "false"                     true only for exactly "true"
//   "ui.textSize"       "normal", "large" or "larger"         that size; normal otherwise
//   "businesses.hidden" the ids joined with "," ("" for none) split at ",", empty pieces dropped,
//                                                             nothing trimmed
//   "business.selected" the id; the row is deleted when none  the value, none without the row
//   "device.ownerName"  the name; deleted when none           the value, none without the row
//   "server.url"        the address as held; deleted when     the value, none without the row
//                       none
//
// A key is its bytes, whatever type the row stores it as (a file from elsewhere may hold the key
// "server.url" as a BLOB, or in two rows): readRows reads every row so, the first row of a key
// winning, and the check of a backup before a restore reads the file through it too, so both see
// the same setting. putOrDelete removes every row with the key's bytes before it writes.
//
// An empty "server.url" row means that the device has no server; only a missing row means the
// built-in server. The last three keep whatever text they hold: nothing is trimmed or checked
// here (serverUrlProvider checks the address before anything uses it). The same table holds keys
// of other features ("rate.last.", "invoice.", "currencies."); they are neither read nor touched.
#pragma once

#include "services/app_settings.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <string>

namespace quenvar {

class AppDatabase;
class Sql;

namespace settings_keys {
inline constexpr const char* kLanguage = "ui.language";
inline constexpr const char* kReportLanguage = "report.language";
inline constexpr const char* kTheme = "ui.theme";
inline constexpr const char* kSelectedBusiness = "business.selected";
inline constexpr const char* kDeviceOwnerName = "device.ownerName";
inline constexpr const char* kServerUrl = "server.url";
inline constexpr const char* kCalendar = "ui.calendar";
inline constexpr const char* kLatinDigits = "ui.latinDigits";
inline constexpr const char* kTextSize = "ui.textSize";
inline constexpr const char* kHiddenBusinesses = "businesses.hidden";
}  // namespace settings_keys

class SettingsRepository {
 public:
  explicit SettingsRepository(std::shared_ptr<AppDatabase> database);

  const std::shared_ptr<AppDatabase>& database() const { return database_; }

  // The settings held by the table's rows (one read of every row).
  QCoro::Task<AppSettings> load() const;
  // Writes every key for `settings` in one transaction: a failure leaves the table as it was.
  QCoro::Task<void> save(AppSettings settings) const;

  // Every row of local_settings as key bytes -> value text, the first row of a key winning.
  static std::map<std::string, std::string> readRows(Sql& sql);
  // Writes the "server.url" setting: every row with those key bytes goes, then the value's row
  // is written when there is one.
  static void writeServerUrl(Sql& sql, const NullableText& url);

  // The settings of a key/value map by the rules above; other keys are ignored.
  static AppSettings fromRows(const std::map<std::string, std::string>& rows);
  // The writes of save on `sql`: the seven upserts, then for the selection, the owner name and
  // the server address a delete (none) or an upsert. The caller provides the transaction.
  static void write(Sql& sql, const AppSettings& settings);

 private:
  // Inserts the row, or replaces the value of an existing key.
  static void put(Sql& sql, const std::string& key, const std::string& value);
  static void putOrDelete(Sql& sql, const std::string& key, const NullableText& value);

  std::shared_ptr<AppDatabase> database_;
};

}  // namespace quenvar
