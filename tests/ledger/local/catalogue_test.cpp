/*
 * Exercises the engine's catalogue of categories, cash and bank accounts, and items. The first two
 * come with a ledger account of their own, so the tests write through the engine and then read
 * both rows to see that name, state and code agree. Items stand alone, under an id the caller
 * supplies. Refusals are checked by message or code, often with row counts that show nothing was
 * left behind.
 */
#include "engine_fixture.h"

#include "ledger/ledger_inputs.h"
#include "platform/uuid.h"

namespace quenvar::testing {
namespace {

class CatalogueTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    business_ = newBusiness();
  }

  // Categories and cash accounts hold only the id of their ledger account, so tests follow it here
  // to see whether a change has reached the account too.
  LedgerAccount accountOf(const std::string& accountId) {
    return tables().ledgerAccounts().selectSingle(
        sql(), tables().ledgerAccounts().equals({{"id", accountId}}));
  }
  LedgerCategory categoryRow(const std::string& id) {
    return tables().ledgerCategories().selectSingle(
        sql(), tables().ledgerCategories().equals({{"id", id}}));
  }
  LedgerCashAccount cashRow(const std::string& id) {
    return tables().ledgerCashAccounts().selectSingle(
        sql(), tables().ledgerCashAccounts().equals({{"id", id}}));
  }
  // Returns an optional, unlike the other row readers, so a test can assert that the item exists
  // before it looks at the fields.
  std::optional<LedgerItem> itemRow(const std::string& id) {
    return tables().ledgerItems().selectOptional(sql(),
                                                 tables().ledgerItems().equals({{"id", id}}));
  }

  // Leaves the opening balance and its rate unset, so creating the account posts no entry unless a
  // test adds them.
  static LocalCashAccountInput cash(const std::string& name, const std::string& currency,
                                    const std::string& kind = "Cash") {
    LocalCashAccountInput in;
    in.name = name;
    in.kind = kind;
    in.currencyCode = currency;
    return in;
  }

  // A valid input that is untidy on purpose: the blanks around the name and the small letters of
  // the currency must be gone once it is stored. Refusal tests spoil one field of it at a time.
  ItemInput item() {
    ItemInput in;
    in.name = " Ticket ";
    in.kind = "Service";
    in.salePrice = dec("120.5");
    in.priceCurrencyCode = "usd";
    in.categoryId = categoryId(business_, "Sales");
    return in;
  }

  std::string business_;
};

TEST_F(CatalogueTest, CategoriesTakeTheNextFreeCodeAndFollowTheirAccount) {
  const std::string id = engine().createCategory(sql(), business_, "Income", " Tickets ");
  auto row = categoryRow(id);
  EXPECT_EQ(row.name, "Tickets");
  // In a new business 4104 is the first free code for income. The test that fills the range starts
  // from the same number.
  EXPECT_EQ(codeOf(row.ledgerAccountId), "4104");
  EXPECT_EQ(accountOf(row.ledgerAccountId).name, "Tickets");
  EXPECT_EQ(accountOf(row.ledgerAccountId).currencyCode, std::nullopt);

  // One call changes two rows: switching off or renaming a category does the same to its ledger
  // account. The next call switches both on again under the same name.
  engine().updateCategory(sql(), business_, id, false, "Air tickets");
  EXPECT_FALSE(categoryRow(id).isActive);
  EXPECT_FALSE(accountOf(row.ledgerAccountId).isActive);
  EXPECT_EQ(accountOf(row.ledgerAccountId).name, "Air tickets");
  engine().updateCategory(sql(), business_, id, true, "Air tickets");
  EXPECT_TRUE(categoryRow(id).isActive);
  EXPECT_TRUE(accountOf(row.ledgerAccountId).isActive);

  // The kind decides the range: income categories get codes from 41 on, expense categories codes
  // that begin with 51.
  const std::string expense = engine().createCategory(sql(), business_, "Expense", "Fuel");
  EXPECT_EQ(codeOf(categoryRow(expense).ledgerAccountId).substr(0, 2), "51");
}

