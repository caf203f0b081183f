// Sales of the four kinds, purchases, income and expenses: their lines and their refusals.
#include "engine_fixture.h"

#include <functional>

namespace quenvar::testing {
namespace {

// Posts sales, purchases, income and expenses through the engine and compares the stored lines,
// and much of the stored transaction, with written figures. The fixture makes a new business for
// each test with parties, cash accounts and categories in it; a test fills a MoneyInput, posts it,
// and reads the result back by the returned id. Requests that must be refused run through
// refusalOf, which hands back the exception so that its code, message and field can be compared.
// Amounts are whole numbers of ten-thousandths, so 50 is written 500000.
struct ExpectedLine {
  const char* code;
  // These two are in the currency of the transaction, which is dollars for the dollar parties.
  std::int64_t debit;
  std::int64_t credit;
  // The same amounts in the business's base currency, AFN: the foreign figure times the rate. 120
  // dollars at 71.5 are 1200000 above and 85800000 here; for an AFN transaction both pairs are
  // equal.
  std::int64_t baseDebit;
  std::int64_t baseCredit;
};

// Nothing may be posted in SetUp: tests expect the first number of a series, such as INV-000001,
// and the refusal test expects the ledger tables to be still empty at its end.
class OperationsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // AFN is the base currency, so the parties in USD below are the ones whose transactions need
    // an exchange rate.
    business_ = newBusiness("AFN");
    customer_ = addParty(business_, LocalPartyKind::customer, "AFN");
    supplier_ = addParty(business_, LocalPartyKind::supplier, "AFN");
    usdCustomer_ = addParty(business_, LocalPartyKind::customer, "USD");
    usdSupplier_ = addParty(business_, LocalPartyKind::supplier, "USD");
    cash_ = cashBoxId(business_);
    // Lines on this account carry the code 1201, while those on the cash box carry 1101.
    usdCash_ = addCashAccount(business_, "USD", "Bank");
    sales_ = categoryId(business_, "Sales");
    rent_ = categoryId(business_, "Rent");
  }

  // A sale to the AFN customer that is valid as it stands for goods and services. Without a kind
  // saleKind stays unset and the sale is posted as goods. Transfer and Cash still need a source of
  // the money from the caller.
  MoneyInput sale(const char* amount, const char* kind = nullptr) {
    MoneyInput input = money(amount);
    input.customerId = customer_;
    if (kind) input.saleKind = std::string(kind);
    // Transfer and Cash post no line to the sales category, so they start without one; a test that
    // gives them one does it to show that it is ignored.
    if (!kind || std::string(kind) == "Goods" || std::string(kind) == "Service") {
      input.categoryId = sales_;
    }
    return input;
  }

  // Compares line by line in the order linesOf gives them, so the expected lines must stand in
  // that order too: in these tests the debit comes first.
  void expectLines(const std::string& transactionId, const std::vector<ExpectedLine>& expected) {
    auto lines = linesOf(transactionId);
    // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // goes on with its next statement.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i + 1));
      EXPECT_EQ(codeOf(lines[i].accountId), expected[i].code);
      EXPECT_EQ(lines[i].foreignDebitMinor, expected[i].debit);
      EXPECT_EQ(lines[i].foreignCreditMinor, expected[i].credit);
      EXPECT_EQ(lines[i].debitMinor, expected[i].baseDebit);
      EXPECT_EQ(lines[i].creditMinor, expected[i].baseCredit);
    }
  }

  // Ids set by SetUp. Those starting with usd belong to rows in USD, the other parties and cash_
  // to rows in AFN; sales_ is an income category and rent_ an expense category, which the refusal
  // cases rely on.
  std::string business_, customer_, supplier_, usdCustomer_, usdSupplier_, cash_, usdCash_, sales_,
      rent_;
};

