/*
 * Tests CurrencyAccess for two kinds of business: a device business, whose currencies, switches
 * and rates live in a SQLite file, and a server business, which is reached over HTTP through
 * AdminRepository. The fixture gives one database to both the access object and the RateBook
 * ledger, so a rate saved through the ledger can be read back through access. Tests seed rows or
 * set replies, run the coroutines to their end, then compare lists, stored rows and recorded
 * requests. Two tests start several switches before waiting for any of them, to show that changes
 * to one business are applied in call order.
 */
#include "administration/currency_access.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "database/app_database.h"
#include "onboarding/device_ledger.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "support/api_failure.h"
#include "support/test_server.h"

using namespace quenvar;
using namespace quenvar::testing;
using namespace std::chrono;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Stands in for the posting engine's rate entry: its checks, rounding and replacement.
class RateBook : public DeviceLedger {
 public:
  explicit RateBook(std::shared_ptr<AppDatabase> database) : database_(std::move(database)) {}

  QCoro::Task<std::string> createBusiness(std::string, int, std::optional<std::string>,
                                          std::string) override {
    // Currency access has no reason to create a business, so such a call fails the test loudly.
    throw std::logic_error("not used here");
  }
  QCoro::Task<void> setRate(std::string businessId, std::string currencyCode,
                            year_month_day effectiveDate, Decimal rate) override {
    // Counted before the check below, so refused calls count too and a zero proves that the ledger
    // was not touched.
    ++calls;
    if (rate.sign() <= 0) {
      throw DeviceLedgerRefusal("validation_failed", "The exchange rate must be greater than zero.",
                                "rate");
    }
    // The job captures the plain pointer; database_ keeps the database alive as long as this
    // ledger exists.
    AppDatabase* db = database_.get();
    // Dates are stored as ISO text, whose alphabetical order is also the order in time. Rates are
    // stored as text with at most eight decimals: 1.123456789 becomes 1.12345679.
    auto row = LedgerRatesCompanion::insert(businessId, currencyCode, toIsoDate(effectiveDate),
                                            rate.rounded(8).toString());
    // Replacing makes a second rate for the same business, currency and date take the place of the
    // first instead of failing.
    auto writing = db->run(
        [db, row](Sql& sql) { db->ledgerRates().insert(sql, row, InsertMode::insertOrReplace); });
    co_await std::move(writing);
  }

  int calls = 0;

 private:
  std::shared_ptr<AppDatabase> database_;
};

std::vector<std::string> codesOf(const std::vector<BusinessCurrencyInfo>& list) {
  std::vector<std::string> codes;
  for (const auto& currency : list) codes.push_back(currency.code);
  return codes;
}

// Returns a reference into the list. When the list is a temporary, the result may be used only
// within the same expression, as the tests below do. A missing code throws, which gives a clearer
// failure than an invalid reference.
const BusinessCurrencyInfo& find(const std::vector<BusinessCurrencyInfo>& list,
                                 const std::string& code) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.code == code; });
  if (it == list.end()) throw std::out_of_range("no currency " + code);
  return *it;
}

// The active flag is a parameter so that a test can tell the server's own switches from the
// device's default, which is active.
Json currencyJson(const std::string& code, bool active) {
  return Json{{"code", code},    {"name", code},       {"symbol", code},       {"decimalPlaces", 2},
              {"isBase", false}, {"isActive", active}, {"latestRate", nullptr}};
}

class CurrencyAccessTest : public ::testing::Test {
 protected:
  // The initialisers depend on each other: the database needs the directory, the ledger the
  // database, the client the server's URL, and access needs them all. The order of the member
  // declarations decides the order of construction.
  CurrencyAccessTest()
      : database(std::make_shared<AppDatabase>(dir.filePath("quenvar.sqlite").toStdString())),
        ledger(std::make_shared<RateBook>(database)),
        client(server.url()),
        access(database, AdminRepository(client), ledger) {
    // The two businesses differ in how they are made: device() gives one that is kept on this
    // device, fromJson() one that belongs to the server. CurrencyAccess chooses its path by that
    // difference.
    local = BusinessSummary::device("b-local", "Home Shop", "USD");
    cloud = BusinessSummary::fromJson(
        Json{{"id", "b-cloud"}, {"name", "Cloud Shop"}, {"baseCurrencyCode", "AFN"}});
  }

