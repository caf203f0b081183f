/*
 * Exercises a repository that reads businesses and currencies from a server and keeps them in a
 * local database. A test scripts the server's answer, runs one repository call to completion, then
 * checks the returned value, the recorded request or the stored rows. GoogleTest builds a new
 * fixture for each test, so no rows pass between tests, but inside a test the scripted answers and
 * stored rows carry over and the order of steps matters. A dropped connection or an unconfigured
 * client sends the list calls to stored data, while 403 and 500 answers reach the caller as
 * failures.
 */
#include "businesses/business_repository.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "database/app_database.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "support/api_failure.h"
#include "support/fake_accounts_server.h"
#include "support/quick_client.h"
#include "support/test_server.h"

using namespace quenvar;
using namespace quenvar::testing;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Keeps the order of the list, so a comparison with a literal vector checks the order as well as
// the membership.
std::vector<std::string> idsOf(const BusinessList& list) {
  std::vector<std::string> ids;
  for (const auto& business : list.items) ids.push_back(business.id);
  return ids;
}

// Member order matters here, because C++ initialises members as declared and destroys them in
// reverse. The directory must exist before the database path is built from it, and the server must
// be up before its URL goes to the client. At teardown the repository goes first and the directory
// last, after the fixture has let go of the database inside it.
class BusinessRepositoryTest : public ::testing::Test {
 protected:
  BusinessRepositoryTest()
      : database(std::make_shared<AppDatabase>(dir.filePath("quenvar.sqlite").toStdString())),
        clock(std::make_shared<FakeClock>(DateTime::utcFromParts(2025, 3, 1, 9, 30).timePoint())),
        accounts(server),
        client(server.url(), quickClientOptions()),
        repository(client, database, clock) {}

  // Reads the table past the repository, for all users at once, so a test can see rows that belong
  // to someone else. Sorting by user and then name gives fixed indexes whatever order the rows
  // were written in. The raw pointer in the lambda stays valid because the fixture holds the
  // database while runToCompletion waits for the result.
  std::vector<LocalBusiness> cachedRows() {
    AppDatabase* db = database.get();
    return runToCompletion(db->run([db](Sql& sql) {
      return db->localBusinesses().select(sql, Where::all(), "\"user_id\", \"name\"");
    }));
  }
  // Sorted by code, so AFN comes before IRR here even when the server lists them the other way
  // round.
  std::vector<LocalCurrency> catalogueRows() {
    AppDatabase* db = database.get();
    return runToCompletion(
        db->run([db](Sql& sql) { return db->currencies().select(sql, Where::all(), "\"code\""); }));
  }

  QTemporaryDir dir;
  std::shared_ptr<AppDatabase> database;
  std::shared_ptr<FakeClock> clock;
  TestServer server;
  FakeAccountsServer accounts;
  ApiClient client;
  BusinessRepository repository;
};

// ---- the business list and its cache
// --------------------------------------------------------------

TEST_F(BusinessRepositoryTest, ListReplacesTheUsersCacheAndKeepsTheServersOrder) {
  // setBusinesses takes no user, so the list is swapped before each user's call. Business b-2 goes
  // to both users on purpose: its row for user-1 must not overwrite the one for user-2.
  accounts.setBusinesses(
      {FakeAccountsServer::business("b-2", "Zebra Store", "USD", "Cashier", {"transactions.read"}),
       FakeAccountsServer::business("b-1", "Apple Shop", "AFN")});
  runToCompletion(repository.listMine("user-2"));  // another user's cache stays apart
  accounts.setBusinesses({FakeAccountsServer::business("b-2", "Zebra Store", "USD", "Cashier",
                                                       {"transactions.read", "reports.view"}),
                          FakeAccountsServer::business("b-3", "Middle Mart", "EUR")});

  BusinessList list = runToCompletion(repository.listMine("user-1"));

  EXPECT_FALSE(list.fromCache);
  EXPECT_EQ(idsOf(list), (std::vector<std::string>{"b-2", "b-3"}));
  EXPECT_EQ(list.items[0].roleName, "Cashier");
  std::vector<LocalBusiness> rows = cachedRows();
  // Two rows for each user. The sort by name puts Middle Mart (b-3) before Zebra Store (b-2), the
  // reverse of the server's order checked above. ASSERT stops the test here on a wrong count,
  // since the indexes below would otherwise run past the end.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].userId, "user-1");
  EXPECT_EQ(rows[0].id, "b-3");
  EXPECT_EQ(rows[1].id, "b-2");
  // Permissions are stored as compact JSON text in a single column, in the order the server sent
  // them.
  EXPECT_EQ(rows[1].permissionsJson, R"(["transactions.read","reports.view"])");
  EXPECT_EQ(rows[1].cachedAt, DateTime::fromTimePoint(clock->now()));
  EXPECT_EQ(rows[2].userId, "user-2");
  EXPECT_EQ(rows[3].userId, "user-2");

  // An empty list is a valid answer, not a failure: it must clear user-1's two rows rather than
  // fall back to them. This is the step that proves old rows are removed, because user-1 had none
  // before the first listing.
  accounts.setBusinesses({});
  BusinessList empty = runToCompletion(repository.listMine("user-1"));
  EXPECT_TRUE(empty.items.empty());
  EXPECT_FALSE(empty.fromCache);
  EXPECT_EQ(cachedRows().size(), 2u);  // only user-2's rows are left
}