TEST_F(OperationsTest, AGoodsSaleInDollarsWithASupplierShare) {
  MoneyInput input = money("1000");
  input.customerId = usdCustomer_;
  input.supplierId = usdSupplier_;
  input.supplierShare = dec("800");
  input.categoryId = sales_;
  input.exchangeRate = dec("70");
  std::string id = engine().recordSale(sql(), business_, input);

  // The customer owes the whole 1000, the supplier is owed 800 of it, and only the remaining 200
  // is income. In base currency at 70 that is 700000000 against 560000000 + 140000000, so debits
  // and credits balance in both currencies.
  expectLines(id, {{"1300", 10'000'000, 0, 700'000'000, 0},
                   {"2100", 0, 8'000'000, 0, 560'000'000},
                   {"4101", 0, 2'000'000, 0, 140'000'000}});
  auto lines = linesOf(id);
  // The customer stands only on the receivable line and the supplier only on the payable line; the
  // income line names neither, so it adds to no party's balance.
  EXPECT_EQ(lines[0].customerId, usdCustomer_);
  EXPECT_EQ(lines[1].supplierId, usdSupplier_);
  EXPECT_EQ(lines[2].customerId, std::nullopt);
  EXPECT_EQ(lines[2].supplierId, std::nullopt);
  for (const auto& line : lines) {
    EXPECT_EQ(line.currencyCode, "USD");
    EXPECT_EQ(line.exchangeRate, "70");
  }
  LedgerTransaction tx = transaction(id);
  EXPECT_EQ(tx.number, "INV-000001");
  EXPECT_EQ(tx.currencyCode, "USD");
  EXPECT_EQ(tx.exchangeRate, "70");
  EXPECT_EQ(tx.amountMinor, 10'000'000);
  EXPECT_EQ(tx.customerId, usdCustomer_);
  EXPECT_EQ(tx.supplierId, usdSupplier_);
  EXPECT_EQ(tx.categoryId, sales_);
  EXPECT_EQ(tx.cashAccountId, std::nullopt);
  // The request named no kind; the engine stored the default.
  EXPECT_EQ(tx.saleKind, "Goods");
}

TEST_F(OperationsTest, SalesOfEveryKind) {
  // A share equal to the amount leaves no income line.
  MoneyInput whole = sale("50");
  whole.supplierId = supplier_;
  whole.supplierShare = dec("50");
  expectLines(engine().recordSale(sql(), business_, whole),
              {{"1300", 500000, 0, 500000, 0}, {"2100", 0, 500000, 0, 500000}});

  // A goods sale with a supplier but no share records the supplier.
  MoneyInput noShare = sale("10");
  noShare.supplierId = supplier_;
  std::string id = engine().recordSale(sql(), business_, noShare);
  EXPECT_EQ(transaction(id).supplierId, supplier_);
  // With no share there is no 2100 line and the whole amount is income: the supplier is kept on
  // the transaction but is owed nothing.
  expectLines(id, {{"1300", 100000, 0, 100000, 0}, {"4101", 0, 100000, 0, 100000}});

  // A service with a supplier and a share of zero records no supplier.
  MoneyInput service = sale("20", "Service");
  service.supplierId = supplier_;
  // Zero is the only share tried here that a service accepts; a share of 10 on a service is
  // refused in the test of refusals.
  service.supplierShare = dec("0");
  service.cashAccountId = cash_;  // ignored
  id = engine().recordSale(sql(), business_, service);
  EXPECT_EQ(transaction(id).supplierId, std::nullopt);
  EXPECT_EQ(transaction(id).cashAccountId, std::nullopt);
  EXPECT_EQ(transaction(id).saleKind, "Service");

  // A transfer paid out of cash with a fee; a given supplier is ignored.
  MoneyInput transfer = sale("100", "Transfer");
  transfer.cashAccountId = cash_;
  transfer.supplierId = supplier_;
  transfer.categoryId = sales_;  // ignored
  transfer.fee = dec("2.5");
  id = engine().recordSale(sql(), business_, transfer);
  // The customer owes the full 100, the cash box gives out 100 less the fee, and the fee is the
  // income: 975000 + 25000 = 1000000. With both a cash account and a supplier given, the cash
  // account is the source and no 2100 line is made.
  expectLines(id, {{"1300", 1000000, 0, 1000000, 0},
                   {"1101", 0, 975000, 0, 975000},
                   {"4910", 0, 25000, 0, 25000}});
  EXPECT_EQ(transaction(id).cashAccountId, cash_);
  EXPECT_EQ(transaction(id).supplierId, std::nullopt);
  EXPECT_EQ(transaction(id).categoryId, std::nullopt);

  // A transfer paid out by a supplier (a transfer agent), without a fee.
  MoneyInput agent = sale("40", "Transfer");
  agent.supplierId = supplier_;
  id = engine().recordSale(sql(), business_, agent);
  // The supplier takes the place of the cash account and is owed the full 40; without a fee there
  // is no 4910 line.
  expectLines(id, {{"1300", 400000, 0, 400000, 0}, {"2100", 0, 400000, 0, 400000}});
  EXPECT_EQ(linesOf(id)[1].supplierId, supplier_);
  EXPECT_EQ(transaction(id).supplierId, supplier_);

  // Cash handed to a customer.
  MoneyInput cash = sale("30", "Cash");
  cash.cashAccountId = cash_;
  cash.fee = dec("1");
  // The same split as a transfer out of cash: the customer owes 30, 29 leave the box and 1 is the
  // fee.
  expectLines(engine().recordSale(sql(), business_, cash), {{"1300", 300000, 0, 300000, 0},
                                                            {"1101", 0, 290000, 0, 290000},
                                                            {"4910", 0, 10000, 0, 10000}});
}

