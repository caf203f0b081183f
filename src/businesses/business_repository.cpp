/*
 * Exchanges business profiles, logos and the currency catalogue with the server, and keeps local
 * rows to fall back on. The repository's methods do little: most copy the client, and where needed
 * the database and the current time, into a free coroutine that owns what it uses across
 * suspensions. There the answer is awaited and converted first, and local rows are written only
 * after that. The two calls with a fallback let the accepted ApiExceptions fall out of their try
 * block and then read the tables.
 */
#include "businesses/business_repository.h"

#include "database/app_database.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/trim_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <utility>

namespace quenvar {
namespace {

// Gives back the same reference it was passed, so the caller can loop over it directly; the value
// must outlive that use. `what` only names the value in the error text.
const json::Json& requireArrayValue(const json::Json& value, std::string_view what) {
  if (!value.is_array()) {
    throw json::JsonReadError(std::string(what) + ": expected array, got " + json::typeName(value));
  }
  return value;
}

// " 12 " gives "12"; blank or absent text gives JSON null, so the key stays in the body. A plain
// string argument converts to a filled optional, which is how the non-optional fields pass through
// here.
json::Json trimmedOrNull(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  std::string trimmed = trimText(*text);
  if (trimmed.empty()) return nullptr;
  return trimmed;
}

// Starting from array() matters for an empty list: it is stored as "[]", while a default Json
// would be stored as "null", which permissionsFromJson refuses.
std::string permissionsJson(const std::vector<std::string>& permissions) {
  json::Json list = json::Json::array();
  for (const auto& code : permissions) list.push_back(code);
  return list.dump();
}

// The reverse of permissionsJson. One element that is not a string fails the whole text; nothing
// is skipped, so a role does not quietly lose a permission.
std::vector<std::string> permissionsFromJson(const std::string& text) {
  json::Json list = json::parse(text);
  requireArrayValue(list, "permissions_json");
  std::vector<std::string> codes;
  for (const json::Json& code : list) {
    if (!code.is_string()) {
      throw json::JsonReadError("permissions_json: expected an array of strings, got " +
                                json::typeName(code) + " in it");
    }
    codes.push_back(code.get<std::string>());
  }
  return codes;
}

// The row does not hold isLocal; listMineCall sets it to false when it reads the rows back.
LocalBusinessesCompanion cacheRow(const BusinessSummary& business, const std::string& userId,
                                  const DateTime& cachedAt) {
  return LocalBusinessesCompanion::insert(business.id, userId, business.name,
                                          business.baseCurrencyCode, business.roleName,
                                          permissionsJson(business.permissions), cachedAt);
}

bool endsWithPng(const std::string& fileName) {
  std::string lower = fileName;
  // tolower is undefined for negative char values, hence the step through unsigned char for bytes
  // beyond ASCII in a file name.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The length test guards the subtraction, which would wrap round for a shorter name. "a.PNG" has
  // 5 characters and is compared from index 1; "png" has 3 and stops at the test.
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".png") == 0;
}

std::vector<CurrencyOption> cachedCatalogue(Sql& sql, const DatabaseTables& tables) {
  std::vector<CurrencyOption> options;
  for (const LocalCurrency& row : tables.currencies().select(sql)) {
    options.push_back(CurrencyOption{row.code, row.name, row.symbol, row.decimalPlaces});
  }
  return options;
}

// ---- the calls, as free coroutines over copies of what they use
// ----------------------------------

QCoro::Task<BusinessList> listMineCall(ApiClient client, std::shared_ptr<AppDatabase> database,
                                       DateTime now, std::string userId) {
  // The block either returns the server's list or, on a network failure, is left for the cache
  // reading below. That reading stands after the handler because co_await is not allowed inside
  // one.
  try {
    auto getting = client.get("/businesses");
    json::Json answer = co_await std::move(getting);
    BusinessList list;
    std::vector<LocalBusinessesCompanion> rows;
    const LocalBusinesses cacheTable;
    const json::Json& objects = requireArrayValue(answer, "businesses");
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // One business that cannot be read or kept is reported and left out; the others stay.
      try {
        BusinessSummary business = BusinessSummary::fromJson(objects[i]);
        LocalBusinessesCompanion row = cacheRow(business, userId, now);
        // Checked before the transaction, so that a row the table would refuse costs one business
        // and not the insert of the whole list.
        if (auto failures = cacheTable.validateIntegrity(row, true); !failures.empty()) {
          throw InvalidDataError("business " + business.id, std::move(failures));
        }
        // Reached only when both reading and checking succeeded, so items and rows stay in step.
        // If the second of three objects has no name, items get objects 0 and 2, and rejected gets
        // an entry beginning "businesses[1]: ".
        list.items.push_back(std::move(business));
        rows.push_back(std::move(row));
      } catch (const json::JsonReadError& e) {
        list.rejected.push_back("businesses[" + std::to_string(i) + "]: " + e.what());
      } catch (const InvalidDataError& e) {
        list.rejected.push_back("businesses[" + std::to_string(i) + "]: " + e.what());
      }
    }
    // The lambda may use the raw pointer because this frame holds the shared_ptr until the awaited
    // transaction is over.
    AppDatabase* db = database.get();
    auto replacing = database->transaction([db, userId, rows](Sql& sql) {
      const auto& table = db->localBusinesses();
      // Deleting and inserting in one transaction removes businesses the server no longer lists,
      // and a failed insert brings the old rows back. An empty answer leaves this user without
      // rows; those of other users are not touched.
      table.deleteWhere(sql, table.equals({{"user_id", SqlValue(userId)}}));
      table.insertAll(sql, rows);
    });
    co_await std::move(replacing);
    co_return list;
  } catch (const ApiException& e) {
    if (!e.isNetwork()) throw;
  }
  AppDatabase* db = database.get();
  auto reading = database->run([db, userId](Sql& sql) {
    const auto& table = db->localBusinesses();
    return table.select(sql, table.equals({{"user_id", SqlValue(userId)}}), "\"name\" ASC");
  });
  std::vector<LocalBusiness> rows = co_await std::move(reading);
  BusinessList cached;
  cached.fromCache = true;
  for (const LocalBusiness& row : rows) {
    BusinessSummary business;
    business.id = row.id;
    business.name = row.name;
    business.baseCurrencyCode = row.baseCurrencyCode;
    business.roleName = row.roleName;
    // Unlike a bad object in the server's answer, a stored text that cannot be read fails the
    // call.
    business.permissions = permissionsFromJson(row.permissionsJson);
    business.isLocal = false;
    cached.items.push_back(std::move(business));
  }
  co_return cached;
}