TEST_F(BusinessRepositoryTest, UnreachableServerGivesTheUsersOwnCacheByName) {
  accounts.setBusinesses(
      {FakeAccountsServer::business("b-2", "Zebra Store", "USD", "Cashier", {"transactions.read"}),
       FakeAccountsServer::business("b-1", "Apple Shop", "AFN")});
  runToCompletion(repository.listMine("user-1"));
  accounts.setBusinesses({FakeAccountsServer::business("b-9", "Other's", "AFN")});
  runToCompletion(repository.listMine("user-2"));

  // The scripted drop stays in force for the three listMine calls that follow, so each of them
  // must answer from the cache.
  server.reply("GET", "/api/v1/businesses", Reply::dropped());
  BusinessList cached = runToCompletion(repository.listMine("user-1"));
  EXPECT_TRUE(cached.fromCache);
  // Cached lists come back by name, Apple Shop (b-1) before Zebra Store (b-2), although the server
  // had sent b-2 first.
  EXPECT_EQ(idsOf(cached), (std::vector<std::string>{"b-1", "b-2"}));
  EXPECT_EQ(cached.items[1].permissions, (std::vector<std::string>{"transactions.read"}));
  EXPECT_EQ(cached.items[1].roleName, "Cashier");
  EXPECT_FALSE(cached.items[1].isLocal);

  EXPECT_EQ(idsOf(runToCompletion(repository.listMine("user-2"))),
            (std::vector<std::string>{"b-9"}));
  // A user who never listed anything gets an empty list marked as cached, not an error and not
  // another user's rows.
  BusinessList nobody = runToCompletion(repository.listMine("user-3"));
  EXPECT_TRUE(nobody.fromCache);
  EXPECT_TRUE(nobody.items.empty());

  // No server on this device at all: the cache too.
  BusinessRepository offline(ApiClient::unconfigured(), database, clock);
  // This second repository shares the fixture's database, so it finds the rows stored through the
  // first one.
  BusinessList noServer = runToCompletion(offline.listMine("user-1"));
  EXPECT_TRUE(noServer.fromCache);
  EXPECT_EQ(idsOf(noServer), (std::vector<std::string>{"b-1", "b-2"}));
}

// The cache stands in for an unreachable server only. Once the server has answered, a refusal or
// an unreadable body must surface as an error, or the caller would take old data for a current
// answer.
TEST_F(BusinessRepositoryTest, RefusalsAndBadAnswersReachTheCallerAndLeaveTheCache) {
  accounts.setBusinesses({FakeAccountsServer::business("b-1", "Apple Shop", "AFN")});
  runToCompletion(repository.listMine("user-1"));
  const std::vector<LocalBusiness> before = cachedRows();

  server.reply("GET", "/api/v1/businesses", Reply::error(403, "permission_denied"));
  EXPECT_EQ(apiFailure(repository.listMine("user-1")).status(), 403);
  server.reply("GET", "/api/v1/businesses", Reply::error(500, "server_error"));
  EXPECT_EQ(apiFailure(repository.listMine("user-1")).status(), 500);
  // A successful status with the wrong shape must throw. Reading it as an empty list would wipe
  // the user's rows, as a real empty list does.
  server.reply("GET", "/api/v1/businesses", Reply::json(Json{{"items", Json::array()}}));
  EXPECT_THROW(runToCompletion(repository.listMine("user-1")), json::JsonReadError);

  EXPECT_EQ(cachedRows(), before);
}

