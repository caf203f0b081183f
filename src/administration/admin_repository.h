// AdminRepository: the client of the server's administration endpoints - members, roles, the
// permission catalogue, the signed-in user's devices, the activity history - and of the currency
// and exchange-rate endpoints of a server business. It holds only the ApiClient; no cache.
//
//   AdminRepository admin(client);
//   std::vector<Member> members = co_await admin.members(businessId);
//   Paged<AuditEntry> page = co_await admin.auditLogs(businessId, 2);
//
// Requests (under "/api/v1", bearer token; every id is put into the path encoded, one segment):
//   members            GET  /businesses/{id}/members
//   addExistingMember  POST /businesses/{id}/members  {"existingUserName" trimmed, "newUser": null,
//                                                      "roleId"}
//   addNewMember       POST /businesses/{id}/members  {"existingUserName": null, "newUser":
//                        {"userName" trimmed, "fullName" trimmed, "email" trimmed or null when
//                         blank, "temporaryPassword" as typed}, "roleId"}
//   updateMember       PUT  /businesses/{id}/members/{userId}  {"roleId", "isActive"}
//   roles              GET  /businesses/{id}/roles
//   saveRole           POST /businesses/{id}/roles (no role id) or PUT .../roles/{roleId}
//                        {"name" trimmed, "description" trimmed ("" when blank), "permissions"}
//   deleteRole         DELETE /businesses/{id}/roles/{roleId}
//   permissionCodes    GET  /permissions        -> the "code" of each object
//   devices            GET  /devices
//   revokeDevice       POST /devices/{deviceId}/revoke (no body)
//   auditLogs          GET  /businesses/{id}/audit-logs?page=N&pageSize=50
//   currencies         GET  /businesses/{id}/currencies
//   enableCurrency     POST /businesses/{id}/currencies  {"code" trimmed and upper-cased, "name",
//                        "symbol", "decimalPlaces" (null when not given)}
//   setCurrencyActive  PUT  /businesses/{id}/currencies/{code}/active  {"isActive"}
//   exchangeRates      GET  /businesses/{id}/exchange-rates?currencyCode=C&page=N&pageSize=50
//   saveExchangeRate   POST /businesses/{id}/exchange-rates  {"currencyCode", "rate" (exact
//                        decimal text), "effectiveDate" (YYYY-MM-DD), "source" (trimmed; null
//                        when blank)}
//
// Refusals and network failures arrive as the client's ApiException, unchanged and not retried;
// an answer of the wrong shape fails the whole call with json::JsonReadError (or
// DateTimeFormatError / DecimalParseError for a bad time or number).
#pragma once

#include "administration/admin_models.h"
#include "core/api_client.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

class AdminRepository {
 public:
  static constexpr std::int64_t kPageSize = 50;

  explicit AdminRepository(ApiClient client) : client_(std::move(client)) {}

  QCoro::Task<std::vector<Member>> members(std::string businessId) const;
  QCoro::Task<Member> addExistingMember(std::string businessId, std::string userName,
                                        std::string roleId) const;
  QCoro::Task<Member> addNewMember(std::string businessId, std::string userName,
                                   std::string fullName, std::string email,
                                   std::string temporaryPassword, std::string roleId) const;
  QCoro::Task<Member> updateMember(std::string businessId, std::string userId, std::string roleId,
                                   bool isActive) const;

  QCoro::Task<std::vector<RoleInfo>> roles(std::string businessId) const;
  QCoro::Task<RoleInfo> saveRole(std::string businessId, std::optional<std::string> roleId,
                                 std::string name, std::string description,
                                 std::vector<std::string> permissions) const;
  QCoro::Task<void> deleteRole(std::string businessId, std::string roleId) const;
  QCoro::Task<std::vector<std::string>> permissionCodes() const;

  QCoro::Task<std::vector<DeviceEntry>> devices() const;
  QCoro::Task<void> revokeDevice(std::string deviceId) const;

  QCoro::Task<Paged<AuditEntry>> auditLogs(std::string businessId, std::int64_t page) const;

  QCoro::Task<std::vector<BusinessCurrencyInfo>> currencies(std::string businessId) const;
  QCoro::Task<std::vector<BusinessCurrencyInfo>> enableCurrency(
      std::string businessId, std::string code, std::optional<std::int64_t> decimalPlaces,
      std::optional<std::string> name, std::optional<std::string> symbol) const;
  QCoro::Task<std::vector<BusinessCurrencyInfo>> setCurrencyActive(std::string businessId,
                                                                   std::string code,
                                                                   bool active) const;
  QCoro::Task<Paged<ExchangeRateInfo>> exchangeRates(std::string businessId,
                                                     std::string currencyCode,
                                                     std::int64_t page) const;
  QCoro::Task<ExchangeRateInfo> saveExchangeRate(std::string businessId, std::string currencyCode,
                                                 std::chrono::year_month_day effectiveDate,
                                                 Decimal rate, std::string source) const;

  const ApiClient& client() const { return client_; }

  // The shared reader of the currency arrays of a business.
  static std::vector<BusinessCurrencyInfo> currencyList(const json::Json& answer);

 private:
  ApiClient client_;
};

}  // namespace quenvar
