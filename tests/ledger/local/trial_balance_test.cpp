// The trial balance of a device-mode business.
#include "engine_fixture.h"

namespace quenvar::testing {
namespace {

// Posts a few transactions for two businesses and compares the engine's trial balance with rows
// written out by hand: code, name, debit total and credit total in minor units, 10,000 to the
// unit. The reverse() helper builds its draft from the stored lines of an earlier transaction, so
// a sale and its reversal meet on the same accounts. The checks build on one another, as each
// expected list includes all postings before it.
class TrialBalanceTest : public EngineTest {
 protected:
  // Posts the lines of a transaction again with their sides swapped, as a reversal does.
  std::string reverse(const std::string& businessId, const std::string& id) {
    return engine().post(sql(), businessId, std::nullopt, "Reversal",
                         [&](Sql&, const LedgerBusiness&) -> TestEngine::Built {
                           LedgerTransaction original = transaction(id);
                           JournalDraft draft;
                           draft.type = "Reversal";
                           draft.date = original.date;
                           draft.currencyCode = original.currencyCode;
                           draft.rate = Decimal::parse(original.exchangeRate);
                           // The amount keeps its sign; only the sides of the lines change.
                           draft.amountMinor = original.amountMinor;
                           draft.reversalOfId = id;
                           for (const LedgerLine& line : linesOf(id)) {
                             DraftLine swapped;
                             swapped.accountId = line.accountId;
                             swapped.currencyCode = line.currencyCode;
                             swapped.rate = Decimal::parse(line.exchangeRate);
                             // A sale of 100 debits 1300 and credits 4101 with 1000000, so its
                             // reversal credits 1300 and debits 4101 with the same. The foreign
                             // amounts swap too, under the line's own currency and rate, so both
                             // sets cancel out.
                             swapped.debitMinor = line.creditMinor;
                             swapped.creditMinor = line.debitMinor;
                             swapped.foreignDebitMinor = line.foreignCreditMinor;
                             swapped.foreignCreditMinor = line.foreignDebitMinor;
                             draft.lines.push_back(swapped);
                           }
                           return {std::move(draft), {}};
                         });
  }
};

TEST_F(TrialBalanceTest, SumsEveryLineOfTheBusinessPerAccountInCodeOrder) {
  std::string business = newBusiness("AFN");
  // Accounts without lines give no row, so a new business has an empty trial balance.
  EXPECT_TRUE(engine().trialBalance(sql(), business).empty());

  std::string customer = addParty(business, LocalPartyKind::customer, "AFN");
  MoneyInput sale = money("100");
  sale.customerId = customer;
  sale.categoryId = categoryId(business, "Sales");
  std::string id = engine().recordSale(sql(), business, sale);
  reverse(business, id);
  // The sides are summed apart and not netted: the reversed sale leaves 1000000 on both, and an
  // account with a zero balance keeps its row.
  EXPECT_EQ(engine().trialBalance(sql(), business),
            (std::vector<TrialBalanceRow>{{"1300", "Accounts receivable", 1000000, 1000000},
                                          {"4101", "Sales", 1000000, 1000000}}));

  MoneyInput income = money("2.5");
  income.cashAccountId = cashBoxId(business);
  income.categoryId = categoryId(business, "Services");
  engine().recordIncome(sql(), business, income);

  // Another business's lines stay out.
  std::string other = newBusiness("AFN");
  MoneyInput theirs = money("7");
  theirs.customerId = addParty(other, LocalPartyKind::customer, "AFN");
  theirs.categoryId = categoryId(other, "Sales");
  engine().recordSale(sql(), other, theirs);

  // Cash was posted last but comes first, since rows follow the code.
  EXPECT_EQ(engine().trialBalance(sql(), business),
            (std::vector<TrialBalanceRow>{{"1101", "Cash (AFN)", 25000, 0},
                                          {"1300", "Accounts receivable", 1000000, 1000000},
                                          {"4101", "Sales", 1000000, 1000000},
                                          {"4102", "Services", 0, 25000}}));
  EXPECT_EQ(engine().trialBalance(sql(), other).size(), 2u);

  // A line counts on the account it names, and accounts of the same code and name make one row
  // (here a line of this business on the other business's Sales account, a fault of the data).
  const std::string othersSales =
      sql()
          .selectSingle("SELECT id FROM ledger_accounts WHERE business_id = ? AND code = '4101'",
                        {other})
          .text("id");
  sql().execute(
      "UPDATE ledger_lines SET account_id = ? WHERE transaction_id = ? AND "
      "line_number = 2",
      {othersSales, id});
  auto rows = engine().trialBalance(sql(), business);
  // Grouping by account id would give five rows. Here the reversal's debit on this business's own
  // Sales and the moved credit on the other's fall into one row. The size is asserted first so
  // that rows[2] exists.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2], (TrialBalanceRow{"4101", "Sales", 1000000, 1000000}));
}

}  // namespace
}  // namespace quenvar::testing