  // Runs a function on the database, waits for it and hands back its result, so tests can use the
  // tables as if the calls were synchronous.
  template <typename F>
  auto job(F f) {
    return runToCompletion(database->run(std::move(f)));
  }
  // The code doubles as the symbol, and the currency gets two decimal places.
  void addCatalogue(const std::string& code, const std::string& name) {
    AppDatabase* db = database.get();
    job([db, code, name](Sql& sql) {
      db->currencies().insert(sql, CurrenciesCompanion::insert(code, name, code, 2));
    });
  }
  // Writes the row directly, past RateBook: nothing is checked, rounded or counted, and a rate can
  // be given to any business id.
  void addRate(const std::string& businessId, const std::string& code, const std::string& date,
               const std::string& rate) {
    AppDatabase* db = database.get();
    job([=](Sql& sql) {
      db->ledgerRates().insert(sql, LedgerRatesCompanion::insert(businessId, code, date, rate));
    });
  }
  // Returns the stored text itself, not parsed flags, so tests can check the exact JSON. No value
  // means that no row was ever written, which is different from a row without flags.
  std::optional<std::string> flagsText(const std::string& businessId) {
    AppDatabase* db = database.get();
    return job([db, businessId](Sql& sql) -> std::optional<std::string> {
      auto row = db->localSettings().selectOptional(
          sql,
          db->localSettings().equals({{"key", SqlValue(CurrencyAccess::settingsKey(businessId))}}));
      if (!row) return std::nullopt;
      return row->value;
    });
  }
  // Reads the catalogue table alone, sorted by code. Built-in currencies that access.list() shows
  // without having stored them do not appear here.
  std::vector<std::string> catalogueCodes() {
    AppDatabase* db = database.get();
    return job([db](Sql& sql) {
      std::vector<std::string> codes;
      for (const auto& row : db->currencies().select(sql, Where::all(), "\"code\""))
        codes.push_back(row.code);
      return codes;
    });
  }

  // Declared first and so destroyed last: the objects that hold the database open are gone before
  // the directory is removed.
  QTemporaryDir dir;
  std::shared_ptr<AppDatabase> database;
  std::shared_ptr<RateBook> ledger;
  TestServer server;
  ApiClient client;
  CurrencyAccess access;
  BusinessSummary local;
  BusinessSummary cloud;
};

// ---- device mode
// ----------------------------------------------------------------------------------

TEST_F(CurrencyAccessTest, EmptyCatalogueListsTheBaseFirstThenTheBuiltInsByCode) {
  std::vector<BusinessCurrencyInfo> list = runToCompletion(access.list(local));
  // USD leads as the base currency; the other built-ins follow by code.
  EXPECT_EQ(codesOf(list), (std::vector<std::string>{"USD", "AFN", "EUR", "SAR"}));
  EXPECT_TRUE(list[0].isBase);
  for (const auto& currency : list) {
    EXPECT_TRUE(currency.isActive) << currency.code;
    EXPECT_FALSE(currency.latestRate) << currency.code;
    EXPECT_EQ(currency.isBase, currency.code == "USD");
  }

  // IRR is not one of the built-ins. As the base it is listed all the same, with its code standing
  // in for name and symbol, and USD drops back to its alphabetical place.
  BusinessSummary kabul = BusinessSummary::device("b-2", "Kabul", "IRR");
  list = runToCompletion(access.list(kabul));
  EXPECT_EQ(codesOf(list), (std::vector<std::string>{"IRR", "AFN", "EUR", "SAR", "USD"}));
  EXPECT_EQ(list[0].name, "IRR");
  EXPECT_EQ(list[0].symbol, "IRR");
  EXPECT_TRUE(list[0].isBase);
  EXPECT_TRUE(list[0].isActive);
}

