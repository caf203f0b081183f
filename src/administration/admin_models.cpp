/*
 * Builds the administration and currency records from parsed JSON, one key at a time. Each
 * fromJson first makes sure it has an object, then fills a local record and returns it only when
 * the reads have all succeeded, so a caller gets a complete record or an exception. The local
 * helpers cover what the shared JSON readers do not: times, lists of texts and business dates. A
 * currency reads its latest rate through the exchange-rate reader, so both follow the same rules.
 */
#include "administration/admin_models.h"

#include "core/decimal_format.h"
#include "platform/clock.h"

#include <nlohmann/json.hpp>

namespace quenvar {
namespace {

// Two different failures are possible: the JSON reader's for a missing or non-text key, and the
// date-time parser's for text that is not a time.
DateTime requireTime(const json::Json& object, std::string_view key) {
  return DateTime::parseIso(json::requireString(object, key));
}

// Keeps order and duplicates, and gives an empty vector for an empty array. One element of another
// type rejects the whole list: ["a", 5] throws at the 5.
std::vector<std::string> requireStrings(const json::Json& object, std::string_view key) {
  const json::Json& list = json::requireArray(object, key);
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const json::Json& value : list) {
    if (!value.is_string()) {
      throw json::JsonReadError("\"" + std::string(key) + "\": expected an array of strings, got " +
                                json::typeName(value) + " in it");
    }
    texts.push_back(value.get<std::string>());
  }
  return texts;
}

// Takes the date as written, with no time zone conversion: "2024-03-01T23:00:00Z" gives 2024-03-01
// wherever the program runs.
std::chrono::year_month_day requireBusinessDate(const json::Json& object, std::string_view key) {
  const std::string text = json::requireString(object, key);
  // "2024-03-01", or the date part of "2024-03-01T00:00:00".
  std::string datePart = text;
  // The length test comes first so that text[10] exists. "2024-03-01" has 10 characters and skips
  // this block; "2024-03-01T00:00:00" has 19 and is cut to its first 10. Longer text with another
  // character there stays whole for parseIsoDate to judge.
  if (text.size() > 10 && (text[10] == 'T' || text[10] == 't' || text[10] == ' ')) {
    DateTime::parseIso(text);  // the whole text must still be a date-time
    datePart = text.substr(0, 10);
  }
  std::chrono::year_month_day date{};
  if (!parseIsoDate(datePart, date)) {
    // Quotes the full text received, not the shortened date part.
    throw json::JsonReadError("\"" + std::string(key) + "\": expected a date YYYY-MM-DD, got \"" +
                              text + "\"");
  }
  return date;
}

}  // namespace

Member Member::fromJson(const json::Json& object) {
  json::requireObject(object, "member");
  Member member;
  member.userId = json::requireString(object, "userId");
  member.userName = json::requireString(object, "userName");
  member.fullName = json::requireString(object, "fullName");
  // Called only for its check; without this line an email of the wrong type would pass unnoticed.
  // The same holds for the other reads here whose result is dropped.
  json::optionalString(object, "email");
  member.roleId = json::requireString(object, "roleId");
  member.roleName = json::requireString(object, "roleName");
  member.isActive = json::requireBool(object, "isActive");
  member.isCurrentUser = json::requireBool(object, "isCurrentUser");
  return member;
}

RoleInfo RoleInfo::fromJson(const json::Json& object) {
  json::requireObject(object, "role");
  RoleInfo role;
  role.id = json::requireString(object, "id");
  role.name = json::requireString(object, "name");
  // Null stays an empty optional, distinct from an empty text.
  role.description = json::optionalString(object, "description");
  role.isSystem = json::requireBool(object, "isSystem");
  role.permissions = requireStrings(object, "permissions");
  role.memberCount = json::requireInt(object, "memberCount");
  return role;
}

DeviceEntry DeviceEntry::fromJson(const json::Json& object) {
  json::requireObject(object, "device");
  DeviceEntry device;
  device.id = json::requireString(object, "id");
  device.name = json::requireString(object, "name");
  device.platform = json::requireString(object, "platform");
  json::optionalString(object, "appVersion");
  device.lastSeenAt = requireTime(object, "lastSeenAt");
  device.isRevoked = json::requireBool(object, "isRevoked");
  device.isCurrent = json::requireBool(object, "isCurrent");
  return device;
}

AuditEntry AuditEntry::fromJson(const json::Json& object) {
  json::requireObject(object, "audit entry");
  AuditEntry entry;
  json::optionalInt(object, "id");
  entry.timestamp = requireTime(object, "timestamp");
  entry.userName = json::optionalString(object, "userName");
  entry.userFullName = json::optionalString(object, "userFullName");
  entry.action = json::requireString(object, "action");
  entry.entityType = json::requireString(object, "entityType");
  json::optionalString(object, "entityId");
  entry.oldValues = json::optionalString(object, "oldValues");
  entry.newValues = json::optionalString(object, "newValues");
  entry.ipAddress = json::optionalString(object, "ipAddress");
  return entry;
}

ExchangeRateInfo ExchangeRateInfo::fromJson(const json::Json& object) {
  json::requireObject(object, "exchange rate");
  ExchangeRateInfo rate;
  json::requireString(object, "id");
  rate.currencyCode = json::requireString(object, "currencyCode");
  rate.baseCurrencyCode = json::requireString(object, "baseCurrencyCode");
  // The raw field is handed on as a pointer because the rate may be a number or text; what a
  // missing one means is left to fromApi.
  rate.rate = DecimalFormat::fromApi(json::optionalField(object, "rate"));
  rate.effectiveDate = requireBusinessDate(object, "effectiveDate");
  rate.source = json::optionalString(object, "source");
  return rate;
}

BusinessCurrencyInfo BusinessCurrencyInfo::fromJson(const json::Json& object) {
  json::requireObject(object, "currency");
  BusinessCurrencyInfo currency;
  currency.code = json::requireString(object, "code");
  currency.name = json::requireString(object, "name");
  currency.symbol = json::requireString(object, "symbol");
  json::requireInt(object, "decimalPlaces");
  currency.isBase = json::requireBool(object, "isBase");
  currency.isActive = json::requireBool(object, "isActive");
  // Null and absent both leave latestRate empty. A rate that is present but malformed fails the
  // whole currency, and with it the list being read.
  if (const json::Json* latest = json::optionalField(object, "latestRate")) {
    currency.latestRate = ExchangeRateInfo::fromJson(*latest);
  }
  return currency;
}

}  // namespace quenvar
