// The order of a cash or bank account's statement kept with the connection, over a real book file:
// the kept keys are those a connection that keeps nothing reads, whatever was written since, and
// they are read again only when the book changed.
#include "engine_fixture.h"

#include "ledger/local/account_statement_order.h"
#include "platform/sql.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quenvar::testing {
namespace {

using Keys = std::vector<std::pair<std::int64_t, std::int64_t>>;  // rowid, balance after

Keys keysOf(const StatementKeys& keys) {
  Keys out;
  for (const StatementKey& key : keys) out.emplace_back(key.seq, key.balance);
  return out;
}

class AccountStatementOrderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    business_ = newBusiness();
    income_ = categoryId(business_, "Other income");
    rent_ = categoryId(business_, "Rent");
    boxCash_ = cashBoxId(business_);
    box_ = accountOf(boxCash_);
  }

  std::string accountOf(const std::string& cashAccountId) {
    return sql()
        .selectSingle("SELECT ledger_account_id FROM ledger_cash_accounts WHERE id = ?",
                      {cashAccountId})
        .text("ledger_account_id");
  }
  std::int64_t rowidOf(const std::string& transactionId) {
    return sql()
        .selectSingle("SELECT rowid AS seq FROM ledger_transactions WHERE id = ?", {transactionId})
        .integer("seq");
  }

  // Money into (income) or out of (expense, a negative amount) the cash account on `date`.
  std::string post(const std::string& amount, std::chrono::year_month_day date,
                   const std::string& cashAccountId) {
    const bool out = amount.front() == '-';
    MoneyInput in = money(out ? amount.substr(1).c_str() : amount.c_str());
    in.date = date;
    in.cashAccountId = cashAccountId;
    in.categoryId = out ? rent_ : income_;
    return out ? engine().recordExpense(sql(), business_, in)
               : engine().recordIncome(sql(), business_, in);
  }
  std::string post(const std::string& amount, std::chrono::year_month_day date) {
    return post(amount, date, boxCash_);
  }

  std::shared_ptr<const StatementKeys> order(const std::string& account) {
    return accountStatementOrder(sql(), business_, account);
  }
  // The keys as a connection that keeps nothing yet reads them.
  Keys fresh(const std::string& account) {
    Sql other(sql().path());
    return keysOf(*accountStatementOrder(other, business_, account));
  }

  std::string business_, income_, rent_, boxCash_, box_;
};

// Newest transaction first (same date: created later first, then the higher rowid), each with the
// running balance after it in minor units (ten-thousandths).
TEST_F(AccountStatementOrderTest, KeysRunNewestFirstWithTheBalanceAfterEachTransaction) {
  EXPECT_TRUE(order(box_)->empty());
  const std::string first = post("100", ymd(2024, 3, 1));
  const std::string rent = post("-30", ymd(2024, 3, 2));
  clock_.advance(std::chrono::minutes(1));
  const std::string later = post("5", ymd(2024, 3, 2));
  const std::string sameTime = post("2", ymd(2024, 3, 2));
  const std::string backdated = post("7", ymd(2024, 2, 1));

  const Keys expected{{rowidOf(sameTime), 840000}, {rowidOf(later), 820000},
                      {rowidOf(rent), 770000},     {rowidOf(first), 1070000},
                      {rowidOf(backdated), 70000}};
  EXPECT_EQ(keysOf(*order(box_)), expected);
  EXPECT_EQ(fresh(box_), expected);
}

// Nothing written: the same keys, not read again; reading other accounts in between keeps them.
TEST_F(AccountStatementOrderTest, AnUnchangedBookGivesTheKeptKeys) {
  post("100", ymd(2024, 3, 1));
  const std::string bank = accountOf(addCashAccount(business_, "AFN", "Bank"));
  const auto kept = order(box_);
  EXPECT_EQ(order(bank)->size(), 0u);
  EXPECT_EQ(order(box_), kept);
  EXPECT_EQ(order(box_), kept);
}

