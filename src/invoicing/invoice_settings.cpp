/*
 * Maps a business's invoice settings to text rows of a key-value table and back. The static
 * functions do the work on a given connection, and the coroutine members run those same functions
 * through the database object. Reading matches rows by field name, while writing matches them by
 * position, so the field list and the array of values must keep the same order. Seeding contact
 * data is a read followed by a full write within one transaction.
 */
#include "invoicing/invoice_settings.h"

#include "database/app_database.h"
#include "platform/trim_text.h"
#include "services/shared_providers.h"

#include <QByteArray>

#include <array>
#include <map>

namespace quenvar {

namespace {

// A new field needs a place here, another placeholder in kRead, a value at the same position in
// writeWith and a line in readWith.
constexpr std::array<std::string_view, 8> kFields{"paper",  "address",    "phone",   "footer",
                                                  "logo",   "taxEnabled", "taxRate", "businessType"};

constexpr std::string_view kRead =
    "SELECT key, value FROM local_settings WHERE key IN (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr std::string_view kWrite = "INSERT OR REPLACE INTO local_settings (key, value) VALUES (?, ?)";

// The position of a name is the numeric value of its enumerator, and both directions of the
// conversion rely on that. Reordering the enumeration or these names alone would change the
// meaning of stored rows.
constexpr std::array<std::string_view, 4> kPaperNames{"a4", "a5", "receipt80", "receipt58"};
constexpr std::array<std::string_view, 3> kTypeNames{"shop", "travel", "service"};

// A missing row and an empty text both mean none, which matches writeWith storing unset fields as
// empty texts.
std::optional<std::string> textOrNone(const std::map<std::string, std::string>& values,
                                      std::string_view field) {
  auto it = values.find(std::string(field));
  if (it == values.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

std::optional<std::string> decodeLogo(const std::string& text) {
  // Without the abort option Qt skips invalid characters and returns whatever bytes remain, so
  // damaged text would pass for a picture.
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  return decoded.decoded.toStdString();
}

}  // namespace

std::string_view paperSizeName(PaperSize paper) { return kPaperNames[static_cast<int>(paper)]; }

PaperSize paperSizeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kPaperNames.size(); ++i) {
    if (kPaperNames[i] == name) return static_cast<PaperSize>(i);
  }
  return PaperSize::a4;
}

std::string_view businessTypeName(BusinessType type) { return kTypeNames[static_cast<int>(type)]; }

BusinessType businessTypeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (kTypeNames[i] == name) return static_cast<BusinessType>(i);
  }
  return BusinessType::shop;
}

// The limit itself is accepted: 524288 bytes pass and 524289 do not.
bool isLogoSizeAccepted(std::size_t bytes) { return bytes <= kMaxInvoiceLogoBytes; }

std::string InvoiceSettingsStore::keyOf(std::string_view businessId, std::string_view field) {
  return "invoice." + std::string(businessId) + "." + std::string(field);
}

InvoiceSettings InvoiceSettingsStore::readWith(Sql& sql, std::string_view businessId) {
  SqlArgs keys;
  for (auto field : kFields) keys.push_back(keyOf(businessId, field));
  std::map<std::string, std::string> values;
  // An empty field name leaves just the common start of the keys. For business b1 that is
  // "invoice.b1.", 11 characters, so "invoice.b1.paper" is cut to "paper".
  const std::string prefix = keyOf(businessId, "");
  for (const auto& row : sql.select(kRead, keys)) {
    values[row.text("key").substr(prefix.size())] = row.text("value");
  }
  InvoiceSettings settings;
  if (auto paper = textOrNone(values, "paper")) settings.paper = paperSizeFromName(*paper);
  settings.address = textOrNone(values, "address");
  settings.phone = textOrNone(values, "phone");
  settings.footer = textOrNone(values, "footer");
  if (auto logo = textOrNone(values, "logo")) settings.logo = decodeLogo(*logo);
  // Only the exact text "true" turns tax on; a missing row or any other text reads as off.
  settings.taxEnabled = textOrNone(values, "taxEnabled") == std::optional<std::string>("true");
  // The rate is read whether or not tax is enabled, so it survives while tax is switched off.
  if (auto rate = textOrNone(values, "taxRate")) settings.taxRate = Decimal::tryParse(*rate);
  if (auto type = textOrNone(values, "businessType")) {
    settings.businessType = businessTypeFromName(*type);
  }
  return settings;
}

void InvoiceSettingsStore::writeWith(Sql& sql, std::string_view businessId,
                                     const InvoiceSettings& s) {
  // The picture's raw bytes become Base64 because the values are stored as text. No logo becomes
  // the empty text, which textOrNone turns back into none.
  auto logo = s.logo ? QByteArray::fromStdString(*s.logo).toBase64().toStdString() : std::string();
  const std::array<std::string, 8> values{
      std::string(paperSizeName(s.paper)),
      s.address.value_or(""),
      s.phone.value_or(""),
      s.footer.value_or(""),
      logo,
      s.taxEnabled ? "true" : "false",
      s.taxRate ? s.taxRate->toString() : std::string(),
      std::string(businessTypeName(s.businessType))};
  // seedContactWith calls this from inside its own transaction, so transaction has to work when
  // nested.
  sql.transaction([&](Sql& tx) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      tx.execute(kWrite, {keyOf(businessId, kFields[i]), values[i]});
    }
  });
}

bool InvoiceSettingsStore::seedContactWith(Sql& sql, std::string_view businessId,
                                           std::string_view address, std::string_view phone) {
  return sql.transaction([&](Sql& tx) {
    // The read belongs in the same transaction as the write, because writeWith puts back all eight
    // rows from what is read here, not just the two contact fields.
    InvoiceSettings settings = readWith(tx, businessId);
    bool changed = false;
    auto seed = [&changed](std::optional<std::string>& field, std::string_view typed) {
      std::string text = trimText(typed);
      // A field that is already set stays as it is, and a typed text of spaces alone trims to
      // empty and changes nothing.
      if (field || text.empty()) return;
      field = std::move(text);
      changed = true;
    };
    seed(settings.address, address);
    seed(settings.phone, phone);
    if (changed) writeWith(tx, businessId, settings);
    return changed;
  });
}

QCoro::Task<InvoiceSettings> InvoiceSettingsStore::read(std::string businessId) {
  auto task = db_.run([businessId](Sql& sql) { return readWith(sql, businessId); });
  co_return co_await task;
}

QCoro::Task<void> InvoiceSettingsStore::write(std::string businessId, InvoiceSettings settings) {
  auto task = db_.run([businessId, settings](Sql& sql) { writeWith(sql, businessId, settings); });
  co_await task;
}

QCoro::Task<void> InvoiceSettingsStore::seedContact(std::string businessId, std::string address,
                                                    std::string phone) {
  auto task = db_.run(
      [businessId, address, phone](Sql& sql) { seedContactWith(sql, businessId, address, phone); });
  co_await task;
}

namespace invoice_settings_builders {

QCoro::Task<InvoiceSettings> read(Ref ref, std::string businessId) {
  // The store keeps only a reference to the database, so this shared pointer must live in the
  // coroutine until the read is done.
  std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
  InvoiceSettingsStore store(*db);
  QCoro::Task<InvoiceSettings> pending = store.read(std::move(businessId));
  co_return co_await std::move(pending);
}

}  // namespace invoice_settings_builders

}  // namespace quenvar