TEST_F(CatalogueTest, ExhaustedIncomeRangeLeavesNothingBehind) {
  // Takes up the codes 4104 to 4899, 796 accounts, in a single transaction so that they are
  // committed once and not one by one.
  sql().transaction([&] {
    for (int code = 4104; code <= 4899; ++code) {
      // The engine picks the code itself; the number in the name is only a label. What matters is
      // that the loop runs once for each free code.
      engine().createChildAccount(sql(), business_, "4000", "Filler " + std::to_string(code),
                                  std::nullopt);
    }
  });
  // Counted after the range is full and just before the refused call, so the comparison covers
  // that call alone.
  const auto categories = count("ledger_categories");
  auto refusal =
      refusalOf([&] { engine().createCategory(sql(), business_, "Income", "One more"); });
  EXPECT_EQ(refusal.code(), "account_codes_exhausted");
  EXPECT_EQ(count("ledger_categories"), categories);
}

// The ledger account's name is made from the cash account's name and its currency, both after
// tidying: " Main safe " and "afn" give "Main safe (AFN)".
TEST_F(CatalogueTest, CashAccountsNameTheirAccountWithTheCurrency) {
  const std::string id = engine().createCashAccount(sql(), business_, cash(" Main safe ", "afn"));
  auto row = cashRow(id);
  EXPECT_EQ(row.name, "Main safe");
  EXPECT_EQ(row.currencyCode, "AFN");
  EXPECT_EQ(accountOf(row.ledgerAccountId).name, "Main safe (AFN)");
  EXPECT_EQ(codeOf(row.ledgerAccountId).substr(0, 2), "11");

  // The update takes no currency, so the suffix of the new account name comes from the stored row.
  // As with categories, the ledger account is switched off along with the cash account.
  engine().updateCashAccount(sql(), business_, id, false, "Safe", "  ", std::nullopt);
  EXPECT_EQ(accountOf(row.ledgerAccountId).name, "Safe (AFN)");
  EXPECT_FALSE(accountOf(row.ledgerAccountId).isActive);
  EXPECT_FALSE(cashRow(id).isActive);
  EXPECT_EQ(cashRow(id).bankName, std::nullopt);
}

TEST_F(CatalogueTest, OpeningBalancesOfCashAccounts) {
  // Zero posts nothing.
  auto zero = cash("Bank", "AFN", "Bank");
  // An opening balance of zero is accepted and treated like none at all: the bank is created, with
  // a code from the 12 range where cash has 11, but no transaction is written.
  zero.openingBalance = dec("0");
  const std::string bank = engine().createCashAccount(sql(), business_, zero);
  EXPECT_EQ(codeOf(cashRow(bank).ledgerAccountId).substr(0, 2), "12");
  EXPECT_EQ(count("ledger_transactions"), 0);

  // No rate: neither the row nor its account remains.
  const auto accounts = count("ledger_accounts");
  const auto cashAccounts = count("ledger_cash_accounts");
  auto dollars = cash("Dollar bank", "USD", "Bank");
  // This fixture sets no USD rate, so the opening entry cannot be valued. The refusal must also
  // undo the cash account and ledger account that belong to the same call.
  dollars.openingBalance = dec("250");
  EXPECT_EQ(refusalOf([&] { engine().createCashAccount(sql(), business_, dollars); }).code(),
            "exchange_rate_required");
  EXPECT_EQ(count("ledger_accounts"), accounts);
  EXPECT_EQ(count("ledger_cash_accounts"), cashAccounts);

  // With a given opening rate: debit the account, credit opening equity.
  dollars.openingExchangeRate = dec("70");
  // The same input now succeeds, because the rate travels with it and no stored rate is needed.
  const std::string id = engine().createCashAccount(sql(), business_, dollars);
  auto tx =
      sql().selectSingle("SELECT id FROM ledger_transactions WHERE cash_account_id = ?", {id});
  auto entry = transaction(tx.text("id"));
  EXPECT_EQ(entry.type, "OpeningBalance");
  EXPECT_EQ(entry.description, "Opening balance \u2014 Dollar bank");
  EXPECT_EQ(entry.currencyCode, "USD");
  auto lines = linesOf(entry.id);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].accountId, cashRow(id).ledgerAccountId);
  EXPECT_EQ(lines[0].foreignDebitMinor, 2500000);
  // 250 USD is 2,500,000 in minor units, and times 70 that makes 175,000,000 in AFN. The same
  // amount is credited to 3200, so the entry balances.
  EXPECT_EQ(lines[0].debitMinor, 175000000);
  EXPECT_EQ(codeOf(lines[1].accountId), "3200");
  EXPECT_EQ(lines[1].creditMinor, 175000000);
}

