// The account sums kept with the connection: after every kind of change to the lines they equal
// the sums taken afresh, and after appended lines they are brought up to date without a new pass.
#include "engine_fixture.h"

#include "ledger/local/account_totals.h"

#include <algorithm>

namespace quenvar::testing {
namespace {

// Compares two ways of getting an account's debit and credit sums: accountTotals, which may answer
// from sums held with the connection, and summedAccountTotals, which works them out afresh. SetUp
// posts a credit sale and a cash income to a new business, and the tests then write further lines
// by posting, raw SQL, rollback or a second connection. Reading through expectCurrent also primes
// the kept sums, so a read must come before a change for that change to meet sums already held.
class AccountTotalsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    business_ = newBusiness("AFN");
    customer_ = addParty(business_, LocalPartyKind::customer, "AFN");
    // The account list is fixed here, before the first posting, and is what expectCurrent compares
    // from then on.
    sql().forEach("SELECT id FROM ledger_accounts WHERE business_id = ? ORDER BY code",
                  {business_}, [&](const SqlRow& row) { accounts_.push_back(row.text("id")); });
    sale("100");
    income("40");
  }

  // Names a customer but no cash account, so the amount leaves cashBalance as it was.
  std::string sale(const char* amount) {
    MoneyInput input = money(amount);
    input.customerId = customer_;
    input.categoryId = categoryId(business_, "Sales");
    return engine().recordSale(sql(), business_, input);
  }
  std::string income(const char* amount) {
    MoneyInput input = money(amount);
    input.cashAccountId = cashBoxId(business_);
    input.categoryId = categoryId(business_, "Services");
    return engine().recordIncome(sql(), business_, input);
  }

  // The kept sums and the sums taken afresh, for every account of the business.
  void expectCurrent(const std::string& after) {
    SCOPED_TRACE(after);
    const auto kept = accountTotals(sql(), business_, accounts_);
    EXPECT_EQ(kept, summedAccountTotals(sql(), business_, accounts_));
  }
  std::int64_t cashBalance() {
    const std::string account =
        sql()
            .selectSingle("SELECT ledger_account_id FROM ledger_cash_accounts WHERE id = ?",
                          {cashBoxId(business_)})
            .text("ledger_account_id");
    const AccountTotals sums = accountTotals(sql(), business_, {account}).at(account);
    // Debits raise a cash account, so money received gives a positive result, in ten-thousandths:
    // 40 reads as 400000.
    return sums.debitMinor - sums.creditMinor;
  }
  std::int64_t firstLineRowid(const std::string& transactionId) {
    return sql()
        .selectSingle("SELECT MIN(rowid) AS r FROM ledger_lines WHERE transaction_id = ?",
                      {transactionId})
        .integer("r");
  }

  std::string business_;
  std::string customer_;
  std::vector<std::string> accounts_;
};

TEST_F(AccountTotalsTest, AppendedLinesAreAddedWithoutSummingTheAccountsAgain) {
  ASSERT_TRUE(Sql::tracksRowChanges()) << "the SQLite library reports no row changes";
  expectCurrent("first read");
  std::vector<std::string> statements;
  sql().setStatementHook([&](std::string_view text) { statements.emplace_back(text); });
  sale("7");
  income("3.5");
  // Drops what the two postings ran, so that the count below covers expectCurrent alone.
  statements.clear();
  expectCurrent("two postings");
  // The fresh sums run one such statement per account. If accountTotals had summed the accounts
  // again as well, the count would be above accounts_.size().
  const auto fullSums = std::count_if(statements.begin(), statements.end(), [](const auto& s) {
    return s.find("account_id = ?2") != std::string::npos;
  });
  // Only the comparison's own fresh sums read the accounts' whole ranges.
  EXPECT_EQ(fullSums, static_cast<long>(accounts_.size()));
  // The hook writes to a local vector by reference, so it is taken off before that vector goes
  // away.
  sql().setStatementHook({});
  // 40 from SetUp and 3.5 from here: 400000 + 35000. The sales add nothing.
  EXPECT_EQ(cashBalance(), 435000);
}

