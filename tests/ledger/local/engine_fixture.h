// A posting engine over a real database file in a temporary folder, with the helpers the engine
// tests share: businesses, parties and cash accounts written straight into the tables, the rows a
// posting wrote, and an engine subclass that opens the core to the tests.
#pragma once

#include "database/app_database.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/clock.h"
#include "support/test_values.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::testing {

// The engine with its core and lookups opened to the tests.
class TestEngine : public LocalPostingEngine {
 public:
  using LocalPostingEngine::amount;
  using LocalPostingEngine::Built;
  using LocalPostingEngine::business;
  using LocalPostingEngine::cashAccount;
  using LocalPostingEngine::category;
  using LocalPostingEngine::checkRange;
  using LocalPostingEngine::clean;
  using LocalPostingEngine::createChildAccount;
  using LocalPostingEngine::currency;
  using LocalPostingEngine::LocalPostingEngine;
  using LocalPostingEngine::party;
  using LocalPostingEngine::persist;
  using LocalPostingEngine::post;
  using LocalPostingEngine::required;
  using LocalPostingEngine::resolveRate;
  using LocalPostingEngine::sameCurrency;
  using LocalPostingEngine::systemAccount;
};

std::chrono::year_month_day ymd(int year, unsigned month, unsigned day);

// Runs `action` and returns the refusal it raised; fails the test when it raises none.
LocalLedgerException refusalOf(const std::function<void()>& action);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;

  Sql& sql() { return *sql_; }
  TestEngine& engine() { return *engine_; }
  const DatabaseTables& tables() const { return tables_; }

  // A device-mode business made by the engine (chart, categories, cash box).
  std::string newBusiness(const std::string& base = "AFN", int startMonth = 1,
                          const std::optional<std::string>& language = std::nullopt);
  void setMode(const std::string& businessId, const std::string& mode);

  // A party written straight into its table (party writes belong to another group of the
  // engine); the id is returned.
  std::string addParty(const std::string& businessId, LocalPartyKind kind,
                       const std::string& currency, bool archived = false);
  // A cash or bank account with its own ledger account below 1100 or 1200.
  std::string addCashAccount(const std::string& businessId, const std::string& currency,
                             const std::string& kind = "Cash", bool active = true);
  // The seeded cash box and the seeded categories by English name.
  std::string cashBoxId(const std::string& businessId);
  std::string categoryId(const std::string& businessId, const std::string& name);

  LedgerTransaction transaction(const std::string& id);
  std::vector<LedgerLine> linesOf(const std::string& transactionId);
  std::string codeOf(const std::string& accountId);
  std::int64_t count(const std::string& table);

  // A sale, purchase, income or expense request of `amount` on 2024-05-10 with a fresh request id.
  MoneyInput money(const char* amount);

  QTemporaryDir dir_;
  std::unique_ptr<Sql> sql_;
  int owner_ = 0;
  DatabaseTables tables_{&owner_};
  FakeClock clock_{std::chrono::sys_days{std::chrono::year{2024} / 5 / 10} + std::chrono::hours{9}};
  std::unique_ptr<TestEngine> engine_;
  int requests_ = 0;
};

}  // namespace quenvar::testing
