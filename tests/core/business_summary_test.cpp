/*
 * Checks how a JSON object becomes a BusinessSummary and how its permissions are then asked for.
 * fromJson either returns a filled summary or throws JsonReadError, while device builds a local
 * one without JSON. Both kinds are queried through BusinessPermissions::can, which goes by the
 * list of codes and not by the role name or isLocal.
 */
#include "core/business_summary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace quenvar {
namespace {

using json::Json;

TEST(BusinessSummary, ReadsTheServersBusinessObject) {
  // No check reads logoUrl, but its null must not make the reading fail.
  BusinessSummary full = BusinessSummary::fromJson(Json::parse(R"({
    "id": "0193f5a0-0000-7000-8000-0000000000aa", "name": "Kabul Travel",
    "baseCurrencyCode": "AFN", "roleName": "Cashier", "logoUrl": null,
    "permissions": ["payments.write", "customers.read"]})"));
  EXPECT_EQ(full.id, "0193f5a0-0000-7000-8000-0000000000aa");
  EXPECT_EQ(full.name, "Kabul Travel");
  EXPECT_EQ(full.baseCurrencyCode, "AFN");
  EXPECT_EQ(full.roleName, "Cashier");
  // Comparing vectors also fixes the order: the codes stay as the server sent them.
  EXPECT_EQ(full.permissions, (std::vector<std::string>{"payments.write", "customers.read"}));
  EXPECT_FALSE(full.isLocal);

  // Without role and permissions (absent or null): a Viewer who may do nothing.
  for (const char* body : {R"({"id":"b","name":"N","baseCurrencyCode":"USD"})",
                           R"({"id":"b","name":"N","baseCurrencyCode":"USD","roleName":null,
                               "permissions":null})"}) {
    // Null counts as absent for the role and the permissions, whereas a null name is refused in
    // the next test.
    BusinessSummary bare = BusinessSummary::fromJson(Json::parse(body));
    EXPECT_EQ(bare.roleName, "Viewer") << body;
    EXPECT_TRUE(bare.permissions.empty()) << body;
    for (std::string_view code : kAllPermissionCodes) {
      EXPECT_FALSE(BusinessPermissions::can(bare, code)) << code;
    }
  }
}

// Apart from the last body, which is no object, each one breaks a single rule, so the throw can be
// traced to that point. One bad element refuses the whole object: ["a",1] does not shrink to
// ["a"]. A null list is allowed, a null inside the list is not.
TEST(BusinessSummary, RefusesObjectsOfTheWrongShape) {
  const char* bodies[] = {
      R"({"name":"N","baseCurrencyCode":"USD"})",                             // no id
      R"({"id":"b","baseCurrencyCode":"USD"})",                               // no name
      R"({"id":"b","name":"N"})",                                             // no currency
      R"({"id":7,"name":"N","baseCurrencyCode":"USD"})",                      // id not a text
      R"({"id":"b","name":null,"baseCurrencyCode":"USD"})",                   // name null
      R"({"id":"b","name":"N","baseCurrencyCode":"USD","roleName":3})",       // role not a text
      R"({"id":"b","name":"N","baseCurrencyCode":"USD","permissions":"a"})",  // not an array
      R"({"id":"b","name":"N","baseCurrencyCode":"USD","permissions":["a",1]})",
      R"({"id":"b","name":"N","baseCurrencyCode":"USD","permissions":[null]})",
      R"(["b"])",
  };
  for (const char* body : bodies) {
    // All bodies are well-formed JSON, so the error has to come from fromJson and not from the
    // parser.
    EXPECT_THROW(BusinessSummary::fromJson(Json::parse(body)), json::JsonReadError) << body;
  }
}

TEST(BusinessPermissions, CanTestsTheCodeListOnly) {
  BusinessSummary device = BusinessSummary::device("d1", "My shop", "AFN");
  EXPECT_TRUE(device.isLocal);
  EXPECT_EQ(device.roleName, "Owner");
  // The count is fixed here, so giving the device owner another code means changing this number
  // too.
  EXPECT_EQ(device.permissions.size(), 14u);
  EXPECT_TRUE(BusinessPermissions::can(device, "currencies.manage"));
  EXPECT_TRUE(BusinessPermissions::can(device, "transactions.reverse"));
  // The role is Owner and still these three codes are missing from the device's list, so can must
  // answer false.
  EXPECT_FALSE(BusinessPermissions::can(device, "users.manage"));
  EXPECT_FALSE(BusinessPermissions::can(device, "business.manage"));
  EXPECT_FALSE(BusinessPermissions::can(device, "audit.view"));

  // An owner without the code is refused like anyone; codes compare exactly.
  BusinessSummary owner{"b", "N", "USD", "Owner", {"users.manage"}, false};
  EXPECT_TRUE(BusinessPermissions::can(owner, "users.manage"));
  EXPECT_FALSE(BusinessPermissions::can(owner, "Users.Manage"));
  EXPECT_FALSE(BusinessPermissions::can(owner, "users.manage "));
  // The part before the dot is no code of its own; holding "users.manage" does not answer for
  // "users".
  EXPECT_FALSE(BusinessPermissions::can(owner, "users"));
  EXPECT_FALSE(BusinessPermissions::can(owner, "reports.view"));
  EXPECT_FALSE(BusinessPermissions::can(owner, ""));
}

}  // namespace
}  // namespace quenvar
