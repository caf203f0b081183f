// The records of the administration endpoints - members, roles, devices, the activity history -
// and of a business's currencies and exchange rates, in both modes. Each is a plain value read
// strictly from the server's JSON: a missing key or a value of another type fails the read with
// json::JsonReadError, also for keys the record does not keep ("email", "appVersion", "id",
// "entityId", "decimalPlaces"). Pages of a longer list are Paged (platform/paged.h).
#pragma once

#include "platform/date_time.h"
#include "platform/decimal.h"
#include "platform/json_read.h"
#include "platform/paged.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

// The built-in Owner role of every business; recognised by this id, never by its name.
inline constexpr const char* kOwnerRoleId = "0193f5a0-0000-7000-8000-000000000001";

// One user's membership in one business.
struct Member {
  std::string userId;
  std::string userName;
  std::string fullName;
  std::string roleId;
  std::string roleName;
  bool isActive = true;
  bool isCurrentUser = false;

  // "userId", "userName", "fullName", "roleId", "roleName" (texts), "isActive", "isCurrentUser"
  // (bools); "email" (text or null) is checked and not kept.
  static Member fromJson(const json::Json& object);
  bool operator==(const Member&) const = default;
};

// One role of a business.
struct RoleInfo {
  std::string id;
  std::string name;  // built-in roles carry their untranslated name ("Owner", "Admin", ...)
  std::optional<std::string> description;
  bool isSystem = false;
  std::vector<std::string> permissions;
  std::int64_t memberCount = 0;

  // "id", "name" (texts), "description" (text or null), "isSystem" (bool), "permissions" (array
  // of texts, required), "memberCount" (integer).
  static RoleInfo fromJson(const json::Json& object);
  bool operator==(const RoleInfo&) const = default;
};

// One device on which the signed-in user has signed in.
struct DeviceEntry {
  std::string id;
  std::string name;
  std::string platform;  // "Windows", "MacOS", "Linux", "Android", "IOS", "Web" or another text
  DateTime lastSeenAt;   // UTC when the text ends in "Z"
  bool isRevoked = false;
  bool isCurrent = false;

  // "id", "name", "platform" (texts), "lastSeenAt" (ISO-8601 text), "isRevoked", "isCurrent"
  // (bools); "appVersion" (text or null) is checked and not kept. A time that is not ISO-8601
  // throws DateTimeFormatError.
  static DeviceEntry fromJson(const json::Json& object);
  bool operator==(const DeviceEntry&) const = default;
};

// One entry of a business's activity history.
struct AuditEntry {
  DateTime timestamp;
  std::optional<std::string> userName;
  std::optional<std::string> userFullName;
  std::string action;                    // "create", "update", "delete" or another word
  std::string entityType;                // shown as sent
  std::optional<std::string> oldValues;  // JSON text, never parsed
  std::optional<std::string> newValues;  // JSON text, never parsed
  std::optional<std::string> ipAddress;

  // "timestamp" (ISO-8601 text), "userName", "userFullName" (text or null), "action",
  // "entityType" (texts), "oldValues", "newValues", "ipAddress" (text or null); "id" (integer)
  // and "entityId" (text or null) are checked and not kept.
  static AuditEntry fromJson(const json::Json& object);
  bool operator==(const AuditEntry&) const = default;
};

// One exchange rate: units of the base currency for one unit of `currencyCode`, from
// `effectiveDate` on.
struct ExchangeRateInfo {
  std::string currencyCode;
  std::string baseCurrencyCode;
  Decimal rate;
  std::chrono::year_month_day effectiveDate{};  // a business date (civil, no time of day)
  std::optional<std::string> source;            // device mode keeps none

  // "id" (text; checked, not kept), "currencyCode", "baseCurrencyCode" (texts), "rate" (a number
  // or decimal text), "effectiveDate" ("YYYY-MM-DD"; the date part of a date-time text is taken
  // too), "source" (text or null). Throws json::JsonReadError, or DecimalParseError for a rate
  // that is not a decimal.
  static ExchangeRateInfo fromJson(const json::Json& object);
  bool operator==(const ExchangeRateInfo&) const = default;
};

// One currency of one business, with its latest rate.
struct BusinessCurrencyInfo {
  std::string code;
  std::string name;
  std::string symbol;
  bool isBase = false;
  bool isActive = true;
  std::optional<ExchangeRateInfo> latestRate;

  // "code", "name", "symbol" (texts), "decimalPlaces" (integer; checked, not kept), "isBase",
  // "isActive" (bools), "latestRate" (an exchange-rate object, or null or absent).
  static BusinessCurrencyInfo fromJson(const json::Json& object);
  bool operator==(const BusinessCurrencyInfo&) const = default;
};

}  // namespace quenvar