// Entries are checked one by one: b-2 has a four-letter currency code, b-3 lacks a name and b-4
// has an empty one. The first and last entries are sound and must survive.
TEST_F(BusinessRepositoryTest, OneBadBusinessIsReportedWithoutHidingTheOthers) {
  Json noName = FakeAccountsServer::business("b-3", "x", "AFN");
  noName.erase("name");
  accounts.setBusinesses({FakeAccountsServer::business("b-1", "Apple Shop", "AFN"),
                          FakeAccountsServer::business("b-2", "Odd Shop", "AFNX"), noName,
                          FakeAccountsServer::business("b-4", "", "USD"),
                          FakeAccountsServer::business("b-5", "Zebra Store", "USD")});

  BusinessList list = runToCompletion(repository.listMine("user-1"));

  EXPECT_EQ(idsOf(list), (std::vector<std::string>{"b-1", "b-5"}));
  ASSERT_EQ(list.rejected.size(), 3u);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // number in brackets is the zero-based place in the server's array, counting good entries too:
  // b-2 is second, hence 1.
  EXPECT_EQ(list.rejected[0].rfind("businesses[1]: ", 0), 0u) << list.rejected[0];
  EXPECT_NE(list.rejected[0].find("b-2"), std::string::npos) << list.rejected[0];
  EXPECT_EQ(list.rejected[1].rfind("businesses[2]: ", 0), 0u) << list.rejected[1];
  EXPECT_NE(list.rejected[1].find("\"name\""), std::string::npos) << list.rejected[1];
  EXPECT_EQ(list.rejected[2].rfind("businesses[3]: ", 0), 0u) << list.rejected[2];
  // Rejected entries must stay out of the table as well, or they would turn up later in an offline
  // list.
  std::vector<std::string> cachedIds;
  for (const LocalBusiness& row : cachedRows()) cachedIds.push_back(row.id);
  EXPECT_EQ(cachedIds, (std::vector<std::string>{"b-1", "b-5"}));
}

// ---- creating and changing a business
// -------------------------------------------------------------

TEST_F(BusinessRepositoryTest, CreateSendsTrimmedFieldsAndCachesTheNewBusiness) {
  server.on("POST", "/api/v1/businesses", [](const RecordedRequest&) {
    return Reply::json(FakeAccountsServer::business("b-new", "New Shop", "AFN"), 201);
  });
  // Outer spaces are cut while inner ones stay, as the phone number shows. The address holds only
  // spaces, so it is sent as null, like the tax number that was left out.
  BusinessSummary created = runToCompletion(
      repository.create({"  New Shop ", "AFN", 4, " 0700 123 456 ", "   ", {}}, "user-1"));
  // Comparing the dumped text also checks the order of the keys and that missing values are sent
  // as explicit nulls rather than dropped.
  EXPECT_EQ(server.requests("POST", "/api/v1/businesses").at(0).json().dump(),
            Json({{"name", "New Shop"},
                  {"baseCurrencyCode", "AFN"},
                  {"fiscalYearStartMonth", 4},
                  {"phone", "0700 123 456"},
                  {"address", nullptr},
                  {"taxNumber", nullptr}})
                .dump());
  EXPECT_EQ(created.id, "b-new");
  ASSERT_EQ(cachedRows().size(), 1u);
  EXPECT_EQ(cachedRows()[0].name, "New Shop");

  // The same business again (say, answered twice) updates its row instead of failing.
  runToCompletion(repository.create({"New Shop", "AFN", 1, "", "Kabul", "  "}, "user-1"));
  // A tax number of spaces is trimmed to nothing and becomes null. The handler answers b-new
  // again, so the row count must stay at one.
  EXPECT_TRUE(server.requests("POST", "/api/v1/businesses").at(1).json()["taxNumber"].is_null());
  EXPECT_EQ(cachedRows().size(), 1u);
}