TEST_F(OperationsTest, PurchasesIncomeAndExpenses) {
  MoneyInput purchase = money("120");
  purchase.supplierId = usdSupplier_;
  purchase.categoryId = categoryId(business_, "Purchases");
  // The currency comes from the supplier, so a rate applies although the cash account below is in
  // AFN.
  purchase.exchangeRate = dec("71.5");
  purchase.cashAccountId = cash_;  // not used by a purchase
  std::string id = engine().recordPurchase(sql(), business_, purchase);
  expectLines(id, {{"5105", 1200000, 0, 85800000, 0}, {"2100", 0, 1200000, 0, 85800000}});
  EXPECT_EQ(linesOf(id)[1].supplierId, usdSupplier_);
  // Bills, income and expenses are numbered apart: each of the three posted in this test is number
  // 000001 of its own prefix.
  EXPECT_EQ(transaction(id).number, "BIL-000001");
  EXPECT_EQ(transaction(id).cashAccountId, std::nullopt);
  EXPECT_EQ(transaction(id).currencyCode, "USD");

  MoneyInput income = money("15");
  income.cashAccountId = usdCash_;
  income.categoryId = categoryId(business_, "Other income");
  // An AFN customer on a dollar transaction is accepted here, because income takes its currency
  // from the cash account and the party is only noted on the transaction.
  income.customerId = customer_;
  income.exchangeRate = dec("70");
  id = engine().recordIncome(sql(), business_, income);
  expectLines(id, {{"1201", 150000, 0, 10500000, 0}, {"4103", 0, 150000, 0, 10500000}});
  // No line may name the customer, or the income would change what the customer owes.
  for (const auto& line : linesOf(id)) {
    EXPECT_EQ(line.customerId, std::nullopt);
    EXPECT_EQ(line.supplierId, std::nullopt);
  }
  EXPECT_EQ(transaction(id).customerId, customer_);
  EXPECT_EQ(transaction(id).cashAccountId, usdCash_);
  EXPECT_EQ(transaction(id).type, "Income");
  EXPECT_EQ(transaction(id).number, "INC-000001");

  MoneyInput expense = money("8");
  expense.cashAccountId = cash_;
  expense.categoryId = rent_;
  expense.supplierId = supplier_;
  expense.exchangeRate = dec("99");  // the base currency ignores a typed rate
  id = engine().recordExpense(sql(), business_, expense);
  expectLines(id, {{"5101", 80000, 0, 80000, 0}, {"1101", 0, 80000, 0, 80000}});
  EXPECT_EQ(transaction(id).supplierId, supplier_);
  // If the typed 99 were used, the base amounts above would be 7920000 instead of 80000.
  EXPECT_EQ(transaction(id).exchangeRate, "1");
  EXPECT_EQ(transaction(id).number, "EXP-000001");

  // An archived party is still found.
  MoneyInput archived = sale("1");
  archived.customerId = addParty(business_, LocalPartyKind::customer, "AFN", true);
  EXPECT_NO_THROW(engine().recordSale(sql(), business_, archived));
}

