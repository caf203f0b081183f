// Invoice settings: per business and per device, the paper of the printed invoice, the address,
// phone, note and logo printed on it, whether invoices carry tax and the usual rate, and the type
// of business. They are device data in local_settings, never queued for sync nor sent anywhere.
//
// Stored form: one row per field, key "invoice.<businessId>.<field>" with the fields paper,
// address, phone, footer, logo, taxEnabled, taxRate, businessType. Values are texts: enumeration
// names, the empty text for none, the logo in standard Base64, "true"/"false", the rate's plain
// decimal text.
//
// Rules kept here:
// - Reading asks for the eight exact keys of the business (bound values), never a LIKE pattern:
//   LIKE treats "_" and "%" in a business id as wildcards and ignores case, so one business could
//   read another's rows.
// - Reading never fails for bad values: an unknown enumeration name gives the default, a rate that
//   does not parse gives none, and a logo that is not valid Base64 reads as no logo, so the
//   settings screen stays usable and the next save writes a clean row.
// - Writing puts all eight rows in one transaction (insert or replace); it deletes nothing.
// - A logo file may have at most kMaxInvoiceLogoBytes bytes (checkLogoFile); its content is not
// examined.
// - A new business's address and phone (as typed when it was made) become its invoice address and
//   phone only where these are unset (seedContact): what the person already chose is never
//   replaced, and a blank value seeds nothing.
#pragma once

#include "platform/decimal.h"
#include "platform/sql.h"
#include "platform/state_container.h"

#include <QCoroTask>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class AppDatabase;

enum class PaperSize { a4, a5, receipt80, receipt58 };
enum class BusinessType { shop, travel, service };

std::string_view paperSizeName(PaperSize paper);
PaperSize paperSizeFromName(std::string_view name);  // a4 for any other text
std::string_view businessTypeName(BusinessType type);
BusinessType businessTypeFromName(std::string_view name);  // shop for any other text
inline constexpr PaperSize kAllPaperSizes[] = {PaperSize::a4, PaperSize::a5, PaperSize::receipt80,
                                               PaperSize::receipt58};
inline constexpr BusinessType kAllBusinessTypes[] = {BusinessType::shop, BusinessType::travel,
                                                     BusinessType::service};

struct InvoiceSettings {
  PaperSize paper = PaperSize::a4;
  std::optional<std::string> address;
  std::optional<std::string> phone;
  std::optional<std::string> footer;
  std::optional<std::string> logo;  // the picture file's bytes (PNG or JPEG)
  bool taxEnabled = false;
  std::optional<Decimal> taxRate;
  BusinessType businessType = BusinessType::shop;

  bool operator==(const InvoiceSettings&) const = default;
};

inline constexpr std::size_t kMaxInvoiceLogoBytes = 524288;  // 512 KiB
// True when a picture file of this size may become the logo.
bool isLogoSizeAccepted(std::size_t bytes);

class InvoiceSettingsStore {
 public:
  explicit InvoiceSettingsStore(AppDatabase& db) : db_(db) {}

  QCoro::Task<InvoiceSettings> read(std::string businessId);
  QCoro::Task<void> write(std::string businessId, InvoiceSettings settings);
  QCoro::Task<void> seedContact(std::string businessId, std::string address, std::string phone);

  // The same on a connection, for tests and for jobs that already run on the worker.
  static InvoiceSettings readWith(Sql& sql, std::string_view businessId);
  static void writeWith(Sql& sql, std::string_view businessId, const InvoiceSettings& settings);
  // Fills the unset address and phone with the trimmed texts given; true when it wrote.
  static bool seedContactWith(Sql& sql, std::string_view businessId, std::string_view address,
                              std::string_view phone);
  static std::string keyOf(std::string_view businessId, std::string_view field);

 private:
  AppDatabase& db_;
};

namespace invoice_settings_builders {
QCoro::Task<InvoiceSettings> read(Ref ref, std::string businessId);
}

// The settings of a business, read once and cached until a writer invalidates the member (or the
// database provider changes after a restore).
inline const FutureProviderFamily<InvoiceSettings, std::string> invoiceSettingsProvider{
    invoice_settings_builders::read, "invoiceSettings"};

}  // namespace quenvar
