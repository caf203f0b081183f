// The fixture of the tests of the account providers: a container over a real database file, the
// in-memory secure storage, a fake clock, a device ledger that only creates businesses, and the
// loopback server with the fake accounts of support/fake_accounts_server.h.
#pragma once

#include "accounts/account_providers.h"
#include "services/providers_fixture.h"

#include "core/api_exception.h"
#include "core/secure_store.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "support/api_failure.h"
#include "support/fake_accounts_server.h"
#include "support/in_memory_secure_storage.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::account_providers_test {

using Json = nlohmann::ordered_json;
using testing::apiFailure;
using testing::FakeAccountsServer;
using testing::RecordedRequest;
using testing::Reply;
using testing::TestServer;

inline constexpr const char* kPassword = "Secret-Pass-1";

// Stands in for the posting engine's business creation: the ledger row and the name check.
class BusinessMaker : public DeviceLedger {
 public:
  explicit BusinessMaker(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}
  QCoro::Task<std::string> createBusiness(std::string baseCurrencyCode, int,
                                          std::optional<std::string>, std::string name) override {
    if (name.find_first_not_of(' ') == std::string::npos) {
      throw DeviceLedgerRefusal("validation_failed", "Enter the business name.", "name");
    }
    const std::string id = "local-" + std::to_string(++made);
    AppDatabase* db = db_.get();
    auto writing = db->run([db, id, name, baseCurrencyCode](Sql& sql) {
      db->ledgerBusinesses().insert(
          sql, LedgerBusinessesCompanion::insert(id, name, baseCurrencyCode, DateTime()));
    });
    co_await std::move(writing);
    co_return id;
  }
  QCoro::Task<void> setRate(std::string, std::string, std::chrono::year_month_day,
                            Decimal) override {
    co_return;
  }
  int made = 0;

 private:
  std::shared_ptr<AppDatabase> db_;
};

inline std::vector<std::string> idsOf(const std::vector<BusinessSummary>& businesses) {
  std::vector<std::string> ids;
  for (const auto& business : businesses) ids.push_back(business.id);
  return ids;
}

class AccountProvidersTest : public testing::ProvidersFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProvidersFixture::SetUp());
    clock_ = std::make_shared<FakeClock>(DateTime::utcFromParts(2025, 3, 1, 12).timePoint());
    ledger_ = std::make_shared<BusinessMaker>(db_);
    accounts_.addAccount({"user-1", "tester", "Test User", std::nullopt, "en", false}, kPassword,
                         {"Cloud Shop"});
  }

  StateContainer& make(AppSettings initial) {
    return makeContainer(
        std::move(initial), AppConfig{std::string("https://default.invalid")},
        {clockProvider.overrideWithValue(clock_), deviceLedgerProvider.overrideWithValue(ledger_)});
  }
  StateContainer& makeOnServer(AppSettings initial = AppSettings()) {
    return make(initial.withServerUrl(server_.url()));
  }
  std::optional<Session> session() {
    return runToCompletion(container_->read(sessionProvider.future()));
  }
  std::shared_ptr<SessionController> controller() {
    return container_->read(sessionProvider.notifier());
  }
  BusinessList list() { return runToCompletion(container_->read(businessListProvider.future())); }
  // A stored session issued by `serverUrl`.
  void storeSession(const std::string& serverUrl) {
    Session stored = Session::fromAuthResponse(
        FakeAccountsServer::authAnswer({"user-1", "tester", "Test User", {}, "en", false},
                                       "access-1", "refresh-1"),
        serverUrl);
    storage_->values[AuthRepository::kSessionKey] = stored.toJsonText();
    server_.enableBearerTokens("access-1", "refresh-1");
  }

  std::shared_ptr<FakeClock> clock_;
  std::shared_ptr<BusinessMaker> ledger_;
  TestServer server_;
  FakeAccountsServer accounts_{server_};
};

}  // namespace quenvar::account_providers_test