// The row is made from the answer and not from the request, since the id comes from the server.
// There is no fallback: a network failure reaches the caller, and no row is written.
QCoro::Task<BusinessSummary> createCall(ApiClient client, std::shared_ptr<AppDatabase> database,
                                        DateTime now, json::Json body, std::string userId) {
  auto posting = client.post("/businesses", std::move(body));
  json::Json answer = co_await std::move(posting);
  BusinessSummary business = BusinessSummary::fromJson(answer);
  AppDatabase* db = database.get();
  LocalBusinessesCompanion row = cacheRow(business, userId, now);
  auto writing = database->run([db, row](Sql& sql) { db->localBusinesses().upsert(sql, row); });
  co_await std::move(writing);
  co_return business;
}

QCoro::Task<BusinessDetails> detailsCall(ApiClient client, std::string path) {
  auto getting = client.get(std::move(path));
  json::Json answer = co_await std::move(getting);
  co_return BusinessDetails::fromJson(answer);
}

// The details returned are the server's answer, not the change that was sent. The cached name and
// currency stay as they were until a later listMine replaces the rows.
QCoro::Task<BusinessDetails> updateCall(ApiClient client, std::string path, json::Json body) {
  auto putting = client.put(std::move(path), std::move(body));
  json::Json answer = co_await std::move(putting);
  co_return BusinessDetails::fromJson(answer);
}

