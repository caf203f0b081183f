// BusinessRepository: the client of the server's business endpoints and of its currency catalogue,
// with the records of their answers (BusinessList, BusinessDetails, CurrencyOption).
//
// Two local tables keep the last good answers, so that the business list and the currency choice
// still work when the server cannot be reached:
// - local_businesses: the signed-in user's server businesses, one set of rows per user id (rows
//   of one user are never read for another);
// - currencies: the catalogue, shared by every business of the device.
//
//   BusinessRepository repository(client, database, clock);
//   BusinessList list = co_await repository.listMine(session.user.id);
//   if (list.fromCache) ... show the offline notice ...
//
// Requests (under "/api/v1", bearer token when signed in; ids are put into paths encoded):
//   listMine    GET "/businesses"              -> BusinessList (the user's cache is replaced)
//   create      POST "/businesses"             -> BusinessSummary (its cache row is written)
//   details     GET "/businesses/{id}"         -> BusinessDetails
//   update      PUT "/businesses/{id}"         -> BusinessDetails (the cache is not touched)
//   logo        GET "/businesses/{id}/logo"    -> the picture's bytes
//   uploadLogo  PUT "/businesses/{id}/logo"    multipart, one part "file"
//   currencies  GET "/currencies"              -> list of CurrencyOption (upserted locally)
//
// A business object of the list that cannot be read or kept is left out and reported in
// BusinessList::rejected; it does not fail the others.
//
// Fallbacks: a network failure ("network", "no_server") of listMine gives the user's cached rows
// ordered by name with `fromCache` true; a network failure or a 401 of currencies gives the cached
// catalogue, or the four built-in currencies when it is empty. Every other failure (another
// ApiException, a malformed answer, a database error) reaches the caller, and nothing is written.
//
// The repository keeps no state in memory. Its calls keep what they use alive, so a call may
// outlive the repository.
#pragma once

#include "core/api_client.h"
#include "core/business_summary.h"
#include "platform/json_read.h"

#include <QByteArray>
#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

class AppDatabase;
class Clock;

struct BusinessList {
  std::vector<BusinessSummary> items;
  // True when the server could not be reached and the server businesses come from this device's
  // cache.
  bool fromCache = false;
  // The server's business objects that could not be read or kept (a missing name, a currency
  // code that is not three characters, ...), each as "businesses[<index>]: <reason>". They are
  // left out of `items` and of the cache; the others are listed as usual.
  std::vector<std::string> rejected;

  bool operator==(const BusinessList&) const = default;
};

// The profile of a server business.
struct BusinessDetails {
  BusinessSummary summary;
  std::int64_t fiscalYearStartMonth = 1;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<std::string> taxNumber;
  std::optional<std::string> registrationNumber;
  bool hasLogo = false;
  bool hasFinancialData = false;

  // The details object: the business object's keys (BusinessSummary::fromJson), then
  // "fiscalYearStartMonth" (int 1..12 or null; 1), "phone", "email", "address", "taxNumber",
  // "registrationNumber" (text or null), "hasLogo", "hasFinancialData" (bool or null; false).
  // A "currentFiscalYear" (object or null) is checked - "name" text, "startDate" and "endDate"
  // ISO dates, "isClosed" bool or null - and not kept. Throws json::JsonReadError (or
  // DateTimeFormatError for a bad date) when the object does not fit.
  static BusinessDetails fromJson(const json::Json& object);

  bool operator==(const BusinessDetails&) const = default;
};

// One entry of the currency catalogue.
struct CurrencyOption {
  std::string code;
  std::string name;
  std::string symbol;
  std::int64_t decimalPlaces = 2;

  // "code", "name", "symbol" (texts) and "decimalPlaces" (integer), all required.
  static CurrencyOption fromJson(const json::Json& object);
  bool operator==(const CurrencyOption&) const = default;
};

// AFN, USD, EUR and SAR: the catalogue when neither the server nor this device has one.
const std::vector<CurrencyOption>& builtInCurrencies();

// What a new server business is made with.
struct NewBusiness {
  std::string name;  // sent trimmed
  std::string baseCurrencyCode;
  std::int64_t fiscalYearStartMonth = 1;
  std::string phone;                     // trimmed; null when blank
  std::string address;                   // trimmed; null when blank
  std::optional<std::string> taxNumber;  // trimmed; null when absent or blank
};

// A changed business profile.
struct BusinessProfileChange {
  std::string name;  // sent trimmed
  std::string baseCurrencyCode;
  std::int64_t fiscalYearStartMonth = 1;
  std::optional<std::string> phone;  // each of these trimmed; null when absent or blank
  std::string email;
  std::string address;
  std::optional<std::string> taxNumber;
  std::optional<std::string> registrationNumber;
};

class BusinessRepository {
 public:
  BusinessRepository(ApiClient client, std::shared_ptr<AppDatabase> database,
                     std::shared_ptr<const Clock> clock);

  QCoro::Task<BusinessList> listMine(std::string userId) const;
  QCoro::Task<BusinessSummary> create(NewBusiness business, std::string userId) const;
  QCoro::Task<BusinessDetails> details(std::string businessId) const;
  QCoro::Task<BusinessDetails> update(std::string businessId, BusinessProfileChange change) const;
  QCoro::Task<QByteArray> logo(std::string businessId) const;
  // "image/png" when the file name ends in ".png" in any letter case, else "image/jpeg".
  QCoro::Task<void> uploadLogo(std::string businessId, QByteArray bytes,
                               std::string fileName) const;
  QCoro::Task<std::vector<CurrencyOption>> currencies() const;

  // The JSON bodies of create and update, keys in the order sent.
  static json::Json createBody(const NewBusiness& business);
  static json::Json updateBody(const BusinessProfileChange& change);

  const ApiClient& client() const { return client_; }

 private:
  ApiClient client_;
  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace quenvar