TEST_F(AccountTotalsTest, ChangedRemovedOrReplacedLinesMakeTheSumsStartOver) {
  const std::string later = sale("25");
  const std::string cash = income("12");
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  // The changes run in order on one book, each on top of the last. Those that look up a line of
  // `cash` must come before every line is deleted.
  const std::vector<Change> changes = {
      {"an amount updated",
       [&] {
         sql().execute(
             "UPDATE ledger_lines SET debit_minor = debit_minor + 10000, "
             "foreign_debit_minor = foreign_debit_minor + 10000 WHERE rowid = ?",
             {firstLineRowid(cash)});
       }},
      {"a transaction's lines deleted", [&] {
         sql().execute("DELETE FROM ledger_lines WHERE transaction_id = ?", {later});
       }},
      {"a line replaced through a conflict",
       [&] {
         sql().execute("CREATE TEMP TABLE copied AS SELECT * FROM ledger_lines WHERE rowid = ?",
                       {firstLineRowid(cash)});
         sql().execute(
             "UPDATE copied SET debit_minor = debit_minor + 500, "
             "foreign_debit_minor = foreign_debit_minor + 500");
         // SELECT * does not carry the rowid, so the replacement gets a new one while the old line
         // vanishes. SQLite's update hook is not called for a row removed by such a conflict, so
         // this can pass for a plain append.
         sql().execute("INSERT OR REPLACE INTO ledger_lines SELECT * FROM copied");
         sql().execute("DROP TABLE copied");
       }},
      {"an insert rolled back",
       [&] {
         try {
           sql().transaction([&] {
             income("1000");
             throw std::runtime_error("undo");
           });
         } catch (const std::runtime_error&) {
         }
       }},
      {"a savepoint rolled back inside a committed transaction",
       [&] {
         sql().transaction([&] {
           income("2");
           try {
             // The inner call undoes only the 3000; the 2 posted before it is committed with the
             // outer transaction.
             sql().transaction([&] {
               income("3000");
               throw std::runtime_error("undo");
             });
           } catch (const std::runtime_error&) {
           }
         });
       }},
      {"a line changed by another connection",
       [&] {
         // Hooks set on this test's connection do not see rows written through another one.
         Sql other(sql().path());
         other.execute(
             "UPDATE ledger_lines SET credit_minor = credit_minor + 700, "
             "foreign_credit_minor = foreign_credit_minor + 700 WHERE rowid = ?",
             {firstLineRowid(cash)});
       }},
      {"every line deleted", [&] { sql().execute("DELETE FROM ledger_lines"); }},
      {"lines posted after that", [&] { income("9"); }},
  };
  for (const Change& change : changes) {
    // Makes sure the sums are held and right before the change, so a mismatch afterwards belongs
    // to that change.
    expectCurrent(std::string("before: ") + change.name);
    change.apply();
    expectCurrent(change.name);
  }
  // Only the last posting of 9 is left after the deletion: 9 * 10000.
  EXPECT_EQ(cashBalance(), 90000);
}

TEST_F(AccountTotalsTest, InsideATransactionTheLinesAreSummedAndNothingIsKept) {
  expectCurrent("before");
  const std::int64_t before = cashBalance();
  try {
    sql().transaction([&] {
      income("50");
      // The transaction's own lines count while it runs...
      EXPECT_EQ(cashBalance(), before + 500000);
      // cashBalance has just read the uncommitted lines. Had that result been kept, the balance
      // after the rollback would be 500000 too high.
      throw std::runtime_error("undo");
    });
  } catch (const std::runtime_error&) {
  }
  // ...and leave nothing behind once it is rolled back.
  EXPECT_EQ(cashBalance(), before);
  expectCurrent("after the rollback");
}

}  // namespace
}  // namespace quenvar::testing