// Postings of this connection are put into the kept keys at their places (newest, oldest, between
// others, beside others of the same day, in another account): each time the keys are those read
// afresh.
TEST_F(AccountStatementOrderTest, PostingsOfThisConnectionAreTakenIntoTheKeptKeys) {
  const std::string otherBox = addCashAccount(business_, "AFN");
  post("100", ymd(2024, 3, 1));
  post("-40", ymd(2024, 3, 5));
  post("25", ymd(2024, 3, 9));
  const struct {
    const char* what;
    const char* amount;
    std::chrono::year_month_day date;
    bool otherAccount;
  } postings[] = {
      {"newest", "10", ymd(2024, 4, 1), false},
      {"oldest", "-3", ymd(2024, 1, 1), false},
      {"between two days", "60", ymd(2024, 3, 3), false},
      {"on a day that has one", "-9", ymd(2024, 3, 5), false},
      {"in another account", "11", ymd(2024, 3, 4), true},
      {"on the oldest day", "4", ymd(2024, 1, 1), false},
  };
  auto before = order(box_);
  for (const auto& posting : postings) {
    SCOPED_TRACE(posting.what);
    post(posting.amount, posting.date, posting.otherAccount ? otherBox : boxCash_);
    clock_.advance(std::chrono::seconds(1));
    const auto now = order(box_);
    EXPECT_EQ(keysOf(*now), fresh(box_));
    EXPECT_EQ(now->size(), before->size() + (posting.otherAccount ? 0 : 1));
    before = now;
  }
}

// A transaction changed in place, reversed, or written by another connection: the keys are read
// again and follow the book.
TEST_F(AccountStatementOrderTest, AnyOtherChangeGivesTheKeysOfTheBookAsItIsNow) {
  const std::string a = post("100", ymd(2024, 3, 1));
  const std::string b = post("-30", ymd(2024, 3, 2));
  post("20", ymd(2024, 3, 3));
  order(box_);

  sql().execute("UPDATE ledger_transactions SET date = '2024-04-01' WHERE id = ?", {a});
  EXPECT_EQ(order(box_)->front().seq, rowidOf(a));
  EXPECT_EQ(keysOf(*order(box_)), fresh(box_));

  engine().reverse(sql(), business_, b, std::nullopt);  // dated today, the newest
  EXPECT_EQ(keysOf(*order(box_)), fresh(box_));

  {
    Sql other(sql().path());
    other.execute("UPDATE ledger_transactions SET date = '2025-01-01' WHERE id = ?", {b});
  }
  EXPECT_EQ(order(box_)->front().seq, rowidOf(b));
  EXPECT_EQ(keysOf(*order(box_)), fresh(box_));
}

// Keys read inside a transaction may be rolled back with it: they are not kept, and once it
// rolled back the keys are those of the book without its writes.
TEST_F(AccountStatementOrderTest, KeysReadInsideATransactionAreNotKept) {
  post("100", ymd(2024, 3, 1));
  const Keys before = keysOf(*order(box_));
  {
    TransactionGuard guard(sql());
    post("50", ymd(2024, 3, 2));
    const auto inside = order(box_);
    EXPECT_EQ(inside->size(), 2u);
    EXPECT_NE(order(box_), inside);
  }
  EXPECT_EQ(keysOf(*order(box_)), before);
}

// The keys of the four accounts read last are kept; a fifth puts out the one read longest ago.
TEST_F(AccountStatementOrderTest, TheFourAccountsReadLastAreKept) {
  std::vector<std::string> accounts{box_};
  for (int i = 0; i < 4; ++i) accounts.push_back(accountOf(addCashAccount(business_, "AFN")));
  std::vector<std::shared_ptr<const StatementKeys>> read;
  for (const std::string& account : accounts) read.push_back(order(account));

  EXPECT_EQ(order(accounts[4]), read[4]);
  EXPECT_EQ(order(accounts[1]), read[1]);  // now read last
  EXPECT_NE(order(accounts[0]), read[0]);  // put out by the fifth, read again
  // Reading the first again put out the one read longest ago since: the second.
  EXPECT_NE(order(accounts[2]), read[2]);
}

}  // namespace
}  // namespace quenvar::testing