// A rate holds from its date onwards: the sale dated by the helper finds the one of 1 May, while a
// sale of 30 April, a day earlier, finds none and must be refused rather than take a later rate.
TEST_F(OperationsTest, AForeignSaleWithoutARateTakesTheRecordedOne) {
  engine().setRate(sql(), business_, "USD", ymd(2024, 5, 1), dec("69.5"));
  MoneyInput input = sale("10");
  input.customerId = usdCustomer_;
  std::string id = engine().recordSale(sql(), business_, input);
  EXPECT_EQ(transaction(id).exchangeRate, "69.5");
  // 10 dollars at 69.5 are 695 AFN, so 100000 becomes 6950000.
  expectLines(id, {{"1300", 100000, 0, 6950000, 0}, {"4101", 0, 100000, 0, 6950000}});

  input = sale("10");
  input.customerId = usdCustomer_;
  input.date = ymd(2024, 4, 30);
  EXPECT_EQ(refusalOf([&] { engine().recordSale(sql(), business_, input); }).toString(),
            "LocalLedgerException(exchange_rate_required, exchangeRate): No USD exchange rate is "
            "recorded on or before 2024-04-30. Enter a rate.");
}

// Each case spoils one request and names the exact refusal. Most fields of a request are valid
// beforehand, so the refusal comes from what the case changes or leaves out.
TEST_F(OperationsTest, RefusalsNameTheirCodeMessageAndField) {
  struct Case {
    const char* what;
    // Takes the request by reference, so a case edits the copy made for it in the loop and leaves
    // the others untouched.
    std::function<std::string(MoneyInput&)> post;  // fills the request and posts it
    const char* code;
    const char* message;
    const char* field;
  };
  auto recordSale = [this](MoneyInput& input) {
    return engine().recordSale(sql(), business_, input);
  };
  const Case cases[] = {
      {"zero amount",
       [&](MoneyInput& in) {
         in.amount = dec("0");
         return recordSale(in);
       },
       "validation_failed", "The amount must be greater than zero and within the supported range.",
       "amount"},
      {"unknown kind",
       [&](MoneyInput& in) {
         in.saleKind = "Barter";
         return recordSale(in);
       },
       "validation_failed", "Choose sale, service, transfer or cash.", "saleKind"},
      {"no customer",
       [&](MoneyInput& in) {
         in.customerId.reset();
         return recordSale(in);
       },
       "validation_failed", "Select a customer of this business.", "customerId"},
      {"a supplier as customer",
       [&](MoneyInput& in) {
         // The id exists in this business but is of the wrong kind, which gives the same refusal
         // as no customer at all.
         in.customerId = supplier_;
         return recordSale(in);
       },
       "validation_failed", "Select a customer of this business.", "customerId"},
      {"an expense category",
       [&](MoneyInput& in) {
         in.categoryId = rent_;
         return recordSale(in);
       },
       "validation_failed", "Select an active income category of this business.", "categoryId"},
      {"share above the amount",
       [&](MoneyInput& in) {
         in.supplierId = supplier_;
         // One ten-thousandth over the amount, the smallest excess that can be stored; a share of
         // exactly the amount is accepted.
         in.supplierShare = dec("100.0001");
         return recordSale(in);
       },
       "validation_failed", "The supplier's share must be between zero and the amount.",
       "supplierShare"},
      {"negative share",
       [&](MoneyInput& in) {
         in.supplierId = supplier_;
         in.supplierShare = dec("-1");
         return recordSale(in);
       },
       "validation_failed", "The supplier's share must be between zero and the amount.",
       "supplierShare"},
      {"share without supplier",
       [&](MoneyInput& in) {
         in.supplierShare = dec("10");
         return recordSale(in);
       },
       "validation_failed", "Select the supplier who gets the share.", "supplierId"},
      {"service share",
       [&](MoneyInput& in) {
         in.saleKind = "Service";
         // The supplier is given, yet the refusal is the one for a missing supplier, since a
         // service does not take one into account.
         in.supplierId = supplier_;
         in.supplierShare = dec("10");
         return recordSale(in);
       },
       "validation_failed", "Select the supplier who gets the share.", "supplierId"},
      {"supplier in another currency",
       [&](MoneyInput& in) {
         in.supplierId = usdSupplier_;
         in.supplierShare = dec("10");
         return recordSale(in);
       },
       "validation_failed",
       "The supplier uses USD; it must use AFN, the same currency as the transaction.",
       "supplierId"},
      {"fee equal to the amount",
       [&](MoneyInput& in) {
         in.saleKind = "Transfer";
         in.cashAccountId = cash_;
         // The limit itself: a fee must stay below the amount, so that something is left to pay
         // out.
         in.fee = dec("100");
         return recordSale(in);
       },
       "validation_failed", "The fee must be zero or more and less than the amount.", "fee"},
      {"negative fee",
       [&](MoneyInput& in) {
         in.saleKind = "Cash";
         in.cashAccountId = cash_;
         in.fee = dec("-0.5");
         return recordSale(in);
       },
       "validation_failed", "The fee must be zero or more and less than the amount.", "fee"},
      {"transfer from nowhere",
       [&](MoneyInput& in) {
         in.saleKind = "Transfer";
         return recordSale(in);
       },
       "validation_failed",
       "Select where the money comes from: a cash or bank account, or a supplier.", "source"},
      {"cash without account",
       [&](MoneyInput& in) {
         in.saleKind = "Cash";
         in.supplierId = supplier_;  // only a transfer may come from a supplier
         return recordSale(in);
       },
       "validation_failed", "Select the cash or bank account.", "cashAccountId"},
      {"transfer from an account in another currency",
       [&](MoneyInput& in) {
         in.saleKind = "Transfer";
         in.cashAccountId = usdCash_;
         return recordSale(in);
       },
       "validation_failed",
       "The cash or bank account uses USD; it must use AFN, the same currency as the "
       "transaction.",
       "cashAccountId"},
      {"transfer through an agent in another currency",
       [&](MoneyInput& in) {
         in.saleKind = "Transfer";
         in.supplierId = usdSupplier_;
         return recordSale(in);
       },
       "validation_failed",
       "The supplier uses USD; it must use AFN, the same currency as the transaction.",
       "supplierId"},
      {"rate of zero",
       [&](MoneyInput& in) {
         // A typed rate matters only in a foreign currency, so this case needs the dollar
         // customer. No rate is recorded either, and the refusal shows that a typed zero is not
         // treated as a missing rate.
         in.customerId = usdCustomer_;
         in.exchangeRate = dec("0");
         return recordSale(in);
       },
       "validation_failed", "The exchange rate must be greater than zero.", "exchangeRate"},
      {"purchase without supplier",
       [&](MoneyInput& in) { return engine().recordPurchase(sql(), business_, in); },
       "validation_failed", "Select a supplier of this business.", "supplierId"},
      {"purchase into an income category",
       [&](MoneyInput& in) {
         // The category stays the sales one from the helper. The case before has the same category
         // and is refused for its supplier, so the supplier is checked first.
         in.supplierId = supplier_;
         return engine().recordPurchase(sql(), business_, in);
       },
       "validation_failed", "Select an active expense category of this business.", "categoryId"},
      {"expense into an income category",
       [&](MoneyInput& in) {
         in.cashAccountId = cash_;
         return engine().recordExpense(sql(), business_, in);
       },
       "validation_failed", "Select an active expense category of this business.", "categoryId"},
      {"income without cash account",
       [&](MoneyInput& in) { return engine().recordIncome(sql(), business_, in); },
       "validation_failed", "Select an active cash or bank account of this business.",
       "cashAccountId"},
      {"income naming an unknown supplier",
       [&](MoneyInput& in) {
         in.cashAccountId = cash_;
         in.supplierId = "nobody";
         return engine().recordIncome(sql(), business_, in);
       },
       "validation_failed", "Select a supplier of this business.", "supplierId"},
      {"expense naming a supplier as customer",
       [&](MoneyInput& in) {
         in.cashAccountId = cash_;
         // The cash account and category are made valid so that the wrong customer is the only
         // thing left to refuse.
         in.categoryId = rent_;
         in.customerId = supplier_;
         return engine().recordExpense(sql(), business_, in);
       },
       "validation_failed", "Select a customer of this business.", "customerId"},
  };
  for (const auto& c : cases) {
    // A fresh request for every case, so no change carries over into the next.
    MoneyInput input = sale("100");
    auto refusal = refusalOf([&] { c.post(input); });
    EXPECT_EQ(refusal.code(), c.code) << c.what;
    EXPECT_EQ(refusal.message(), c.message) << c.what;
    EXPECT_EQ(refusal.field(), c.field) << c.what;
  }
  // A refused request must leave nothing behind, not even a used number or an opened fiscal year.
  // The check covers all the cases together, so a case that posts successfully would fail it.
  for (const char* table :
       {"ledger_transactions", "ledger_lines", "ledger_sequences", "ledger_fiscal_years"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
}

}  // namespace
}  // namespace quenvar::testing
