// CurrencyAccess: the one way to read and change a business's currencies and exchange rates,
// whatever the business's mode.
//
// Device-mode business (BusinessSummary::isLocal): everything is local -
// - the catalogue is the table `currencies` (shared by every business of the device); when it is
//   empty the four built-in currencies stand in for it;
// - the business's active flags are one `local_settings` row, key "currencies.<business id>",
//   whose value is a JSON object of codes to booleans ({"USD":false,"EUR":true}); a code that is
//   absent counts as active and a missing row is an empty map;
// - the rates are the `ledger_rates` rows, written through the device ledger (setRate).
// Server business: every call goes to the server through AdminRepository; only `list` falls back
// to the device's own tables when the server cannot be reached ("network", "no_server").
//
//   CurrencyAccess access(database, AdminRepository(client), deviceLedger);
//   std::vector<BusinessCurrencyInfo> currencies = co_await access.list(business);
//   co_await access.setActive(business, "USD", false);
//
// The device list: the base currency first (made up from its code when the catalogue lacks it),
// then the catalogue's other currencies in code order; each with its active flag (the base is
// always active) and the rate with the latest effective date.
//
// Changes of one business (enable, setActive) are applied one after another, in the order they
// were asked for, so that quick switches neither lose a change nor reach the server out of order;
// in device mode each change reads and writes the flags row in one database job. Instances made
// over the same `updates` share that order (the provider passes one per database).
//
// Device-mode refusals are ApiException with code "validation_failed", a message, no status and no
// field errors: "Enter a three-letter currency code." (enable of a code that is not three letters
// A-Z after trimming and upper-casing), "Enter the name and symbol of the new currency." (enable
// of a code missing from the catalogue without a name or symbol), and the device ledger's refusals
// of saveRate. Switching off the base currency in device mode is ignored. A stored flags value
// that is not JSON at all reads as no flags (every currency active; the next switch rewrites it);
// one that is JSON but not an object of booleans fails with json::JsonReadError.
//
// The server's rate history is asked for page 1, 2, ... of 50 and ends at the first answer that
// is not the page asked for, brings no items, or completes its "totalCount"; pages follow the
// further-page rule otherwise.
#pragma once

#include "administration/admin_models.h"
#include "administration/admin_repository.h"
#include "core/business_summary.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

class AppDatabase;
class DeviceLedger;
class KeyedMutex;
class Sql;

class CurrencyAccess {
 public:
  // What describes a currency that is not yet in the catalogue (device mode), or what is sent
  // with it (server).
  struct NewCurrency {
    std::optional<std::string> name;
    std::optional<std::string> symbol;
    std::optional<std::int64_t> decimalPlaces;
  };

  CurrencyAccess(std::shared_ptr<AppDatabase> database, AdminRepository admin,
                 std::shared_ptr<DeviceLedger> deviceLedger,
                 std::shared_ptr<KeyedMutex> updates = nullptr);

  QCoro::Task<std::vector<BusinessCurrencyInfo>> list(BusinessSummary business) const;
  QCoro::Task<std::vector<BusinessCurrencyInfo>> deviceList(BusinessSummary business) const;
  QCoro::Task<void> enable(BusinessSummary business, std::string code,
                           NewCurrency currency = {}) const;
  QCoro::Task<void> setActive(BusinessSummary business, std::string code, bool active) const;
  // Newest first in device mode; the server's order, page after page, for a server business.
  QCoro::Task<std::vector<ExchangeRateInfo>> rates(BusinessSummary business,
                                                   std::string currencyCode) const;
  // The source is kept by the server only.
  QCoro::Task<void> saveRate(BusinessSummary business, std::string currencyCode, Decimal rate,
                             std::chrono::year_month_day effectiveDate, std::string source) const;

  // "currencies." followed by the business id.
  static std::string settingsKey(const std::string& businessId);
  // The active flags of a business, read inside a database job.
  static std::map<std::string, bool> readFlags(Sql& sql, const AppDatabase& database,
                                               const std::string& businessId);

 private:
  std::shared_ptr<AppDatabase> database_;
  AdminRepository admin_;
  std::shared_ptr<DeviceLedger> deviceLedger_;
  std::shared_ptr<KeyedMutex> updates_;
};

}  // namespace quenvar