TEST_F(CurrencyAccessTest, SwitchingOffIsStoredPerBusinessButNeverForTheBase) {
  runToCompletion(access.setActive(local, "EUR", false));
  // Only the switched currency is written. Currencies without an entry count as active, as AFN
  // shows below.
  EXPECT_EQ(flagsText("b-local"), R"({"EUR":false})");
  // Switching off the base currency is ignored without an error, and the stored text stays as it
  // was.
  runToCompletion(access.setActive(local, "USD", false));  // the base
  EXPECT_EQ(flagsText("b-local"), R"({"EUR":false})");

  std::vector<BusinessCurrencyInfo> list = runToCompletion(access.list(local));
  EXPECT_FALSE(find(list, "EUR").isActive);
  EXPECT_TRUE(find(list, "USD").isActive);
  EXPECT_TRUE(find(list, "AFN").isActive);
  // Another device business keeps its own flags.
  EXPECT_TRUE(find(runToCompletion(access.list(BusinessSummary::device("b-2", "B", "AFN"))), "EUR")
                  .isActive);
}

TEST_F(CurrencyAccessTest, QuickSwitchesOfOneBusinessAreAllKept) {
  std::vector<QCoro::Task<void>> switches;
  // QCoro tasks start when they are created, so these switches overlap. Each one reads the stored
  // flags, changes one and writes them back; if two did so at once, the later write would lose the
  // other's change. GBP and IRR are not built in, yet their flags are kept too.
  for (const char* code : {"AFN", "EUR", "SAR", "GBP", "IRR"}) {
    switches.push_back(access.setActive(local, code, false));
  }
  // EUR was switched off above, so the final true also proves that the calls take effect in the
  // order they were made.
  switches.push_back(access.setActive(local, "EUR", true));
  for (auto& task : switches) runToCompletion(std::move(task));
  // The keys are stored in alphabetical order, not in the order of the calls: SAR was switched
  // before GBP but comes last.
  EXPECT_EQ(flagsText("b-local"),
            R"({"AFN":false,"EUR":true,"GBP":false,"IRR":false,"SAR":false})");
}

TEST_F(CurrencyAccessTest, LatestRateIsTheOneOfTheLatestDateAndRatesComeNewestFirst) {
  // The latest date is inserted first and has the lower rate, so neither picking the last row
  // written nor the highest rate would pass.
  addRate("b-local", "EUR", "2024-03-01", "1.09");
  addRate("b-local", "EUR", "2024-01-01", "1.1");
  addRate("b-local", "AFN", "2023-12-31", "0.0142857");
  // The newest rate of all belongs to another business and must not show up in this one.
  addRate("b-other", "EUR", "2025-01-01", "9");

  std::vector<BusinessCurrencyInfo> list = runToCompletion(access.list(local));
  ASSERT_TRUE(find(list, "EUR").latestRate);
  EXPECT_EQ(find(list, "EUR").latestRate->effectiveDate, 2024y / March / 1d);
  EXPECT_EQ(find(list, "EUR").latestRate->rate, Decimal::parse("1.09"));
  // addRate() names no base currency, so USD has to come from the business itself.
  EXPECT_EQ(find(list, "EUR").latestRate->baseCurrencyCode, "USD");
  EXPECT_EQ(find(list, "AFN").latestRate->rate, Decimal::parse("0.0142857"));
  EXPECT_FALSE(find(list, "SAR").latestRate);

  std::vector<ExchangeRateInfo> rates = runToCompletion(access.rates(local, "EUR"));
  ASSERT_EQ(rates.size(), 2u);
  EXPECT_EQ(rates[0].effectiveDate, 2024y / March / 1d);
  EXPECT_EQ(rates[1].effectiveDate, 2024y / January / 1d);
}

