/*
 * Serves a business's currencies and exchange rates from the server through AdminRepository or
 * from the device database, in most calls by the business's isLocal flag. The public methods at
 * the end are thin: they hand copies of the shared members to the free coroutines above them.
 * Those coroutines check the input, take the business's lock where order matters, and run the
 * functions named ...Job inside a database job. The flags row is rewritten whole by both enable
 * and setActive, so both lock the business before they read it.
 */
#include "administration/currency_access.h"

#include "businesses/business_repository.h"
#include "database/app_database.h"
#include "onboarding/device_ledger.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/trim_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace quenvar {
namespace {

constexpr const char* kBadCode = "Enter a three-letter currency code.";
constexpr const char* kNameAndSymbol = "Enter the name and symbol of the new currency.";

ApiException refusal(const char* message) {
  return ApiException("validation_failed", std::nullopt, std::string(message));
}

// Turns " usd " into "USD". The lambda takes an unsigned char because std::toupper is undefined
// for negative values, which a plain char can hold for bytes outside ASCII.
std::string normalizedCode(const std::string& code) {
  std::string text = trimText(code);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Expects the result of normalizedCode: "usd" fails here, "USD" passes, "EU1" and "EURO" do not.
// The size counts bytes, and the range test does not depend on the locale.
bool isThreeLetters(const std::string& code) {
  return code.size() == 3 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool isBlank(const std::optional<std::string>& text) { return !text || trimText(*text).empty(); }

// Replaces the whole row, so the caller must pass the complete map from readFlags with its change
// applied. A map holding just the changed code would drop every other flag of the business.
void writeFlags(Sql& sql, const AppDatabase& db, const std::string& businessId,
                const std::map<std::string, bool>& flags) {
  // Started as an object on purpose: a default Json is null, and an empty map would then be stored
  // as null, which readFlags rejects, instead of {}.
  json::Json object = json::Json::object();
  for (const auto& [code, active] : flags) object[code] = active;
  db.localSettings().insert(
      sql, LocalSettingsCompanion::insert(CurrencyAccess::settingsKey(businessId), object.dump()),
      InsertMode::insertOrReplace);
}

// The rate goes from stored text to Decimal without passing through a floating-point number. A
// date that does not parse throws, so one bad row fails the whole reading instead of silently
// vanishing from it.
ExchangeRateInfo rateInfo(const LedgerRate& row, const std::string& baseCurrencyCode) {
  ExchangeRateInfo info;
  info.currencyCode = row.currencyCode;
  info.baseCurrencyCode = baseCurrencyCode;
  info.rate = Decimal::parse(row.rate);
  if (!parseIsoDate(row.effectiveDate, info.effectiveDate)) {
    throw std::runtime_error("ledger_rates: \"" + row.effectiveDate + "\" is not a date");
  }
  return info;
}

// Joins the catalogue, the business's flags and its rates inside one database job. The catalogue
// decides which codes appear; flags and rates are only looked up by code, so an entry for a code
// outside the catalogue adds no line.
std::vector<BusinessCurrencyInfo> deviceListJob(Sql& sql, const AppDatabase& db,
                                                const BusinessSummary& business) {
  std::vector<CurrencyOption> catalogue;
  for (const LocalCurrency& row : db.currencies().select(sql)) {
    catalogue.push_back(CurrencyOption{row.code, row.name, row.symbol, row.decimalPlaces});
  }
  if (catalogue.empty()) catalogue = builtInCurrencies();
  const std::map<std::string, bool> flags = CurrencyAccess::readFlags(sql, db, business.id);

  // Oldest first, so the latest effective date of each code is the one kept.
  std::map<std::string, ExchangeRateInfo> latest;
  const auto& rates = db.ledgerRates();
  for (const LedgerRate& row : rates.select(
           sql, rates.equals({{"business_id", SqlValue(business.id)}}), "\"effective_date\" ASC")) {
    // The overwrite is what makes the ascending order work: with a January and a March row for one
    // code, March replaces January. A plain insert would keep January.
    latest.insert_or_assign(row.currencyCode, rateInfo(row, business.baseCurrencyCode));
  }

  const std::string& base = business.baseCurrencyCode;
  std::vector<BusinessCurrencyInfo> list;
  const bool baseInCatalogue = std::any_of(catalogue.begin(), catalogue.end(),
                                           [&](const CurrencyOption& c) { return c.code == base; });
  if (!baseInCatalogue) {
    // The code serves as name and symbol too, because nothing else is known about it. This entry
    // carries no latest rate.
    list.push_back(BusinessCurrencyInfo{base, base, base, true, true, std::nullopt});
  }
  for (const CurrencyOption& option : catalogue) {
    BusinessCurrencyInfo info;
    info.code = option.code;
    info.name = option.name;
    info.symbol = option.symbol;
    info.isBase = option.code == base;
    auto flag = flags.find(option.code);
    // Being the base wins over a stored false, and a code without a flag is active. With base EUR
    // and flags {"EUR":false,"USD":false}, EUR is active, USD is not, and any other code is. The
    // end() test must stay before flag->second.
    info.isActive = info.isBase || flag == flags.end() || flag->second;
    if (auto rate = latest.find(option.code); rate != latest.end()) info.latestRate = rate->second;
    list.push_back(std::move(info));
  }
  // The base may stand anywhere in the catalogue, so it is moved here. With base USD, the codes
  // AED, EUR, USD come out as USD, AED, EUR.
  std::stable_sort(list.begin(), list.end(),
                   [](const BusinessCurrencyInfo& a, const BusinessCurrencyInfo& b) {
                     if (a.isBase != b.isBase) return a.isBase;
                     return a.code < b.code;
                   });
  return list;
}

// Expects a normalized code. For a code already in the catalogue the name, symbol and decimal
// places passed in are ignored and only the flag changes. The refusal is thrown before the first
// write, so a refused call leaves the tables as they were.
void enableJob(Sql& sql, const AppDatabase& db, const std::string& businessId,
               const std::string& code, const CurrencyAccess::NewCurrency& currency) {
  const auto& currencies = db.currencies();
  if (!currencies.selectOptional(sql, currencies.equals({{"code", SqlValue(code)}}))) {
    if (isBlank(currency.name) || isBlank(currency.symbol)) throw refusal(kNameAndSymbol);
    // The count has to be taken before the new row goes in. Afterwards the table is no longer
    // empty, and deviceListJob would stop showing the built-in currencies.
    if (currencies.count(sql) == 0) {
      // The built-in currencies stood in for the empty catalogue: keep them beside the new one.
      std::vector<CurrenciesCompanion> builtIn;
      for (const auto& option : builtInCurrencies()) {
        builtIn.push_back(CurrenciesCompanion::insert(option.code, option.name, option.symbol,
                                                      option.decimalPlaces));
      }
      currencies.insertAll(sql, builtIn);
    }
    // Both dereferences rely on the isBlank checks above. Decimal places default to 2 when none
    // are given.
    currencies.insert(
        sql, CurrenciesCompanion::insert(code, trimText(*currency.name), trimText(*currency.symbol),
                                         currency.decimalPlaces.value_or(2)));
  }
  // Not one transaction with the catalogue row: a failure here leaves the new row, and a code
  // without a flag counts as active anyway.
  std::map<std::string, bool> flags = CurrencyAccess::readFlags(sql, db, businessId);
  // Written even though a missing flag means active: the code may carry a false from an earlier
  // switch, which this overwrites.
  flags[code] = true;
  writeFlags(sql, db, businessId, flags);
}

// Uses the code as given, so it must be spelled as in the catalogue: "usd" would add a key beside
// "USD" and leave the listed currency unchanged.
void setActiveJob(Sql& sql, const AppDatabase& db, const std::string& businessId,
                  const std::string& code, bool active) {
  std::map<std::string, bool> flags = CurrencyAccess::readFlags(sql, db, businessId);
  flags[code] = active;
  writeFlags(sql, db, businessId, flags);
}

// ---- the calls ----------------------------------------------------------------------------------

QCoro::Task<std::vector<BusinessCurrencyInfo>> deviceListCall(std::shared_ptr<AppDatabase> database,
                                                              BusinessSummary business) {
  // The job borrows a raw pointer. The shared_ptr parameter lives in the coroutine's frame and
  // keeps the database alive until the awaited job is done.
  AppDatabase* db = database.get();
  auto reading =
      database->run([db, business](Sql& sql) { return deviceListJob(sql, *db, business); });
  co_return co_await std::move(reading);
}

QCoro::Task<std::vector<BusinessCurrencyInfo>> listCall(std::shared_ptr<AppDatabase> database,
                                                        AdminRepository admin,
                                                        BusinessSummary business) {
  if (!business.isLocal) {
    try {
      auto asking = admin.currencies(business.id);
      co_return co_await std::move(asking);
    } catch (const ApiException& e) {
      // A refusal by the server goes on to the caller, so device data never hides it. A network
      // failure leaves the handler and is answered below, since C++ does not allow co_await inside
      // a handler.
      if (!e.isNetwork()) throw;
    }
  }
  auto reading = deviceListCall(std::move(database), std::move(business));
  co_return co_await std::move(reading);
}

QCoro::Task<void> enableCall(std::shared_ptr<AppDatabase> database, AdminRepository admin,
                             std::shared_ptr<KeyedMutex> updates, BusinessSummary business,
                             std::string code, CurrencyAccess::NewCurrency currency) {
  // The guard lives until the coroutine ends, by co_return or by exception, so it also covers the
  // wait for the server. Taking the lock later would let a second change overtake this one.
  auto locking = updates->lock(business.id);
  KeyedMutex::Guard guard = co_await std::move(locking);
  if (!business.isLocal) {
    auto sending = admin.enableCurrency(business.id, code, currency.decimalPlaces, currency.name,
                                        currency.symbol);
    // The list in the server's answer is dropped; a caller that wants the new state asks list
    // again.
    co_await std::move(sending);
    co_return;
  }
  // Only device mode checks the code here; the server branch passes it on as typed and leaves the
  // decision to the server. The check comes before the job, so a bad code starts no database work.
  const std::string normalized = normalizedCode(code);
  if (!isThreeLetters(normalized)) throw refusal(kBadCode);
  AppDatabase* db = database.get();
  auto writing = database->run([db, id = business.id, normalized, currency](Sql& sql) {
    enableJob(sql, *db, id, normalized, currency);
  });
  co_await std::move(writing);
}

QCoro::Task<void> setActiveCall(std::shared_ptr<AppDatabase> database, AdminRepository admin,
                                std::shared_ptr<KeyedMutex> updates, BusinessSummary business,
                                std::string code, bool active) {
  auto locking = updates->lock(business.id);
  KeyedMutex::Guard guard = co_await std::move(locking);
  // This branch comes before the base-currency test, so for a server business switching off the
  // base is sent and the server decides.
  if (!business.isLocal) {
    auto sending = admin.setCurrencyActive(business.id, code, active);
    co_await std::move(sending);
    co_return;
  }
  // The base currency always stays active.
  if (code == business.baseCurrencyCode) co_return;
  AppDatabase* db = database.get();
  auto writing = database->run(
      [db, id = business.id, code, active](Sql& sql) { setActiveJob(sql, *db, id, code, active); });
  co_await std::move(writing);
}

// Device mode returns the whole history from one query. Server mode has no fallback to the device:
// an exception on any page discards the pages gathered so far.
QCoro::Task<std::vector<ExchangeRateInfo>> ratesCall(std::shared_ptr<AppDatabase> database,
                                                     AdminRepository admin,
                                                     BusinessSummary business,
                                                     std::string currencyCode) {
  if (business.isLocal) {
    AppDatabase* db = database.get();
    auto reading = database->run([db, business, currencyCode](Sql& sql) {
      const auto& rates = db->ledgerRates();
      std::vector<ExchangeRateInfo> infos;
      for (const LedgerRate& row :
           rates.select(sql,
                        rates.equals({{"business_id", SqlValue(business.id)},
                                      {"currency_code", SqlValue(currencyCode)}}),
                        "\"effective_date\" DESC")) {
        infos.push_back(rateInfo(row, business.baseCurrencyCode));
      }
      return infos;
    });
    co_return co_await std::move(reading);
  }
  // The pages are counted here, not taken from the answers: a server that answers another page
  // than the one asked for (page 1 again and again) ends the history instead of growing it
  // forever, and so do an empty page and a page that completes the total count.
  std::vector<ExchangeRateInfo> all;
  for (std::int64_t page = 1;; ++page) {
    auto asking = admin.exchangeRates(business.id, currencyCode, page);
    Paged<ExchangeRateInfo> answer = co_await std::move(asking);
    if (answer.page != page || answer.items.empty()) break;
    for (auto& item : answer.items) all.push_back(std::move(item));
    // With a total of 120 and pages of 50, the sizes run 50, 100, 120, and the loop stops after
    // page 3 without asking for a fourth.
    if (static_cast<std::int64_t>(all.size()) >= answer.totalCount || !answer.hasNextPage()) break;
  }
  co_return all;
}

// Takes no business lock, unlike enableCall and setActiveCall, because it does not touch the flags
// row.
QCoro::Task<void> saveRateCall(AdminRepository admin, std::shared_ptr<DeviceLedger> ledger,
                               BusinessSummary business, std::string currencyCode, Decimal rate,
                               std::chrono::year_month_day effectiveDate, std::string source) {
  if (!business.isLocal) {
    auto sending =
        admin.saveExchangeRate(business.id, currencyCode, effectiveDate, rate, std::move(source));
    co_await std::move(sending);
    co_return;
  }
  // A logic_error and not an ApiException: a missing ledger is a mistake in how the object was put
  // together, not a refusal to show the user. Server businesses work without a ledger.
  if (!ledger) throw std::logic_error("CurrencyAccess: no device ledger to record the rate");
  std::optional<ApiException> refused;
  try {
    auto writing = ledger->setRate(business.id, currencyCode, effectiveDate, rate);
    co_await std::move(writing);
  } catch (const DeviceLedgerRefusal& e) {
    // Only the ledger's own refusals are translated, so callers meet the same exception type in
    // both modes. Other failures, such as database errors, pass through unchanged.
    refused = e.toApiException();
  }
  if (refused) throw *refused;
}

}  // namespace

// Without a mutex from the caller the object makes its own, and its changes are then ordered only
// among themselves, not with those of other instances.
CurrencyAccess::CurrencyAccess(std::shared_ptr<AppDatabase> database, AdminRepository admin,
                               std::shared_ptr<DeviceLedger> deviceLedger,
                               std::shared_ptr<KeyedMutex> updates)
    : database_(std::move(database)),
      admin_(std::move(admin)),
      deviceLedger_(std::move(deviceLedger)),
      updates_(updates ? std::move(updates) : std::make_shared<KeyedMutex>()) {}

std::string CurrencyAccess::settingsKey(const std::string& businessId) {
  return "currencies." + businessId;
}

// Works on the caller's Sql so that enableJob and setActiveJob can read and rewrite the row within
// a single job.
std::map<std::string, bool> CurrencyAccess::readFlags(Sql& sql, const AppDatabase& database,
                                                      const std::string& businessId) {
  const auto& settings = database.localSettings();
  std::map<std::string, bool> flags;
  auto row =
      settings.selectOptional(sql, settings.equals({{"key", SqlValue(settingsKey(businessId))}}));
  if (!row) return flags;
  // A row that is not JSON at all reads as no flags (every currency active) rather than failing
  // every list of the business for good; the next switch writes the row anew.
  // (The row may come from a restored backup: it is read with the reader's depth limit.)
  json::Json object;
  try {
    object = json::parse(row->value);
  } catch (const json::JsonReadError&) {
    return flags;
  }
  json::requireObject(object, settingsKey(businessId));
  for (const auto& [code, value] : object.items()) {
    // Rejects a value such as "no" or 0 instead of skipping it, because a skipped code would count
    // as active.
    if (!value.is_boolean()) {
      throw json::JsonReadError("\"" + settingsKey(businessId) + "\": \"" + code +
                                "\": expected boolean, got " + json::typeName(value));
    }
    flags[code] = value.get<bool>();
  }
  return flags;
}

// A plain function, not a coroutine: the task it returns owns copies of the members and does not
// use this object again.
QCoro::Task<std::vector<BusinessCurrencyInfo>> CurrencyAccess::list(
    BusinessSummary business) const {
  return listCall(database_, admin_, std::move(business));
}

// Does not look at isLocal, so it reads the device's tables for a server business too.
QCoro::Task<std::vector<BusinessCurrencyInfo>> CurrencyAccess::deviceList(
    BusinessSummary business) const {
  return deviceListCall(database_, std::move(business));
}

QCoro::Task<void> CurrencyAccess::enable(BusinessSummary business, std::string code,
                                         NewCurrency currency) const {
  return enableCall(database_, admin_, updates_, std::move(business), std::move(code),
                    std::move(currency));
}

QCoro::Task<void> CurrencyAccess::setActive(BusinessSummary business, std::string code,
                                            bool active) const {
  return setActiveCall(database_, admin_, updates_, std::move(business), std::move(code), active);
}

QCoro::Task<std::vector<ExchangeRateInfo>> CurrencyAccess::rates(BusinessSummary business,
                                                                 std::string currencyCode) const {
  return ratesCall(database_, admin_, std::move(business), std::move(currencyCode));
}

QCoro::Task<void> CurrencyAccess::saveRate(BusinessSummary business, std::string currencyCode,
                                           Decimal rate, std::chrono::year_month_day effectiveDate,
                                           std::string source) const {
  return saveRateCall(admin_, deviceLedger_, std::move(business), std::move(currencyCode), rate,
                      effectiveDate, std::move(source));
}

}  // namespace quenvar