// Each case is a complete call, since the refusals come from different methods. Those about a
// missing row or business name no field, because no single input is to blame.
TEST_F(CatalogueTest, RefusalsOfCategoriesAndCashAccounts) {
  struct Case {
    std::function<void()> action;
    std::string message;
    std::optional<std::string> field;
  };
  auto negative = cash("Safe", "AFN");
  negative.openingBalance = dec("-1");
  auto huge = cash("Safe", "AFN");
  huge.openingBalance = dec("100000000001");
  auto badRate = cash("Safe", "USD");
  badRate.openingBalance = dec("1");
  // A rate of zero is refused as a bad value; it is not taken for a rate left out, which would
  // give the exchange_rate_required code.
  badRate.openingExchangeRate = dec("0");
  // The lambdas hold the prepared inputs by reference and run only in the loop below, so those
  // inputs must stay alive and unchanged until then. Kinds are matched exactly: "income" and
  // "cash" are refused, although a currency may be written in small letters.
  const std::vector<Case> cases = {
      {[&] { engine().createCategory(sql(), business_, "Income", " "); },
       "Enter the category name.", "name"},
      {[&] { engine().createCategory(sql(), business_, "income", "Tickets"); },
       "Kind must be Income or Expense.", "kind"},
      {[&] { engine().createCashAccount(sql(), business_, cash("", "AFN")); },
       "Enter the account name.", "name"},
      {[&] { engine().createCashAccount(sql(), business_, cash("Safe", "AF")); },
       "Enter a three-letter currency code.", "currencyCode"},
      {[&] { engine().createCashAccount(sql(), business_, cash("Safe", "AFN", "cash")); },
       "Kind must be Cash or Bank.", "kind"},
      {[&] { engine().createCashAccount(sql(), business_, negative); },
       "A cash or bank opening balance cannot be negative.", "openingBalance"},
      {[&] { engine().createCashAccount(sql(), business_, huge); },
       "The amount must be within the supported range.", "openingBalance"},
      {[&] { engine().createCashAccount(sql(), business_, badRate); },
       "The exchange rate must be greater than zero.", "exchangeRate"},
      {[&] { engine().updateCategory(sql(), business_, "missing", true, "X"); },
       "Category not found.", std::nullopt},
      {[&] { engine().updateCashAccount(sql(), business_, "missing", true, "X", {}, {}); },
       "Cash or bank account not found.", std::nullopt},
      {[&] { engine().createCategory(sql(), "missing", "Income", "X"); }, "Business not found.",
       std::nullopt},
  };
  // Creating a category or a cash account also adds a ledger account, so this one count shows
  // leftovers of either.
  const auto accounts = count("ledger_accounts");
  for (const auto& c : cases) {
    auto refusal = refusalOf(c.action);
    EXPECT_EQ(refusal.message(), c.message);
    EXPECT_EQ(refusal.field(), c.field) << c.message;
  }
  EXPECT_EQ(count("ledger_accounts"), accounts);
}

TEST_F(CatalogueTest, ItemsAreCheckedAndStored) {
  const std::string supplier = addParty(business_, LocalPartyKind::supplier, "AFN");
  ItemInput in = item();
  in.defaultSupplierId = supplier;
  in.cost = dec("100");
  // A unit of blanks is stored as no unit, and the test reads it back as an empty optional.
  in.unit = " ";
  const std::string id = engine().createItem(sql(), business_, in, "item-1");
  auto row = itemRow(id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, "Ticket");
  // 120.5 with four decimals is 1205000, and the cost of 100 is 1000000 on the same scale.
  EXPECT_EQ(row->salePriceMinor, 1205000);
  EXPECT_EQ(row->priceCurrencyCode, "USD");
  EXPECT_EQ(row->costMinor, 1000000);
  EXPECT_EQ(row->unit, std::nullopt);
  EXPECT_EQ(row->defaultSupplierId, supplier);

  // No price: no price currency, even when one was chosen.
  ItemInput noPrice = item();
  // item() still sets "usd", so the input now holds a currency without a price. The update clears
  // the stored one as well.
  noPrice.salePrice.reset();
  engine().updateItem(sql(), business_, id, noPrice);
  EXPECT_EQ(itemRow(id)->salePriceMinor, std::nullopt);
  EXPECT_EQ(itemRow(id)->priceCurrencyCode, std::nullopt);

  // A repeated id writes nothing, even with an invalid input.
  ItemInput invalid = item();
  invalid.name = "";
  // The id is looked up before the input is checked, so repeating a call returns the existing item
  // instead of a refusal for the empty name.
  EXPECT_EQ(engine().createItem(sql(), business_, invalid, id), id);
  EXPECT_EQ(count("ledger_items"), 1);
}