TEST_F(CurrencyAccessTest, SavedRatesGoThroughTheDeviceLedgerAndReplaceTheSameDate) {
  // Both saves are for 2 May, so one rate is left, the later one. The source given here is not
  // kept on the device and reads back as empty.
  runToCompletion(
      access.saveRate(local, "EUR", Decimal::parse("1.123456789"), 2024y / May / 2d, "ignored"));
  runToCompletion(access.saveRate(local, "EUR", Decimal::parse("1.2"), 2024y / May / 2d, ""));
  std::vector<ExchangeRateInfo> rates = runToCompletion(access.rates(local, "EUR"));
  ASSERT_EQ(rates.size(), 1u);
  EXPECT_EQ(rates[0].rate, Decimal::parse("1.2"));
  EXPECT_EQ(rates[0].source, std::nullopt);

  // RateBook refuses zero with a DeviceLedgerRefusal. The caller sees an ApiException with the
  // same code and message, so device and server errors can be handled alike. It has no HTTP
  // status, since no request was made, and the ledger's field name "rate" is not passed on.
  ApiException refused =
      apiFailure(access.saveRate(local, "EUR", Decimal(0), 2024y / May / 3d, ""));
  EXPECT_EQ(refused.code(), "validation_failed");
  EXPECT_EQ(refused.message(), "The exchange rate must be greater than zero.");
  EXPECT_EQ(refused.status(), std::nullopt);
  EXPECT_TRUE(refused.fieldErrors().empty());
}

TEST_F(CurrencyAccessTest, EnableNormalisesTheCodeAndNeedsNameAndSymbolForANewOne) {
  // Two letters are too few; "U5D" below has the right length but contains a digit.
  ApiException twoLetters = apiFailure(access.enable(local, "us"));
  EXPECT_EQ(twoLetters.code(), "validation_failed");
  EXPECT_EQ(twoLetters.message(), "Enter a three-letter currency code.");
  EXPECT_EQ(twoLetters.status(), std::nullopt);
  EXPECT_EQ(apiFailure(access.enable(local, "U5D")).message(),
            "Enter a three-letter currency code.");

  // TRY is neither built in nor in the catalogue, so it needs a name and a symbol. Blanks count as
  // missing.
  for (const CurrencyAccess::NewCurrency& incomplete :
       {CurrencyAccess::NewCurrency{}, CurrencyAccess::NewCurrency{"  ", "T", 2},
        CurrencyAccess::NewCurrency{"Lira", std::nullopt, 2},
        CurrencyAccess::NewCurrency{"Lira", " ", 2}}) {
    ApiException missing = apiFailure(access.enable(local, "try", incomplete));
    EXPECT_EQ(missing.message(), "Enter the name and symbol of the new currency.");
  }
  // A refusal leaves nothing behind: no catalogue rows and no flags.
  EXPECT_TRUE(catalogueCodes().empty());
  EXPECT_EQ(flagsText("b-local"), std::nullopt);

  // The first new currency also writes the built-ins to the catalogue. A catalogue that has rows
  // replaces the built-in list, so with TRY alone in it AFN, EUR and SAR would vanish from the
  // list.
  runToCompletion(access.enable(local, " try ", {" Turkish Lira ", " TL ", 2}));
  EXPECT_EQ(catalogueCodes(), (std::vector<std::string>{"AFN", "EUR", "SAR", "TRY", "USD"}));
  // Only the currency that was enabled gets a flag; the built-ins stored along with it get none.
  EXPECT_EQ(flagsText("b-local"), R"({"TRY":true})");
  EXPECT_EQ(find(runToCompletion(access.list(local)), "TRY").name, "Turkish Lira");
  EXPECT_EQ(find(runToCompletion(access.list(local)), "TRY").symbol, "TL");
}