// The row may be written only after the server has confirmed the business. A lost connection is
// reported under the code "network", whereas a refusal keeps the server's own code.
TEST_F(BusinessRepositoryTest, FailedCreateLeavesNoRow) {
  server.reply("POST", "/api/v1/businesses", Reply::dropped());
  EXPECT_EQ(apiFailure(repository.create({"Shop", "AFN", 1, "", "", {}}, "user-1")).code(),
            "network");
  server.reply("POST", "/api/v1/businesses", Reply::error(400, "validation_failed"));
  EXPECT_EQ(apiFailure(repository.create({"Shop", "AFN", 1, "", "", {}}, "user-1")).code(),
            "validation_failed");
  EXPECT_TRUE(cachedRows().empty());
}

TEST_F(BusinessRepositoryTest, DetailsAndUpdateReadTheProfile) {
  // The slash in the id is deliberate: it must travel as %2F, or "b/1" would split into two path
  // segments and miss the :id route.
  Json details = FakeAccountsServer::business("b/1", "Shop", "AFN");
  details["fiscalYearStartMonth"] = 10;
  details["phone"] = "0700";
  details["email"] = nullptr;
  details["hasLogo"] = true;
  details["currentFiscalYear"] = {{"name", "1403"},
                                  {"startDate", "2024-03-20"},
                                  {"endDate", "2025-03-20"},
                                  {"isClosed", nullptr}};
  server.reply("GET", "/api/v1/businesses/:id", Reply::json(details));
  server.reply("PUT", "/api/v1/businesses/:id", Reply::json(details));

  BusinessDetails read = runToCompletion(repository.details("b/1"));
  EXPECT_EQ(server.requests().back().path, "/api/v1/businesses/b%2F1");
  EXPECT_EQ(read.summary.id, "b/1");
  EXPECT_EQ(read.fiscalYearStartMonth, 10);
  EXPECT_EQ(read.phone, "0700");
  EXPECT_EQ(read.email, std::nullopt);
  EXPECT_TRUE(read.hasLogo);
  EXPECT_FALSE(read.hasFinancialData);

  runToCompletion(repository.update(
      "b/1", {" Shop 2 ", "USD", 1, std::nullopt, " me@shop.af ", "  ", " 123 ", std::nullopt}));
  EXPECT_EQ(server.requests("PUT", "/api/v1/businesses/b%2F1").at(0).json().dump(),
            Json({{"name", "Shop 2"},
                  {"baseCurrencyCode", "USD"},
                  {"fiscalYearStartMonth", 1},
                  {"phone", nullptr},
                  {"email", "me@shop.af"},
                  {"address", nullptr},
                  {"taxNumber", "123"},
                  {"registrationNumber", nullptr}})
                .dump());
  // Neither reading details nor updating adds a row; in these tests rows come only from listing
  // and creating.
  EXPECT_TRUE(cachedRows().empty());

  // 0 and 13 are the nearest values outside the valid months 1 to 12. Each round changes a copy,
  // so details keeps its month of 10 for the checks below.
  for (int month : {0, 13, 99, -1}) {
    Json odd = details;
    odd["fiscalYearStartMonth"] = month;
    server.reply("GET", "/api/v1/businesses/:id", Reply::json(odd));
    EXPECT_THROW(runToCompletion(repository.details("b/1")), json::JsonReadError) << month;
  }
  // Two different errors are expected: a date that is text but cannot be parsed gives
  // DateTimeFormatError, while a fiscal year that is a string instead of an object gives
  // JsonReadError.
  details["currentFiscalYear"]["endDate"] = "end of March";
  server.reply("GET", "/api/v1/businesses/:id", Reply::json(details));
  EXPECT_THROW(runToCompletion(repository.details("b/1")), DateTimeFormatError);
  details["currentFiscalYear"] = "1403";
  server.reply("GET", "/api/v1/businesses/:id", Reply::json(details));
  EXPECT_THROW(runToCompletion(repository.details("b/1")), json::JsonReadError);
}

