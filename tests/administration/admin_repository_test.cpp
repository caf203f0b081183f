/*
 * Checks AdminRepository against a loopback HTTP server from both sides: the requests it builds
 * and the answers it accepts. The fixture answers its API paths with small valid bodies through
 * one wildcard route, so a call can finish and its request can then be read back with sent().
 * Tests about answers put an exact route over the wildcard and damage one key at a time. Calls are
 * coroutines that runToCompletion() drives to their end, so the request is recorded before a test
 * looks at it. The currency record test at the end needs no server and parses JSON directly.
 */
#include "administration/admin_repository.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/async.h"
#include "platform/clock.h"
#include "support/test_server.h"

using namespace quenvar;
using namespace quenvar::testing;
using namespace std::chrono;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// A complete, valid member. Tests copy it and spoil a single key, so a failure can be traced to
// that key.
Json memberJson(const std::string& userId = "u-1") {
  return Json{{"userId", userId}, {"userName", "ali"},     {"fullName", "Ali"},
              {"email", nullptr}, {"roleId", "r-1"},       {"roleName", "Cashier"},
              {"isActive", true}, {"isCurrentUser", false}};
}

Json roleJson() {
  return Json{{"id", "r-1"},
              {"name", "Cashier"},
              {"description", nullptr},
              {"isSystem", true},
              {"permissions", {"transactions.read", "transactions.write"}},
              {"memberCount", 3}};
}

// The rate is a Json value and the date plain text, so that callers can pass a number, a text or
// null, and also dates that do not exist.
Json rateJson(const std::string& id, Json rate, const std::string& date) {
  return Json{{"id", id},     {"currencyCode", "USD"}, {"baseCurrencyCode", "AFN"},
              {"rate", rate}, {"effectiveDate", date}, {"source", nullptr}};
}

Json currencyJson(const std::string& code) {
  return Json{{"code", code},    {"name", code},     {"symbol", code},       {"decimalPlaces", 2},
              {"isBase", false}, {"isActive", true}, {"latestRate", nullptr}};
}

class AdminRepositoryTest : public ::testing::Test {
 protected:
  AdminRepositoryTest() : admin(ApiClient(server.url())) {
    // Paths are told apart by a substring, whatever the business id is. Exact routes set later by
    // a test take precedence over this wildcard.
    server.on("*", "/api/v1/*", [](const RecordedRequest& r) {
      if (r.path.find("/members") != std::string::npos) {
        return r.method == "GET" ? Reply::json(Json::array({memberJson()}))
                                 : Reply::json(memberJson());
      }
      if (r.path.find("/roles") != std::string::npos) {
        // A deletion is answered without a body, so deleteRole() must finish without parsing one.
        if (r.method == "DELETE") return Reply::empty();
        return r.method == "GET" ? Reply::json(Json::array({roleJson()})) : Reply::json(roleJson());
      }
      // One empty page serves both paged reads, exchange rates and audit logs.
      const Json emptyPage{
          {"items", Json::array()}, {"page", 1}, {"pageSize", 50}, {"totalCount", 0}};
      if (r.path.find("/exchange-rates") != std::string::npos) {
        // Saving a rate returns the single rate, while reading returns a page; the two answers
        // have different shapes.
        if (r.method == "POST") return Reply::json(rateJson("x-1", "70", "2024-05-01"));
        return Reply::json(emptyPage);
      }
      if (r.path.find("/audit-logs") != std::string::npos) return Reply::json(emptyPage);
      if (r.path.find("/currencies") != std::string::npos) {
        return Reply::json(Json::array({currencyJson("AFN")}));
      }
      // Reached by the device revocation, for example, which gets no body back.
      return Reply::empty();
    });
  }

  // The one request the call sent.
  RecordedRequest sent() {
    // Takes the latest request, so a test can make several calls and look at each in turn. The
    // blank record keeps back() from running on an empty list; the expectation above has already
    // marked the test as failed.
    auto all = server.requests();
    EXPECT_FALSE(all.empty());
    return all.empty() ? RecordedRequest{} : all.back();
  }

  // Must stay declared before admin: members are built in this order, and admin's client needs the
  // URL of a running server.
  TestServer server;
  AdminRepository admin;
};

// ---- requests
// -------------------------------------------------------------------------------------

