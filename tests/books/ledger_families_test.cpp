// The cached ledger reads and invalidateLedger against a real server on loopback: equal keys share
// one request, a write refreshes every ledger family of every business but the other businesses'
// cash accounts and the categories, failures stay until invalidated, and a new server address
// fetches everything again.
#include "books/ledger_families.h"

#include "core/api_exception.h"
#include "core/app_config.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "services/shared_providers.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace quenvar::ledger_families_test {

using testing::Reply;
using testing::TestServer;
using Json = nlohmann::ordered_json;

Json partyJson(const std::string& id, const std::string& name) {
  return {{"id", id},
          {"kind", "Customer"},
          {"code", "C-" + id},
          {"name", name},
          {"currencyCode", "AFN"},
          {"balance", "10"},
          {"baseBalance", "10"},
          {"rowVersion", "1"}};
}

class LedgerFamiliesTest : public ::testing::Test {
 protected:
  LedgerFamiliesTest()
      : db_(std::make_shared<AppDatabase>(dir_.filePath("quenvar.sqlite").toStdString())) {
    server_.reply("GET", "/api/v1/businesses/:id/customers",
                  Reply::json({{"items", Json::array({partyJson("p1", "Karim")})},
                               {"page", 1},
                               {"pageSize", 200},
                               {"totalCount", 1}}));
    server_.reply("GET", "/api/v1/businesses/:id/customers/:party",
                  Reply::json(partyJson("p1", "Karim")));
    server_.reply("GET", "/api/v1/businesses/:id/cash-accounts", Reply::json(Json::array()));
    server_.reply("GET", "/api/v1/businesses/:id/categories", Reply::json(Json::array()));
    container_ = std::make_unique<StateContainer>(std::vector<Override>{
        databaseProvider.overrideWithValue(db_),
        configProvider.overrideWithValue(AppConfig{server_.url()}),
    });
  }
  ~LedgerFamiliesTest() override {
    container_.reset();
    db_->close();
  }

  template <typename W>
  auto load(const W& member) {
    return runToCompletion(container_->read(member.future()));
  }
  std::size_t gets(const std::string& path) {
    return server_.count("GET", "/api/v1/businesses/" + path);
  }

  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  TestServer server_;
  std::unique_ptr<StateContainer> container_;
};

TEST_F(LedgerFamiliesTest, EqualKeysShareOneFetchAndAWriteRefreshesWhatItShould) {
  const PartyListKey listA{.businessId = "a", .kind = PartyKind::customer};
  const PartyListKey listB{.businessId = "b", .kind = PartyKind::customer};
  EXPECT_EQ(load(partyListProvider(listA)).front().name, "Karim");
  EXPECT_EQ(load(partyListProvider(PartyListKey{listA})).size(), 1u);
  EXPECT_EQ(gets("a/customers"), 1u);
  // The list asks for page 1 of 200 and sends no blank search.
  const auto requests = server_.requests();
  const auto& request = requests.back();
  EXPECT_EQ(request.queryValue("page"), "1");
  EXPECT_EQ(request.queryValue("pageSize"), "200");
  EXPECT_FALSE(request.queryValue("search").has_value());

  load(partyListProvider(listB));
  load(partyProvider({.businessId = "b", .id = "p1", .kind = PartyKind::customer}));
  load(cashAccountsProvider("a"));
  load(cashAccountsProvider("b"));
  load(categoriesProvider("a"));
  EXPECT_EQ(container_->read(transactionsRevisionProvider), 0);

  // A write in business a: its cash accounts, every party entry of both businesses; not b's cash
  // accounts, not the categories.
  invalidateLedger(*container_, "a");
  EXPECT_EQ(container_->read(transactionsRevisionProvider), 1);
  load(partyListProvider(listA));
  load(partyListProvider(listB));
  load(partyProvider({.businessId = "b", .id = "p1", .kind = PartyKind::customer}));
  load(cashAccountsProvider("a"));
  load(cashAccountsProvider("b"));
  load(categoriesProvider("a"));
  EXPECT_EQ(gets("a/customers"), 2u);
  EXPECT_EQ(gets("b/customers"), 2u);
  EXPECT_EQ(gets("b/customers/p1"), 2u);
  EXPECT_EQ(gets("a/cash-accounts"), 2u);
  EXPECT_EQ(gets("b/cash-accounts"), 1u);
  EXPECT_EQ(gets("a/categories"), 1u);
}

TEST_F(LedgerFamiliesTest, AFailureStaysUntilInvalidatedAndANewServerFetchesAgain) {
  server_.script("GET", "/api/v1/businesses/:id/categories",
                 {Reply::error(500, "boom"), Reply::json(Json::array())});
  const auto entry = categoriesProvider("a");
  EXPECT_THROW(load(entry), ApiException);
  EXPECT_TRUE(container_->read(entry).hasError());
  load(partyListProvider({.businessId = "a"}));
  EXPECT_EQ(gets("a/categories"), 1u);
  container_->read(transactionsRevisionProvider.notifier())->bump();

  container_->invalidate(entry);  // the view's Retry
  EXPECT_TRUE(load(entry).empty());
  EXPECT_EQ(gets("a/categories"), 2u);

  // A new server address gives a new ledger interface: every entry fetches again; the counter
  // keeps its value.
  container_->invalidate(apiClientProvider);
  load(partyListProvider({.businessId = "a"}));
  EXPECT_EQ(gets("a/customers"), 2u);
  EXPECT_EQ(container_->read(transactionsRevisionProvider), 1);
}

}  // namespace quenvar::ledger_families_test