TEST_F(CatalogueTest, ItemRefusals) {
  const std::string otherBusiness = newBusiness();
  // A real supplier, but of another business: the refusal must come from the owner check and not
  // from a missing row.
  const std::string foreignSupplier = addParty(otherBusiness, LocalPartyKind::supplier, "AFN");
  struct Case {
    std::function<void(ItemInput&)> change;
    std::string message;
    std::string field;
  };
  // Rent exists but is an expense category, and the other business's Sales is an income category
  // with the wrong owner; both get the same message. A blank currency is reported on
  // priceCurrencyCode, a malformed one on currencyCode.
  const std::vector<Case> cases = {
      {[](ItemInput& in) { in.name = " "; }, "Enter the item name.", "name"},
      {[](ItemInput& in) { in.kind = "goods"; }, "Choose goods or service.", "kind"},
      {[](ItemInput& in) { in.cost = dec("-1"); }, "Prices and costs cannot be negative.",
       "salePrice"},
      {[&](ItemInput& in) { in.categoryId = categoryId(business_, "Rent"); },
       "Select an active income category of this business.", "categoryId"},
      {[&](ItemInput& in) { in.categoryId = categoryId(otherBusiness, "Sales"); },
       "Select an active income category of this business.", "categoryId"},
      {[&](ItemInput& in) { in.defaultSupplierId = foreignSupplier; },
       "Select a supplier of this business.", "supplierId"},
      {[](ItemInput& in) { in.priceCurrencyCode = " "; }, "Choose the currency of the price.",
       "priceCurrencyCode"},
      {[](ItemInput& in) { in.priceCurrencyCode = "dollars"; },
       "Enter a three-letter currency code.", "currencyCode"},
  };
  for (const auto& c : cases) {
    ItemInput in = item();
    c.change(in);
    // Takes a new id for each case, because createItem returns early for an id the business
    // already has and would then skip the checks under test.
    auto refusal = refusalOf([&] { engine().createItem(sql(), business_, in, uuid::v7()); });
    EXPECT_EQ(refusal.message(), c.message);
    EXPECT_EQ(refusal.field(), c.field) << c.message;
  }
  EXPECT_EQ(count("ledger_items"), 0);
}

// Creates a category, a cash box and an item under another business and tries to change them from
// this one. The answers are the not-found codes, as for ids that do not exist.
TEST_F(CatalogueTest, RowsOfAnotherBusinessAreNotFound) {
  const std::string other = newBusiness();
  const std::string category = engine().createCategory(sql(), other, "Income", "Theirs");
  const std::string box = cashBoxId(other);
  ItemInput theirs = this->item();
  theirs.categoryId = categoryId(other, "Sales");
  engine().createItem(sql(), other, theirs, "their-item-2");

  EXPECT_EQ(
      refusalOf([&] { engine().updateCategory(sql(), business_, category, false, "Mine"); }).code(),
      "category_not_found");
  EXPECT_EQ(refusalOf([&] {
              engine().updateCashAccount(sql(), business_, box, false, "Mine", {}, {});
            }).code(),
            "cash_account_not_found");
  EXPECT_EQ(refusalOf([&] {
              engine().updateItem(sql(), business_, "their-item-2", this->item());
            }).code(),
            "item_not_found");
  // Within one business a repeated id returns the existing item. Here the id belongs to someone
  // else, so returning it would hand out a foreign row, and the call is refused with a code of its
  // own.
  EXPECT_EQ(refusalOf([&] {
              engine().createItem(sql(), business_, this->item(), "their-item-2");
            }).code(),
            "id_taken");
  // The codes alone would not show a write made before the refusal, so the rows are read again:
  // name, active state and owner are as they were.
  EXPECT_EQ(categoryRow(category).name, "Theirs");
  EXPECT_TRUE(cashRow(box).isActive);
  EXPECT_EQ(itemRow("their-item-2")->businessId, other);
}

}  // namespace
}  // namespace quenvar::testing
