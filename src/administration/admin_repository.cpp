/*
 * Turns administration operations into HTTP requests and the JSON answers into records. A method
 * builds its path, query or body at once and passes them, with a copy of the client and a reader
 * function, to a small coroutine that sends the request, awaits the answer and applies the reader.
 * Failures of the request or of the reader reach whoever awaits the returned task. Nothing is
 * cached here, so a caller sees a change made elsewhere only by asking again.
 */
#include "administration/admin_repository.h"

#include "platform/clock.h"
#include "platform/trim_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <utility>

namespace quenvar {
namespace {

using json::Json;

// A plain function pointer has no captures, so it stays valid while a request is suspended.
template <typename T>
using Reader = T (*)(const Json&);

// Returns the very reference it was given, so the result is good only as long as the argument
// lives. The second argument opens the error message, as in "answer: expected array, got ...".
const Json& requireArrayValue(const Json& value, std::string_view what) {
  if (!value.is_array()) {
    throw json::JsonReadError(std::string(what) + ": expected array, got " + json::typeName(value));
  }
  return value;
}

// Keeps the server's order and gives an empty vector for an empty array. One item that cannot be
// read fails the whole list; no partial list is returned.
template <typename T>
std::vector<T> listOf(const Json& answer) {
  std::vector<T> items;
  for (const Json& object : requireArrayValue(answer, "answer"))
    items.push_back(T::fromJson(object));
  return items;
}

// Paged reads the surrounding page object and calls the lambda for the items, so page data and
// records fail by their own readers.
template <typename T>
Paged<T> pageOf(const Json& answer) {
  return Paged<T>::fromJson(answer, [](const Json& item) { return T::fromJson(item); });
}

// Keeps only "code" of each permission object; its other keys are neither checked nor kept.
std::vector<std::string> codesOf(const Json& answer) {
  std::vector<std::string> codes;
  for (const Json& object : requireArrayValue(answer, "permissions")) {
    codes.push_back(json::requireString(json::requireObject(object, "permission"), "code"));
  }
  return codes;
}

// For fields where blank means no value: "  Bank " becomes "Bank", while "   " becomes JSON null
// rather than an empty text.
Json trimmedOrNull(const std::string& text) {
  std::string trimmed = trimText(text);
  if (trimmed.empty()) return nullptr;
  return trimmed;
}

std::string upperCased(std::string text) {
  // Works byte by byte. The unsigned char parameter matters: std::toupper is undefined for the
  // negative values a plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The parameters are values because the public methods are not coroutines and return before the
// answer arrives; references to their arguments would dangle. The frame's own copy of the client
// also means that the task does not use the repository object after it has started.
template <typename T>
QCoro::Task<T> getCall(ApiClient client, std::string path, QueryParams query, Reader<T> read) {
  auto getting = client.get(std::move(path), std::move(query));
  Json answer = co_await std::move(getting);
  co_return read(answer);
}

// As getCall, with a JSON body; the result is read from the server's answer, not from what was
// sent.
template <typename T>
QCoro::Task<T> postCall(ApiClient client, std::string path, Json body, Reader<T> read) {
  auto posting = client.post(std::move(path), std::move(body));
  Json answer = co_await std::move(posting);
  co_return read(answer);
}

template <typename T>
QCoro::Task<T> putCall(ApiClient client, std::string path, Json body, Reader<T> read) {
  auto putting = client.put(std::move(path), std::move(body));
  Json answer = co_await std::move(putting);
  co_return read(answer);
}

// Awaits the answer only to learn whether the request failed; its content is dropped.
QCoro::Task<void> postWithoutBody(ApiClient client, std::string path) {
  auto posting = client.post(std::move(path));
  co_await std::move(posting);
}

}  // namespace

// Has the signature of a Reader, so its address can be passed to the call helpers. The methods
// that read, enable and switch currencies share it, since their answers are all the full list.
std::vector<BusinessCurrencyInfo> AdminRepository::currencyList(const Json& answer) {
  return listOf<BusinessCurrencyInfo>(answer);
}

// ---- members ------------------------------------------------------------------------------------

QCoro::Task<std::vector<Member>> AdminRepository::members(std::string businessId) const {
  // The template argument picks the result type and must match the reader: listOf<Member> gives
  // the vector that getCall returns.
  return getCall<std::vector<Member>>(
      client_, ApiClient::path({"businesses", businessId, "members"}), {}, &listOf<Member>);
}

QCoro::Task<Member> AdminRepository::addExistingMember(std::string businessId, std::string userName,
                                                       std::string roleId) const {
  // Both ways of adding a member post to the same path and send both keys. The one that does not
  // apply is null: here newUser, in addNewMember existingUserName.
  Json body = Json::object();
  body["existingUserName"] = trimText(userName);
  body["newUser"] = nullptr;
  body["roleId"] = roleId;
  return postCall<Member>(client_, ApiClient::path({"businesses", businessId, "members"}),
                          std::move(body), &Member::fromJson);
}

QCoro::Task<Member> AdminRepository::addNewMember(std::string businessId, std::string userName,
                                                  std::string fullName, std::string email,
                                                  std::string temporaryPassword,
                                                  std::string roleId) const {
  Json newUser = Json::object();
  newUser["userName"] = trimText(userName);
  newUser["fullName"] = trimText(fullName);
  newUser["email"] = trimmedOrNull(email);
  // Sent exactly as entered, unlike the names around it: spaces at the ends of a password are part
  // of it.
  newUser["temporaryPassword"] = temporaryPassword;
  Json body = Json::object();
  body["existingUserName"] = nullptr;
  body["newUser"] = std::move(newUser);
  body["roleId"] = roleId;
  return postCall<Member>(client_, ApiClient::path({"businesses", businessId, "members"}),
                          std::move(body), &Member::fromJson);
}

QCoro::Task<Member> AdminRepository::updateMember(std::string businessId, std::string userId,
                                                  std::string roleId, bool isActive) const {
  // Role and activity are both sent, so a caller changing only one must pass the present value of
  // the other.
  Json body = Json::object();
  body["roleId"] = roleId;
  body["isActive"] = isActive;
  return putCall<Member>(client_, ApiClient::path({"businesses", businessId, "members", userId}),
                         std::move(body), &Member::fromJson);
}

// ---- roles and permissions ----------------------------------------------------------------------

QCoro::Task<std::vector<RoleInfo>> AdminRepository::roles(std::string businessId) const {
  return getCall<std::vector<RoleInfo>>(
      client_, ApiClient::path({"businesses", businessId, "roles"}), {}, &listOf<RoleInfo>);
}

QCoro::Task<RoleInfo> AdminRepository::saveRole(std::string businessId,
                                                std::optional<std::string> roleId, std::string name,
                                                std::string description,
                                                std::vector<std::string> permissions) const {
  Json body = Json::object();
  body["name"] = trimText(name);
  // A blank description is sent as an empty text, not as null.
  body["description"] = trimText(description);
  // Starts as an array explicitly, because a default-constructed Json is null: a role without
  // permissions must send [] and not null.
  Json codes = Json::array();
  for (auto& code : permissions) codes.push_back(std::move(code));
  body["permissions"] = std::move(codes);
  // The presence of an id decides between creating and changing. For business "b1", no id posts to
  // its roles, while "r7" puts to the role r7 beneath them.
  if (!roleId) {
    return postCall<RoleInfo>(client_, ApiClient::path({"businesses", businessId, "roles"}),
                              std::move(body), &RoleInfo::fromJson);
  }
  return putCall<RoleInfo>(client_, ApiClient::path({"businesses", businessId, "roles", *roleId}),
                           std::move(body), &RoleInfo::fromJson);
}

QCoro::Task<void> AdminRepository::deleteRole(std::string businessId, std::string roleId) const {
  // There is no answer to decode, so the client's own task is returned directly.
  return client_.deleteResource(ApiClient::path({"businesses", businessId, "roles", roleId}));
}

QCoro::Task<std::vector<std::string>> AdminRepository::permissionCodes() const {
  // A fixed path without a business id: the same request is made whichever business is open.
  return getCall<std::vector<std::string>>(client_, "/permissions", {}, &codesOf);
}

// ---- devices and activity -----------------------------------------------------------------------

QCoro::Task<std::vector<DeviceEntry>> AdminRepository::devices() const {
  return getCall<std::vector<DeviceEntry>>(client_, "/devices", {}, &listOf<DeviceEntry>);
}

QCoro::Task<void> AdminRepository::revokeDevice(std::string deviceId) const {
  // The device id is part of the path, so the request needs no body.
  return postWithoutBody(client_, ApiClient::path({"devices", deviceId, "revoke"}));
}

QCoro::Task<Paged<AuditEntry>> AdminRepository::auditLogs(std::string businessId,
                                                          std::int64_t page) const {
  // Query values are texts, hence the conversions. The page number is passed on unchecked, and the
  // page size is the constant shared with exchangeRates.
  QueryParams query{{"page", std::to_string(page)}, {"pageSize", std::to_string(kPageSize)}};
  return getCall<Paged<AuditEntry>>(client_,
                                    ApiClient::path({"businesses", businessId, "audit-logs"}),
                                    std::move(query), &pageOf<AuditEntry>);
}

// ---- currencies and exchange rates --------------------------------------------------------------

QCoro::Task<std::vector<BusinessCurrencyInfo>> AdminRepository::currencies(
    std::string businessId) const {
  return getCall<std::vector<BusinessCurrencyInfo>>(
      client_, ApiClient::path({"businesses", businessId, "currencies"}), {}, &currencyList);
}

QCoro::Task<std::vector<BusinessCurrencyInfo>> AdminRepository::enableCurrency(
    std::string businessId, std::string code, std::optional<std::int64_t> decimalPlaces,
    std::optional<std::string> name, std::optional<std::string> symbol) const {
  Json body = Json::object();
  // Trimmed first, then upper-cased, so " eur " is sent as "EUR".
  body["code"] = upperCased(trimText(code));
  body["name"] = name ? Json(*name) : Json(nullptr);
  body["symbol"] = symbol ? Json(*symbol) : Json(nullptr);
  // Tests whether a value is present, not what it is: 0 decimal places is sent as 0, and only an
  // empty optional becomes null. Both branches are wrapped in Json because the conditional
  // operator needs one common type.
  body["decimalPlaces"] = decimalPlaces ? Json(*decimalPlaces) : Json(nullptr);
  return postCall<std::vector<BusinessCurrencyInfo>>(
      client_, ApiClient::path({"businesses", businessId, "currencies"}), std::move(body),
      &currencyList);
}

QCoro::Task<std::vector<BusinessCurrencyInfo>> AdminRepository::setCurrencyActive(
    std::string businessId, std::string code, bool active) const {
  Json body = Json::object();
  body["isActive"] = active;
  // The code goes into the path as given, without the trimming and upper-casing of enableCurrency,
  // so pass it as the currency list shows it.
  return putCall<std::vector<BusinessCurrencyInfo>>(
      client_, ApiClient::path({"businesses", businessId, "currencies", code, "active"}),
      std::move(body), &currencyList);
}

QCoro::Task<Paged<ExchangeRateInfo>> AdminRepository::exchangeRates(std::string businessId,
                                                                    std::string currencyCode,
                                                                    std::int64_t page) const {
  // The currency is a filter in the query, whereas the business is part of the path.
  QueryParams query{{"currencyCode", currencyCode},
                    {"page", std::to_string(page)},
                    {"pageSize", std::to_string(kPageSize)}};
  return getCall<Paged<ExchangeRateInfo>>(
      client_, ApiClient::path({"businesses", businessId, "exchange-rates"}), std::move(query),
      &pageOf<ExchangeRateInfo>);
}

QCoro::Task<ExchangeRateInfo> AdminRepository::saveExchangeRate(
    std::string businessId, std::string currencyCode, std::chrono::year_month_day effectiveDate,
    Decimal rate, std::string source) const {
  Json body = Json::object();
  body["currencyCode"] = currencyCode;
  // Sent as decimal text, because a JSON number would usually pass through binary floating point,
  // where a value such as 0.1 has no exact form.
  body["rate"] = rate.toString();
  // Only the calendar date is sent, with no time or zone that could shift the day.
  body["effectiveDate"] = toIsoDate(effectiveDate);
  body["source"] = trimmedOrNull(source);
  return postCall<ExchangeRateInfo>(client_,
                                    ApiClient::path({"businesses", businessId, "exchange-rates"}),
                                    std::move(body), &ExchangeRateInfo::fromJson);
}

}  // namespace quenvar