TEST_F(CurrencyAccessTest, EnableOfAKnownCodeTurnsItBackOnAndKeepsItsRow) {
  addCatalogue("EUR", "Euro");
  runToCompletion(access.setActive(local, "EUR", false));
  // The code is trimmed and put in capitals, then found in the catalogue. The name, symbol and
  // decimal places given here are ignored for a known code.
  runToCompletion(access.enable(local, "eur ", {"Something Else", "?", 7}));
  EXPECT_EQ(catalogueCodes(), (std::vector<std::string>{"EUR"}));
  std::vector<BusinessCurrencyInfo> list = runToCompletion(access.list(local));
  // The catalogue holds only EUR, so the built-ins AFN and SAR are not listed. USD appears because
  // it is the base.
  EXPECT_EQ(codesOf(list), (std::vector<std::string>{"USD", "EUR"}));
  EXPECT_EQ(find(list, "EUR").name, "Euro");
  EXPECT_TRUE(find(list, "EUR").isActive);
}

TEST_F(CurrencyAccessTest, StoredFlagsThatAreNotAnObjectOfBooleansFail) {
  AppDatabase* db = database.get();
  // Puts a raw text under the flags key of b-local, replacing what the previous round left there.
  auto store = [&](const char* text) {
    job([db, text](Sql& sql) {
      db->localSettings().insert(sql, LocalSettingsCompanion::insert("currencies.b-local", text),
                                 InsertMode::insertOrReplace);
    });
  };
  // Both texts are valid JSON of the wrong shape. Reading fails, and so does switching, so the row
  // is not overwritten by a half-understood set of flags.
  for (const char* text : {R"({"USD":"no"})", "[true]"}) {
    store(text);
    EXPECT_THROW(runToCompletion(access.list(local)), json::JsonReadError) << text;
    EXPECT_THROW(runToCompletion(access.setActive(local, "EUR", false)), json::JsonReadError)
        << text;
  }

  // A row that is not JSON at all does not fail every list for good: it reads as no flags, and
  // the next switch replaces it.
  for (const char* text : {"not json", "{\"EUR\":fal", ""}) {
    store(text);
    std::vector<BusinessCurrencyInfo> list = runToCompletion(access.list(local));
    for (const auto& currency : list) EXPECT_TRUE(currency.isActive) << text << currency.code;
  }
  // The row holds the empty text from the last round, so this switch starts from no flags and
  // writes a valid object.
  runToCompletion(access.setActive(local, "EUR", false));
  EXPECT_EQ(flagsText("b-local"), R"({"EUR":false})");
  EXPECT_FALSE(find(runToCompletion(access.list(local)), "EUR").isActive);
}

// ---- server businesses
// ----------------------------------------------------------------------------

TEST_F(CurrencyAccessTest, ServerListFallsBackToTheDeviceOnlyWhenUnreachable) {
  // While the server answers, its list is used as it is: no built-ins are added, although the
  // device would also list EUR and SAR.
  server.reply("GET", "/api/v1/businesses/b-cloud/currencies",
               Reply::json(Json::array({currencyJson("AFN", true), currencyJson("USD", false)})));
  EXPECT_EQ(codesOf(runToCompletion(access.list(cloud))), (std::vector<std::string>{"AFN", "USD"}));

  // A rate kept on the device for the server business; it can only be seen once the list falls
  // back to the device.
  addRate("b-cloud", "USD", "2024-06-01", "71.5");
  // The connection ends without an answer, which counts as unreachable.
  server.reply("GET", "/api/v1/businesses/b-cloud/currencies", Reply::dropped());
  std::vector<BusinessCurrencyInfo> offline = runToCompletion(access.list(cloud));
  EXPECT_EQ(codesOf(offline), (std::vector<std::string>{"AFN", "EUR", "SAR", "USD"}));
  // USD was switched off in the server's earlier answer. That is not remembered on the device, so
  // it shows as active here.
  for (const auto& currency : offline) EXPECT_TRUE(currency.isActive) << currency.code;
  EXPECT_EQ(find(offline, "USD").latestRate->rate, Decimal::parse("71.5"));

  // A client without a server address is treated like an unreachable server: the list is the base
  // AFN and the three other built-ins.
  CurrencyAccess noServer(database, AdminRepository(ApiClient::unconfigured()), ledger);
  EXPECT_EQ(runToCompletion(noServer.list(cloud)).size(), 4u);

  // A 500 is an answer, so the server was reached. The error goes to the caller and the device
  // list does not hide it.
  server.reply("GET", "/api/v1/businesses/b-cloud/currencies", Reply::error(500, "server_error"));
  EXPECT_EQ(apiFailure(access.list(cloud)).status(), 500);
}