QCoro::Task<std::vector<CurrencyOption>> currenciesCall(ApiClient client,
                                                        std::shared_ptr<AppDatabase> database) {
  AppDatabase* db = database.get();
  try {
    auto getting = client.get("/currencies");
    json::Json answer = co_await std::move(getting);
    std::vector<CurrencyOption> options;
    // All or nothing, unlike the business list: one entry that cannot be read throws before any
    // row is built, so the stored catalogue stays as it was.
    for (const json::Json& object : requireArrayValue(answer, "currencies")) {
      options.push_back(CurrencyOption::fromJson(object));
    }
    std::vector<CurrenciesCompanion> rows;
    for (const auto& option : options) {
      rows.push_back(CurrenciesCompanion::insert(option.code, option.name, option.symbol,
                                                 option.decimalPlaces));
    }
    // Nothing is deleted here, so a currency missing from this answer keeps its row and can turn
    // up again when the catalogue is read from the table.
    auto writing = database->run([db, rows](Sql& sql) { db->currencies().upsertAll(sql, rows); });
    co_await std::move(writing);
    co_return options;
  } catch (const ApiException& e) {
    // A network failure or a 401 passes on to the stored catalogue. A 403 is neither, so both
    // conditions hold and it is rethrown.
    if (!e.isNetwork() && e.status() != 401) throw;
  }
  auto reading = database->run([db](Sql& sql) { return cachedCatalogue(sql, *db); });
  std::vector<CurrencyOption> cached = co_await std::move(reading);
  // The built-in list is returned but not stored, so the table stays empty until the server has
  // answered once.
  if (cached.empty()) co_return builtInCurrencies();
  co_return cached;
}

}  // namespace

// ---- records ------------------------------------------------------------------------------------

BusinessDetails BusinessDetails::fromJson(const json::Json& object) {
  json::requireObject(object, "business details");
  BusinessDetails details;
  // The summary's keys lie in the same object as the details, not in a nested one.
  details.summary = BusinessSummary::fromJson(object);
  details.fiscalYearStartMonth =
      json::optionalIntIn(object, "fiscalYearStartMonth", 1, 12).value_or(1);
  details.phone = json::optionalString(object, "phone");
  details.email = json::optionalString(object, "email");
  details.address = json::optionalString(object, "address");
  details.taxNumber = json::optionalString(object, "taxNumber");
  details.registrationNumber = json::optionalString(object, "registrationNumber");
  details.hasLogo = json::optionalBool(object, "hasLogo").value_or(false);
  details.hasFinancialData = json::optionalBool(object, "hasFinancialData").value_or(false);
  // These calls matter only for what they throw; their results are dropped. Once the object is
  // present, its name and both dates are required, while "isClosed" may be missing. The dates are
  // not compared with each other.
  if (const json::Json* year = json::optionalField(object, "currentFiscalYear")) {
    json::requireObject(*year, "currentFiscalYear");
    json::requireString(*year, "name");
    DateTime::parseIso(json::requireString(*year, "startDate"));
    DateTime::parseIso(json::requireString(*year, "endDate"));
    json::optionalBool(*year, "isClosed");
  }
  return details;
}

// An absent "decimalPlaces" is an error; the struct's default of 2 does not stand in for it.
CurrencyOption CurrencyOption::fromJson(const json::Json& object) {
  json::requireObject(object, "currency");
  CurrencyOption option;
  option.code = json::requireString(object, "code");
  option.name = json::requireString(object, "name");
  option.symbol = json::requireString(object, "symbol");
  option.decimalPlaces = json::requireInt(object, "decimalPlaces");
  return option;
}

// Built on the first call and kept for the life of the program, so the reference stays valid;
// currenciesCall returns a copy of it.
const std::vector<CurrencyOption>& builtInCurrencies() {
  static const std::vector<CurrencyOption> kBuiltIn = {
      {"AFN", "Afghan Afghani", "\u060B", 2},
      {"USD", "US Dollar", "$", 2},
      {"EUR", "Euro", "\u20AC", 2},
      {"SAR", "Saudi Riyal", "SAR", 2},
  };
  return kBuiltIn;
}