TEST_F(BusinessRepositoryTest, LogoComesAsBytesAndGoesUpWithItsMediaType) {
  // The length is given because the data contains a zero byte; built from the literal alone, the
  // string would end after eight bytes instead of ten.
  const std::string picture("\x89PNG\r\n\x1a\n\0\1", 10);
  server.reply("GET", "/api/v1/businesses/b-1/logo", Reply::text(200, picture, "image/png"));
  server.reply("PUT", "/api/v1/businesses/b-1/logo", Reply::empty());
  EXPECT_EQ(runToCompletion(repository.logo("b-1")), QByteArray(picture.data(), 10));

  // The media type follows from the file name, since the content is "abc" each time. Upper and
  // lower case count the same, and scan.webp pins the fallback for other extensions.
  const std::vector<std::pair<std::string, std::string>> cases = {{"logo.PNG", "image/png"},
                                                                  {"logo.png", "image/png"},
                                                                  {"photo.jpg", "image/jpeg"},
                                                                  {"photo.jpeg", "image/jpeg"},
                                                                  {"scan.webp", "image/jpeg"}};
  for (const auto& [fileName, type] : cases) {
    runToCompletion(repository.uploadLogo("b-1", QByteArray("abc"), fileName));
    // Requests pile up over the loop, so the last one belongs to the current case.
    const RecordedRequest sent = server.requests("PUT", "/api/v1/businesses/b-1/logo").back();
    ASSERT_EQ(sent.parts.size(), 1u) << fileName;
    EXPECT_EQ(sent.parts[0].name, "file");
    EXPECT_EQ(sent.parts[0].fileName, fileName);
    EXPECT_EQ(sent.parts[0].contentType, type) << fileName;
    EXPECT_EQ(sent.parts[0].content, "abc");
  }
}

// ---- the currency catalogue
// -----------------------------------------------------------------------

TEST_F(BusinessRepositoryTest, CatalogueIsUpsertedAndUsedWhenTheServerIsAwayOrRefusesTheUser) {
  accounts.setCatalogue(Json::array(
      {Json{{"code", "IRR"},
            {"name", "Iranian Rial"},
            {"symbol", "\u0631\u06CC\u0627\u0644"},
            {"decimalPlaces", 0}},
       Json{{"code", "AFN"}, {"name", "Afghani"}, {"symbol", "Af"}, {"decimalPlaces", 2}}}));
  std::vector<CurrencyOption> first = runToCompletion(repository.currencies());
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].code, "IRR");

  // Unlike the business list, the catalogue is merged by code: AFN is updated in place and nothing
  // is deleted.
  accounts.setCatalogue(Json::array({Json{
      {"code", "AFN"}, {"name", "Afghan Afghani"}, {"symbol", "\u060B"}, {"decimalPlaces", 2}}}));
  runToCompletion(repository.currencies());
  std::vector<LocalCurrency> rows = catalogueRows();
  ASSERT_EQ(rows.size(), 2u);  // IRR stays although the server no longer lists it
  EXPECT_EQ(rows[0].name, "Afghan Afghani");
  EXPECT_EQ(rows[1].decimalPlaces, 0);

  // A 401 counts like a lost connection here and gives the two stored currencies; the 500 and 403
  // below must fail even though the same rows are available.
  for (const Reply& away : {Reply::error(401, "unauthorized"), Reply::dropped()}) {
    server.reply("GET", "/api/v1/currencies", away);
    std::vector<CurrencyOption> cached = runToCompletion(repository.currencies());
    EXPECT_EQ(cached.size(), 2u) << away.status;
  }
  server.reply("GET", "/api/v1/currencies", Reply::error(500, "server_error"));
  EXPECT_EQ(apiFailure(repository.currencies()).status(), 500);
  server.reply("GET", "/api/v1/currencies", Reply::error(403, "permission_denied"));
  EXPECT_EQ(apiFailure(repository.currencies()).status(), 403);
}

// The last fallback, when the server gives no catalogue and the table is empty. The built-in
// entries are returned without being stored, so the table stays empty.
TEST_F(BusinessRepositoryTest, NothingCachedGivesTheFourBuiltInCurrencies) {
  server.reply("GET", "/api/v1/currencies", Reply::error(401, "unauthorized"));
  std::vector<CurrencyOption> catalogue = runToCompletion(repository.currencies());
  EXPECT_EQ(catalogue, builtInCurrencies());
  ASSERT_EQ(catalogue.size(), 4u);
  EXPECT_EQ(catalogue[0], (CurrencyOption{"AFN", "Afghan Afghani", "\u060B", 2}));
  EXPECT_EQ(catalogue[3].code, "SAR");
  EXPECT_TRUE(catalogueRows().empty());

  BusinessRepository offline(ApiClient::unconfigured(), database, clock);
  EXPECT_EQ(runToCompletion(offline.currencies()), builtInCurrencies());
}

}  // namespace