TEST_F(CurrencyAccessTest, ServerWritesGoToTheServerWithoutFallback) {
  server.reply("POST", "/api/v1/businesses/b-cloud/currencies", Reply::json(Json::array()));
  server.reply("PUT", "/api/v1/businesses/b-cloud/currencies/EUR/active",
               Reply::error(409, "base_currency_required"));
  // The same kind of failure that makes list() fall back; for a write it must surface as an error.
  server.reply("POST", "/api/v1/businesses/b-cloud/exchange-rates", Reply::dropped());

  // The code is put in capitals here too, but name and symbol may be missing and go out as null.
  // On the device the same call would need them for an unknown code.
  runToCompletion(access.enable(cloud, "eur"));
  EXPECT_EQ(server.requests("POST", "/api/v1/businesses/b-cloud/currencies").at(0).json().dump(),
            R"({"code":"EUR","name":null,"symbol":null,"decimalPlaces":null})");
  EXPECT_EQ(apiFailure(access.setActive(cloud, "EUR", false)).code(), "base_currency_required");
  EXPECT_EQ(apiFailure(access.saveRate(cloud, "USD", Decimal(70), 2024y / May / 2d, " x ")).code(),
            "network");
  // The failed rate must not end up in the device ledger, nor the switches and the new currency in
  // local tables, or the device would hold changes the server never accepted.
  EXPECT_EQ(ledger->calls, 0);
  EXPECT_EQ(catalogueCodes(), std::vector<std::string>{});
  EXPECT_EQ(flagsText("b-cloud"), std::nullopt);
}

TEST_F(CurrencyAccessTest, ServerRateHistoryIsFetchedPageByPage) {
  server.on("GET", "/api/v1/businesses/b-cloud/exchange-rates", [](const RecordedRequest& r) {
    const int page = std::stoi(r.queryValue("page").value_or("0"));
    Json items = Json::array();
    // Serves 120 items in pages of 50: page 1 has items 0 to 49, page 2 has 50 to 99 and page 3
    // has 100 to 119.
    for (int i = (page - 1) * 50; i < std::min(page * 50, 120); ++i) {
      items.push_back(Json{{"id", "r-" + std::to_string(i)},
                           {"currencyCode", "USD"},
                           {"baseCurrencyCode", "AFN"},
                           {"rate", std::to_string(70 + i)},
                           {"effectiveDate", "2024-01-01"},
                           {"source", nullptr}});
    }
    return Reply::json(
        Json{{"items", items}, {"page", page}, {"pageSize", 50}, {"totalCount", 120}});
  });
  std::vector<ExchangeRateInfo> rates = runToCompletion(access.rates(cloud, "USD"));
  ASSERT_EQ(rates.size(), 120u);
  EXPECT_EQ(rates.front().rate, Decimal(70));
  // The rate is 70 plus the item's index, so the last item has 70 + 119 = 189. First and last
  // together show that the pages were joined in order.
  EXPECT_EQ(rates.back().rate, Decimal(189));
  std::vector<RecordedRequest> asked =
      server.requests("GET", "/api/v1/businesses/b-cloud/exchange-rates");
  // Three pages cover the 120 items, so no fourth request may follow.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2].queryValue("page"), "3");
  EXPECT_EQ(asked[2].queryValue("currencyCode"), "USD");
}