TEST_F(AdminRepositoryTest, EveryWriteSendsItsBodyInOrderToItsPath) {
  // One write call with the exact request it must cause. The call is a closure, so it runs in the
  // loop and not while the table is being built.
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string method;
    std::string path;
    std::string body;  // JSON text, or "" for none at all
  };
  const std::vector<Case> cases = {
      {"existing member", [&] { runToCompletion(admin.addExistingMember("b-1", "  ali ", "r-1")); },
       "POST", "/api/v1/businesses/b-1/members",
       R"({"existingUserName":"ali","newUser":null,"roleId":"r-1"})"},
      {"new member, blank e-mail",
       [&] {
         // User name and full name lose their outer blanks and a blank e-mail becomes null. The
         // temporary password keeps its blanks, because they are part of what the new member has
         // to type.
         runToCompletion(
             admin.addNewMember("b-1", " sara ", " Sara K ", "   ", " Temp-Pass-1 ", "r-2"));
       },
       "POST", "/api/v1/businesses/b-1/members",
       R"({"existingUserName":null,"newUser":{"userName":"sara","fullName":"Sara K","email":null,"temporaryPassword":" Temp-Pass-1 "},"roleId":"r-2"})"},
      {"new member, e-mail in blanks",
       [&] { runToCompletion(admin.addNewMember("b-1", "s", "S", " s@x.af ", "p", "r-2")); },
       "POST", "/api/v1/businesses/b-1/members",
       R"({"existingUserName":null,"newUser":{"userName":"s","fullName":"S","email":"s@x.af","temporaryPassword":"p"},"roleId":"r-2"})"},
      {"member change", [&] { runToCompletion(admin.updateMember("b-1", "u-7", "r-3", false)); },
       "PUT", "/api/v1/businesses/b-1/members/u-7", R"({"roleId":"r-3","isActive":false})"},
      {"new role",
       [&] {
         // Without a role id the role is created with POST; with "r-9" in the next case it is
         // changed with PUT. A blank description is sent as "", unlike a blank e-mail, which is
         // sent as null.
         runToCompletion(admin.saveRole("b-1", std::nullopt, "  Clerk ", "   ",
                                        {"customers.read", "reports.view"}));
       },
       "POST", "/api/v1/businesses/b-1/roles",
       R"({"name":"Clerk","description":"","permissions":["customers.read","reports.view"]})"},
      {"changed role",
       [&] { runToCompletion(admin.saveRole("b-1", "r-9", "Clerk", " Front desk ", {})); }, "PUT",
       "/api/v1/businesses/b-1/roles/r-9",
       R"({"name":"Clerk","description":"Front desk","permissions":[]})"},
      {"role deletion", [&] { runToCompletion(admin.deleteRole("b-1", "r-9")); }, "DELETE",
       "/api/v1/businesses/b-1/roles/r-9", ""},
      {"device revocation", [&] { runToCompletion(admin.revokeDevice("d-4")); }, "POST",
       "/api/v1/devices/d-4/revoke", ""},
      {"currency enabled",
       [&] { runToCompletion(admin.enableCurrency("b-1", " irr ", 0, "Rial", std::nullopt)); },
       "POST", "/api/v1/businesses/b-1/currencies",
       R"({"code":"IRR","name":"Rial","symbol":null,"decimalPlaces":0})"},
      {"currency enabled from the catalogue",
       [&] {
         // Values that are not given are sent as null; their keys are not left out.
         runToCompletion(
             admin.enableCurrency("b-1", "USD", std::nullopt, std::nullopt, std::nullopt));
       },
       "POST", "/api/v1/businesses/b-1/currencies",
       R"({"code":"USD","name":null,"symbol":null,"decimalPlaces":null})"},
      {"currency switched off",
       [&] { runToCompletion(admin.setCurrencyActive("b-1", "USD", false)); }, "PUT",
       "/api/v1/businesses/b-1/currencies/USD/active", R"({"isActive":false})"},
      {"exchange rate",
       [&] {
         // The rate travels as text, so its nine decimals arrive unchanged, which a binary
         // floating-point number could not promise. The day 5 is padded to "05".
         runToCompletion(admin.saveExchangeRate("b-1", "USD", 2024y / March / 5d,
                                                Decimal::parse("70.123456789"), "  bank "));
       },
       "POST", "/api/v1/businesses/b-1/exchange-rates",
       R"({"currencyCode":"USD","rate":"70.123456789","effectiveDate":"2024-03-05","source":"bank"})"},
      {"exchange rate without source",
       [&] {
         // A whole rate is written as "71" without decimals, and a source of blanks becomes null.
         runToCompletion(
             admin.saveExchangeRate("b-1", "USD", 2024y / March / 5d, Decimal(71), "   "));
       },
       "POST", "/api/v1/businesses/b-1/exchange-rates",
       R"({"currencyCode":"USD","rate":"71","effectiveDate":"2024-03-05","source":null})"},
  };
  for (const Case& c : cases) {
    // Without this, a call that sends nothing would be judged by the request of the case before
    // it.
    server.clearRequests();
    c.call();
    const RecordedRequest request = sent();
    EXPECT_EQ(request.method, c.method) << c.what;
    EXPECT_EQ(request.path, c.path) << c.what;
    // An empty expectation means no bytes at all, so "{}" or "null" would fail too.
    if (c.body.empty()) {
      EXPECT_TRUE(request.body.empty()) << c.what;
    } else {
      // The bodies are compared as text, so the order of the keys counts as well as their values.
      EXPECT_EQ(request.json().dump(), c.body) << c.what;
    }
  }
}

