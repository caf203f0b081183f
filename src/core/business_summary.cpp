/*
 * Builds business summaries from a server object or from device data, and answers permission
 * questions by searching the summary's own list. Reading stops at the first bad field with an
 * exception, so a half-filled summary never reaches the caller. The role is stored as text and
 * plays no part in the permission test.
 */
#include "core/business_summary.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quenvar {

BusinessSummary BusinessSummary::fromJson(const json::Json& object) {
  json::requireObject(object, "business");
  BusinessSummary summary;
  summary.id = json::requireString(object, "id");
  summary.name = json::requireString(object, "name");
  summary.baseCurrencyCode = json::requireString(object, "baseCurrencyCode");
  summary.roleName = json::optionalString(object, "roleName").value_or("Viewer");
  if (const json::Json* permissions = json::optionalField(object, "permissions")) {
    if (!permissions->is_array()) {
      throw json::JsonReadError("\"permissions\": expected array, got " +
                                json::typeName(*permissions));
    }
    summary.permissions.reserve(permissions->size());
    for (const json::Json& code : *permissions) {
      // One entry that is no text rejects the whole business rather than being skipped; duplicates
      // are kept, which the search in can() tolerates.
      if (!code.is_string()) {
        throw json::JsonReadError("\"permissions\": expected an array of strings, got " +
                                  json::typeName(code) + " in it");
      }
      summary.permissions.push_back(code.get<std::string>());
    }
  }
  return summary;
}

BusinessSummary BusinessSummary::device(std::string id, std::string name,
                                        std::string baseCurrencyCode) {
  BusinessSummary summary;
  summary.id = std::move(id);
  summary.name = std::move(name);
  summary.baseCurrencyCode = std::move(baseCurrencyCode);
  summary.roleName = "Owner";
  // The constants are string views; assign builds an owned string from each.
  summary.permissions.assign(kDeviceBusinessPermissions.begin(), kDeviceBusinessPermissions.end());
  summary.isLocal = true;
  return summary;
}

bool BusinessPermissions::can(const BusinessSummary& business, std::string_view code) {
  return std::find(business.permissions.begin(), business.permissions.end(), code) !=
         business.permissions.end();
}

}  // namespace quenvar