// Servers whose pages do not add up: the history still ends, after as few requests as the
// answers allow, with the items of the pages that were the ones asked for.
TEST_F(CurrencyAccessTest, ServerRateHistoryEndsWhateverThePagesClaim) {
  // One server whose paging claims contradict its answers, with the number of requests and items
  // that the client must end up with.
  struct Case {
    const char* what;
    int answeredPage;    // 0: the page asked for
    int pageSize;        // what the answer claims
    int pagesWithItems;  // pages that bring 50 items each; the later ones bring none
    int totalCount;
    std::size_t requests;
    std::size_t items;
  };
  // First case: page 2 is answered as page 1, so its items are dropped and reading stops with 50.
  // Second: a page size of 10 suggests twelve pages, but the items received reach 150 after three,
  // past the total of 120. Third: the total promises 500, but page 2 is empty, so reading stops
  // after two requests.
  const Case cases[] = {
      {"always page 1 of 2", 1, 50, 1000, 100, 2, 50},
      {"a page size smaller than the items", 0, 10, 1000, 120, 3, 150},
      {"an empty page before the count", 0, 50, 1, 500, 2, 50},
  };
  for (const Case& c : cases) {
    // The case is captured by value because the route stays registered after this round of the
    // loop.
    server.on("GET", "/api/v1/businesses/b-cloud/exchange-rates", [c](const RecordedRequest& r) {
      const int page = std::stoi(r.queryValue("page").value_or("0"));
      Json items = Json::array();
      for (int i = 0; page <= c.pagesWithItems && i < 50; ++i) {
        items.push_back(Json{{"id", "r"},
                             {"currencyCode", "USD"},
                             {"baseCurrencyCode", "AFN"},
                             {"rate", "70"},
                             {"effectiveDate", "2024-01-01"},
                             {"source", nullptr}});
      }
      return Reply::json(Json{{"items", items},
                              {"page", c.answeredPage == 0 ? page : c.answeredPage},
                              {"pageSize", c.pageSize},
                              {"totalCount", c.totalCount}});
    });
    // The server goes on recording across the cases, so each one counts only the requests added
    // since this point.
    const std::size_t before = server.requests("GET", "/api/v1/businesses/b-cloud/exchange-rates").size();
    std::vector<ExchangeRateInfo> rates = runToCompletion(access.rates(cloud, "USD"));
    const std::size_t asked =
        server.requests("GET", "/api/v1/businesses/b-cloud/exchange-rates").size() - before;
    EXPECT_EQ(asked, c.requests) << c.what;
    EXPECT_EQ(rates.size(), c.items) << c.what;
  }
}

TEST_F(CurrencyAccessTest, ServerSwitchesOfOneBusinessGoOutOneAtATimeInOrder) {
  // The handler may run on several threads at once, so the counters are atomic and the list of
  // calls has its own mutex.
  std::atomic<int> inFlight{0};
  std::atomic<int> mostAtOnce{0};
  std::mutex orderMutex;
  std::vector<std::string> order;
  server.on("PUT", "/api/v1/businesses/b-cloud/currencies/:code/active",
            [&](const RecordedRequest& r) {
              // Raises mostAtOnce to the number of requests now open. If another thread changes it
              // in between, the exchange fails, loads the new value into seen, and the loop
              // compares again.
              const int now = ++inFlight;
              int seen = mostAtOnce.load();
              while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
              }
              {
                std::lock_guard lock(orderMutex);
                order.push_back(r.params.at("code") + "=" + r.json()["isActive"].dump());
              }
              // Holds the request open for a while, so that a second switch sent too early would
              // overlap with it and be counted.
              std::this_thread::sleep_for(60ms);
              --inFlight;
              return Reply::json(Json::array());
            });
  // USD is switched off and later on again. If the two requests changed places, the server would
  // be left with the wrong final state.
  std::vector<QCoro::Task<void>> switches;
  switches.push_back(access.setActive(cloud, "USD", false));
  switches.push_back(access.setActive(cloud, "EUR", false));
  switches.push_back(access.setActive(cloud, "USD", true));
  for (auto& task : switches) runToCompletion(std::move(task));

  // Never more than one request was open, so each switch waited for the answer to the one before
  // it, even across different currencies.
  EXPECT_EQ(mostAtOnce.load(), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"USD=false", "EUR=false", "USD=true"}));
}

}  // namespace