TEST_F(AdminRepositoryTest, ReadsPageAndPutIdsIntoPathsEncoded) {
  runToCompletion(admin.auditLogs("b 1", 3));
  EXPECT_EQ(sent().path, "/api/v1/businesses/b%201/audit-logs");
  EXPECT_EQ(sent().queryValue("page"), "3");
  // The caller passes only the page number; the page size of 50 comes from the repository.
  EXPECT_EQ(sent().queryValue("pageSize"), "50");

  runToCompletion(admin.exchangeRates("b-1", "USD", 2));
  // The whole query is compared as a list, so an extra, missing or reordered parameter fails.
  EXPECT_EQ(sent().query, (std::vector<std::pair<std::string, std::string>>{
                              {"currencyCode", "USD"}, {"page", "2"}, {"pageSize", "50"}}));

  // The slash becomes %2F, which keeps the id inside one path segment: "../admin" cannot climb to
  // another path.
  runToCompletion(admin.members("../admin"));
  EXPECT_EQ(sent().path, "/api/v1/businesses/..%2Fadmin/members");
  // A bare ".." holds nothing that encoding would change, and as a segment of its own it means the
  // parent path. It is therefore refused with an exception instead of being sent.
  EXPECT_THROW(runToCompletion(admin.updateMember("b-1", "..", "r", true)), std::invalid_argument);
}

// ---- answers
// --------------------------------------------------------------------------------------

TEST_F(AdminRepositoryTest, AnswersAreReadStrictlyAlsoInKeysNotKept) {
  Json member = memberJson();
  // The e-mail may be null, but not of another type: a number is refused, not turned into text.
  member["email"] = 5;
  server.reply("GET", "/api/v1/businesses/b-1/members", Reply::json(Json::array({member})));
  EXPECT_THROW(runToCompletion(admin.members("b-1")), json::JsonReadError);

  Json role = roleJson();
  role.erase("permissions");
  // The first role is valid and the second lacks its permissions. One bad entry fails the whole
  // list; it is not skipped.
  server.reply("GET", "/api/v1/businesses/b-1/roles", Reply::json(Json::array({roleJson(), role})));
  EXPECT_THROW(runToCompletion(admin.roles("b-1")), json::JsonReadError);

  // The version is a JSON number at first, which fails the read. With the text "1.0.1" below, the
  // same device is accepted.
  Json device{{"id", "d-1"},       {"name", "Tolumbra Windows"},           {"platform", "Windows"},
              {"appVersion", 1.0}, {"lastSeenAt", "2025-03-01T10:00:00Z"}, {"isRevoked", false},
              {"isCurrent", true}};
  server.reply("GET", "/api/v1/devices", Reply::json(Json::array({device})));
  EXPECT_THROW(runToCompletion(admin.devices()), json::JsonReadError);
  device["appVersion"] = "1.0.1";
  server.reply("GET", "/api/v1/devices", Reply::json(Json::array({device})));
  std::vector<DeviceEntry> devices = runToCompletion(admin.devices());
  ASSERT_EQ(devices.size(), 1u);
  // The "Z" at the end of the text makes it a UTC time, hence the comparison with utcFromParts().
  EXPECT_EQ(devices[0].lastSeenAt, DateTime::utcFromParts(2025, 3, 1, 10));
  EXPECT_TRUE(devices[0].isCurrent);

  // The old and new values are texts that happen to contain JSON. They come back character for
  // character and are not parsed into objects.
  Json entry{{"id", 7},
             {"timestamp", "2025-03-01T10:00:00.250Z"},
             {"userName", "ali"},
             {"userFullName", nullptr},
             {"action", "update"},
             {"entityType", "Customer"},
             {"entityId", "c-1"},
             {"oldValues", R"({"name":"A"})"},
             {"newValues", R"({"name":"B"})"},
             {"ipAddress", nullptr}};
  // Page 2 of 50 items ends exactly at item 100, so a total of 100 leaves no next page.
  Json page{{"items", {entry}}, {"page", 2}, {"pageSize", 50}, {"totalCount", 100}};
  server.reply("GET", "/api/v1/businesses/b-1/audit-logs", Reply::json(page));
  Paged<AuditEntry> logs = runToCompletion(admin.auditLogs("b-1", 2));
  ASSERT_EQ(logs.items.size(), 1u);
  EXPECT_EQ(logs.items[0].oldValues, R"({"name":"A"})");
  EXPECT_EQ(logs.items[0].userFullName, std::nullopt);
  EXPECT_FALSE(logs.hasNextPage());
  // One item more than 2 * 50, so a third page must exist.
  page["totalCount"] = 101;
  server.reply("GET", "/api/v1/businesses/b-1/audit-logs", Reply::json(page));
  EXPECT_TRUE(runToCompletion(admin.auditLogs("b-1", 2)).hasNextPage());
  // The id has to be a number; "7" as text is not converted.
  page["items"][0]["id"] = "7";
  server.reply("GET", "/api/v1/businesses/b-1/audit-logs", Reply::json(page));
  EXPECT_THROW(runToCompletion(admin.auditLogs("b-1", 2)), json::JsonReadError);
  // The id is put right first, so that the timestamp is the only thing wrong. It has the right
  // JSON type but not the format of a time, and so fails with a different exception.
  page["items"][0]["id"] = 7;
  page["items"][0]["timestamp"] = "yesterday";
  server.reply("GET", "/api/v1/businesses/b-1/audit-logs", Reply::json(page));
  EXPECT_THROW(runToCompletion(admin.auditLogs("b-1", 2)), DateTimeFormatError);

  // Only the codes are returned, in the order of the answer. The second entry has no label and is
  // still accepted, so a label is not required.
  server.reply("GET", "/api/v1/permissions",
               Reply::json(Json::array({Json{{"code", "users.manage"}, {"label", "x"}},
                                        Json{{"code", "audit.view"}}})));
  EXPECT_EQ(runToCompletion(admin.permissionCodes()),
            (std::vector<std::string>{"users.manage", "audit.view"}));
}