// ---- repository ---------------------------------------------------------------------------------

BusinessRepository::BusinessRepository(ApiClient client, std::shared_ptr<AppDatabase> database,
                                       std::shared_ptr<const Clock> clock)
    : client_(std::move(client)), database_(std::move(database)), clock_(std::move(clock)) {}

// Only the texts are trimmed; the currency code and the month go out as given, without a check
// here.
json::Json BusinessRepository::createBody(const NewBusiness& business) {
  json::Json body = json::Json::object();
  body["name"] = trimText(business.name);
  body["baseCurrencyCode"] = business.baseCurrencyCode;
  body["fiscalYearStartMonth"] = business.fiscalYearStartMonth;
  body["phone"] = trimmedOrNull(business.phone);
  body["address"] = trimmedOrNull(business.address);
  body["taxNumber"] = trimmedOrNull(business.taxNumber);
  return body;
}

// The body carries the whole profile: an optional field left unset goes out as null and is not
// omitted, so the caller must fill in the values that are to stay.
json::Json BusinessRepository::updateBody(const BusinessProfileChange& change) {
  json::Json body = json::Json::object();
  body["name"] = trimText(change.name);
  body["baseCurrencyCode"] = change.baseCurrencyCode;
  body["fiscalYearStartMonth"] = change.fiscalYearStartMonth;
  body["phone"] = trimmedOrNull(change.phone);
  body["email"] = trimmedOrNull(change.email);
  body["address"] = trimmedOrNull(change.address);
  body["taxNumber"] = trimmedOrNull(change.taxNumber);
  body["registrationNumber"] = trimmedOrNull(change.registrationNumber);
  return body;
}

// The clock is read when the call is made, not when the answer arrives, and the rows of one list
// share that time. The coroutine gets copies and does not need `this`.
QCoro::Task<BusinessList> BusinessRepository::listMine(std::string userId) const {
  return listMineCall(client_, database_, DateTime::fromTimePoint(clock_->now()),
                      std::move(userId));
}

QCoro::Task<BusinessSummary> BusinessRepository::create(NewBusiness business,
                                                        std::string userId) const {
  return createCall(client_, database_, DateTime::fromTimePoint(clock_->now()),
                    createBody(business), std::move(userId));
}

QCoro::Task<BusinessDetails> BusinessRepository::details(std::string businessId) const {
  return detailsCall(client_, ApiClient::path({"businesses", businessId}));
}

QCoro::Task<BusinessDetails> BusinessRepository::update(std::string businessId,
                                                        BusinessProfileChange change) const {
  return updateCall(client_, ApiClient::path({"businesses", businessId}), updateBody(change));
}

// Hands on the client's own task; whether the business has a logo is not checked first.
QCoro::Task<QByteArray> BusinessRepository::logo(std::string businessId) const {
  return client_.getBytes(ApiClient::path({"businesses", businessId, "logo"}));
}

QCoro::Task<void> BusinessRepository::uploadLogo(std::string businessId, QByteArray bytes,
                                                 std::string fileName) const {
  // Worked out in its own statement because fileName is moved from in the call below, where the
  // order in which arguments are evaluated is not fixed. Only the name decides, not the bytes:
  // "logo.PNG" gives "image/png", and a name without an ending gives "image/jpeg".
  std::string contentType = endsWithPng(fileName) ? "image/png" : "image/jpeg";
  return client_.putFile(ApiClient::path({"businesses", businessId, "logo"}), std::move(bytes),
                         std::move(contentType), std::move(fileName));
}

// Catalogue rows carry neither a user nor a time, so no user id or clock is passed.
QCoro::Task<std::vector<CurrencyOption>> BusinessRepository::currencies() const {
  return currenciesCall(client_, database_);
}

}  // namespace quenvar
