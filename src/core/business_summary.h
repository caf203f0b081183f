// BusinessSummary: a business as the screens see it (identity, base currency, the user's role and
// permission codes in it, and whether it lives only on this device), and BusinessPermissions, the
// permission test every screen uses to offer or hide its actions.
#pragma once

#include "platform/json_read.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// The seventeen permission codes of a business.
inline constexpr std::array<std::string_view, 17> kAllPermissionCodes{
    "business.read",      "business.manage",   "users.manage",         "customers.read",
    "customers.write",    "suppliers.read",    "suppliers.write",      "transactions.read",
    "transactions.write", "transactions.post", "transactions.reverse", "payments.write",
    "accounts.manage",    "currencies.manage", "reports.view",         "audit.view",
    "backups.manage"};

// The permission codes of the owner of a device-mode business, in this order (no
// "business.manage", "users.manage" or "audit.view").
inline constexpr std::array<std::string_view, 14> kDeviceBusinessPermissions{
    "business.read",        "customers.read",    "customers.write",    "suppliers.read",
    "suppliers.write",      "transactions.read", "transactions.write", "transactions.post",
    "transactions.reverse", "payments.write",    "reports.view",       "backups.manage",
    "accounts.manage",      "currencies.manage"};

struct BusinessSummary {
  std::string id;
  std::string name;
  std::string baseCurrencyCode;
  std::string roleName;                  // "Owner", "Admin", ... or a role of the business's own
  std::vector<std::string> permissions;  // the user's permission codes, in the order given
  bool isLocal = false;                  // a device-mode business kept only on this device

  // A business object of the server: "id", "name" and "baseCurrencyCode" (texts, required),
  // "roleName" (text; "Viewer" when absent or null), "permissions" (array of texts; empty when
  // absent or null). `isLocal` is false. A key of the wrong type throws json::JsonReadError.
  static BusinessSummary fromJson(const json::Json& object);

  // A device-mode business: role "Owner", the device permission codes, `isLocal` true.
  static BusinessSummary device(std::string id, std::string name, std::string baseCurrencyCode);

  bool operator==(const BusinessSummary& other) const = default;
};

struct BusinessPermissions {
  // True exactly when the summary's permissions hold `code` (exact, case-sensitive). The role
  // grants nothing by itself.
  static bool can(const BusinessSummary& business, std::string_view code);
};

}  // namespace quenvar