TEST(CurrencyRecords, ReadTheServersCurrenciesAndRates) {
  Json currency = currencyJson("USD");
  // The rate arrives as a JSON number here and must still equal the decimal 70.25 exactly.
  currency["latestRate"] = rateJson("r-1", 70.25, "2024-03-01");
  BusinessCurrencyInfo info = BusinessCurrencyInfo::fromJson(currency);
  ASSERT_TRUE(info.latestRate);
  EXPECT_EQ(info.latestRate->rate, Decimal::parse("70.25"));
  EXPECT_EQ(info.latestRate->effectiveDate, 2024y / March / 1d);
  EXPECT_EQ(info.latestRate->source, std::nullopt);

  // A currency without the key is read as one that has no rate yet; it is not an error.
  currency.erase("latestRate");
  EXPECT_FALSE(BusinessCurrencyInfo::fromJson(currency).latestRate);

  // The same rate as a number and as text; a date-time text keeps its date.
  EXPECT_EQ(ExchangeRateInfo::fromJson(rateJson("a", 0.1, "2024-01-02")).rate,
            ExchangeRateInfo::fromJson(rateJson("b", "0.1", "2024-01-02")).rate);
  // The time part is dropped and the calendar day kept, without any shift.
  EXPECT_EQ(ExchangeRateInfo::fromJson(rateJson("a", "1", "2024-01-02T00:00:00")).effectiveDate,
            2024y / January / 2d);

  // Each closure damages a valid currency in one way: a wrong type, a missing key, a null where a
  // value is needed, a day that does not exist (30 February), a date in another format, and a bad
  // key inside the nested rate.
  for (const auto& broken : std::vector<std::function<void(Json&)>>{
           [](Json& c) { c["decimalPlaces"] = "2"; },
           [](Json& c) { c.erase("decimalPlaces"); },
           [](Json& c) { c["isActive"] = nullptr; },
           [](Json& c) { c["latestRate"] = rateJson("r", "1", "2024-02-30"); },
           [](Json& c) { c["latestRate"] = rateJson("r", "1", "01/02/2024"); },
           [](Json& c) {
             // The rate is put in whole first, so that its numeric id is the only fault.
             c["latestRate"] = rateJson("r", "1", "2024-02-01");
             c["latestRate"]["id"] = 4;
           },
       }) {
    // A fresh copy for each closure, so that damage does not add up from one case to the next.
    Json copy = currencyJson("USD");
    broken(copy);
    EXPECT_THROW(BusinessCurrencyInfo::fromJson(copy), json::JsonReadError) << copy.dump();
  }
  Json noRate = currencyJson("USD");
  // A null rate inside a present latestRate is an error, unlike a missing latestRate, and it shows
  // as a decimal error and not as a JSON read error.
  noRate["latestRate"] = rateJson("r", nullptr, "2024-02-01");
  EXPECT_THROW(BusinessCurrencyInfo::fromJson(noRate), DecimalParseError);
}

}  // namespace
