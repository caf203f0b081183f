// The chart of accounts of a new device-mode business, system accounts by code and child
// accounts below the groups.
#include "engine_fixture.h"

#include "ledger/local/chart_of_accounts.h"

#include <map>

namespace quenvar::testing {
namespace {

// Both helpers read the tables directly, so the tests check the rows the engine stored and not
// only what its calls returned.
class ChartTest : public EngineTest {
 protected:
  // Keyed by code, and emplace keeps the first row of a repeated code, so the size of the map is
  // the number of distinct codes. Callers use at(), which throws when a code is absent and so
  // fails the test.
  std::map<std::string, LedgerAccount> accountsByCode(const std::string& businessId) {
    std::map<std::string, LedgerAccount> out;
    for (auto& account : tables().ledgerAccounts().select(
             sql(), tables().ledgerAccounts().equals({{"business_id", businessId}}))) {
      out.emplace(account.code, account);
    }
    return out;
  }
  std::vector<std::string> categoryNames(const std::string& businessId) {
    std::vector<std::string> names;
    // The join orders the names by the code of the ledger account behind each category. The codes
    // compared here have four digits, so text order equals numeric order and the result does not
    // depend on insertion order.
    for (const auto& row :
         sql().select("SELECT c.name FROM ledger_categories c JOIN ledger_accounts a ON a.id = "
                      "c.ledger_account_id WHERE c.business_id = ? ORDER BY a.code",
                      {businessId})) {
      names.push_back(row.text("name"));
    }
    return names;
  }
};

TEST_F(ChartTest, ANewBusinessHasTheChartCategoriesAndOneCashBox) {
  // The fixture clock is moved before the business is made, so createdAt can be compared with an
  // exact midnight.
  clock_.set(std::chrono::sys_days{std::chrono::year{2024} / 3 / 21});
  // The spaces around the name and the lower-case currency are deliberate: the checks below expect
  // a trimmed name and an upper-case code. No language is passed, so the names come out in
  // English.
  std::string id = engine().createBusiness(sql(), "  Karim Traders ", "afn", 10);
  auto business = engine().business(sql(), id);
  EXPECT_EQ(business.name, "Karim Traders");
  EXPECT_EQ(business.baseCurrencyCode, "AFN");
  EXPECT_EQ(business.fiscalYearStartMonth, 10);
  EXPECT_EQ(business.mode, "local");
  EXPECT_EQ(business.createdAt, DateTime::utcFromParts(2024, 3, 21));

  auto accounts = accountsByCode(id);
  // 19 chart entries, 9 category accounts (4101 to 4103 and 5101 to 5106) and the account of the
  // cash box make 29. This is an ASSERT because the lookups below depend on a complete map.
  ASSERT_EQ(accounts.size(), 19u + 9u + 1u);
  int system = 0;
  // Walks the chart definition itself and compares each entry with its stored row, so a changed
  // name or type in the chart is followed without touching this loop. A changed number of entries
  // is not: 19 is written out here and the total of 29 again in the refusal test.
  for (const AccountDef& entry : chartOfAccounts()) {
    const LedgerAccount& account = accounts.at(std::string(entry.code));
    SCOPED_TRACE(account.code);
    ++system;
    EXPECT_TRUE(account.isSystem);
    EXPECT_EQ(account.isGroup, entry.isGroup);
    EXPECT_TRUE(account.isActive);
    EXPECT_EQ(account.type, entry.type);
    EXPECT_EQ(account.name, entry.name->en);
    // Accounts from the chart carry no currency, unlike the account of the cash box, which is tied
    // to AFN.
    EXPECT_EQ(account.currencyCode, std::nullopt);
    // An empty parent code marks a root of the chart, which must be stored with no parent at all.
    if (entry.parentCode.empty()) {
      EXPECT_EQ(account.parentId, std::nullopt);
    } else {
      // The chart names parents by code while the rows point to them by id, so the code is
      // resolved through the map first.
      EXPECT_EQ(account.parentId, accounts.at(std::string(entry.parentCode)).id);
    }
  }
  EXPECT_EQ(system, 19);
  EXPECT_TRUE(accounts.at("1100").isGroup);
  EXPECT_FALSE(accounts.at("1300").isGroup);

  const std::pair<const char*, const char*> categoryAccounts[] = {
      {"4101", "Income"},  {"4102", "Income"},  {"4103", "Income"},
      {"5101", "Expense"}, {"5102", "Expense"}, {"5103", "Expense"},
      {"5104", "Expense"}, {"5105", "Expense"}, {"5106", "Expense"},
  };
  // The type also decides the expected parent: Income accounts hang below 4000 and Expense
  // accounts below 5000.
  for (const auto& [code, type] : categoryAccounts) {
    const LedgerAccount& account = accounts.at(code);
    EXPECT_FALSE(account.isSystem) << code;
    EXPECT_FALSE(account.isGroup) << code;
    EXPECT_EQ(account.type, type) << code;
    EXPECT_EQ(account.parentId, accounts.at(std::string(type) == "Income" ? "4000" : "5000").id);
  }
  // In code order the three income names come first, for 4101 to 4103, then the six expense names,
  // for 5101 to 5106.
  EXPECT_EQ(categoryNames(id),
            (std::vector<std::string>{"Sales", "Services", "Other income", "Rent", "Salaries",
                                      "Utilities", "Transport", "Purchases", "Other expenses"}));
  // No filter is needed, since this test makes a single business in a fresh database.
  auto categories = tables().ledgerCategories().select(sql());
  for (const auto& category : categories) {
    EXPECT_TRUE(category.isActive);
    // Goes from the category to its account id, to the code and back into the map, to prove that
    // the kind of a category agrees with the type of the account it posts to.
    EXPECT_EQ(category.kind, accounts.at(codeOf(category.ledgerAccountId)).type);
  }

  const LedgerAccount& cashAccount = accounts.at("1101");
  EXPECT_EQ(cashAccount.name, "Cash (AFN)");
  EXPECT_EQ(cashAccount.currencyCode, "AFN");
  EXPECT_EQ(cashAccount.parentId, accounts.at("1100").id);
  EXPECT_EQ(cashAccount.type, "Asset");
  EXPECT_FALSE(cashAccount.isSystem);
  auto boxes = tables().ledgerCashAccounts().select(sql());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].name, "Cash");
  EXPECT_EQ(boxes[0].kind, "Cash");
  EXPECT_EQ(boxes[0].currencyCode, "AFN");
  // The cash box and account 1101 are two rows: the box holds the name and kind, and this id links
  // it to the account that takes its postings.
  EXPECT_EQ(boxes[0].ledgerAccountId, cashAccount.id);
  EXPECT_EQ(boxes[0].bankName, std::nullopt);
  EXPECT_TRUE(boxes[0].isActive);

  // Making a business writes no fiscal year, transaction, number sequence or party, so none of
  // these rows may be assumed to exist right after it.
  for (const char* table :
       {"ledger_fiscal_years", "ledger_transactions", "ledger_sequences", "ledger_parties"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
}

TEST_F(ChartTest, NamesFollowTheLanguageOfTheBusiness) {
  std::string dari = newBusiness("AFN", 1, "fa");
  auto accounts = accountsByCode(dari);
  EXPECT_EQ(accounts.at("1000").name, "داراییها");
  EXPECT_EQ(accounts.at("3100").name, "سرمایهٔ مالک");
  EXPECT_EQ(accounts.at("1101").name, "صندوق (AFN)");
  // The first name in code order belongs to 4101, the sales category.
  EXPECT_EQ(categoryNames(dari).front(), "فروشات");
  EXPECT_EQ(tables()
                .ledgerCashAccounts()
                .selectSingle(sql(), tables().ledgerCashAccounts().equals({{"business_id", dari}}))
                .name,
            "صندوق");

  // A tag with a region, ps-AF, selects the same names as plain ps. The currency in the name of
  // the cash account follows the base currency, here USD.
  std::string pashto = newBusiness("USD", 1, "ps-AF");
  accounts = accountsByCode(pashto);
  EXPECT_EQ(accounts.at("1300").name, "ترلاسه کېدونکي حسابونه");
  EXPECT_EQ(accounts.at("5920").name, "ورکړل شوی تخفیف");
  EXPECT_EQ(accounts.at("1101").name, "صندوق (USD)");
  // The last name in code order belongs to 5106, the category for other expenses.
  EXPECT_EQ(categoryNames(pashto).back(), "نور لګښتونه");

  // A language without names of its own, such as de, and no language at all both fall back to
  // English.
  for (const std::optional<std::string>& language :
       {std::optional<std::string>("en"), std::optional<std::string>("de"),
        std::optional<std::string>()}) {
    EXPECT_EQ(accountsByCode(newBusiness("EUR", 1, language)).at("4910").name,
              "Transfer and cash fees");
  }

  // The language of a stored name.
  EXPECT_EQ(languageOfName("درآمدها"), "fa");
  EXPECT_EQ(languageOfName("عواید"), "ps");
  EXPECT_EQ(languageOfName("Income"), "en");
  // A name that is not one of the chart's own counts as English.
  EXPECT_EQ(languageOfName("My own income"), "en");
}

TEST_F(ChartTest, AMissingSystemAccountIsRecreatedOnlyInDeviceMode) {
  // The business is Pashto so that the name of the recreated account shows which language was
  // picked.
  std::string id = newBusiness("AFN", 1, "ps");
  std::string customer = addParty(id, LocalPartyKind::customer, "AFN");
  // No posting uses the fee account yet, so it can be deleted with foreign keys enforced.
  sql().execute("DELETE FROM ledger_accounts WHERE business_id = ? AND code = '4910'", {id});

  // A transfer sale with a fee needs account 4910 for the fee line, which is what makes the engine
  // look for the deleted account.
  MoneyInput transfer = money("100");
  transfer.saleKind = "Transfer";
  transfer.customerId = customer;
  transfer.cashAccountId = cashBoxId(id);
  transfer.fee = dec("5");

  // A server business whose replica lacks the account is refused and nothing is written.
  setMode(id, "cloud");
  EXPECT_EQ(refusalOf([&] { engine().recordSale(sql(), id, transfer); }).toString(),
            "LocalLedgerException(sync_required): Connect to the internet once so this device "
            "receives the latest accounts.");
  EXPECT_EQ(count("ledger_transactions"), 0);
  EXPECT_EQ(accountsByCode(id).count("4910"), 0u);

  // The same request, with the same request id, is posted again after the switch: the refusal
  // above stored nothing under that id.
  setMode(id, "local");
  auto lines = linesOf(engine().recordSale(sql(), id, transfer));
  ASSERT_EQ(lines.size(), 3u);
  auto accounts = accountsByCode(id);
  const LedgerAccount& fees = accounts.at("4910");
  // The third line is the fee, so the posting itself used the recreated account.
  EXPECT_EQ(lines[2].accountId, fees.id);
  EXPECT_EQ(fees.name, "د حوالې او نغدو پیسو کمیشن");  // the language of the 4000 account
  EXPECT_EQ(fees.parentId, accounts.at("4000").id);
  EXPECT_EQ(fees.type, "Income");
  EXPECT_TRUE(fees.isSystem);
  EXPECT_FALSE(fees.isGroup);

  // A missing group is recreated with it; a root or a code outside the chart is a fault.
  sql().execute("PRAGMA foreign_keys = OFF");
  sql().execute("DELETE FROM ledger_accounts WHERE business_id = ? AND code IN ('1200')", {id});
  sql().execute("PRAGMA foreign_keys = ON");
  // Here the account is asked for directly, without a posting. Its parent 1000 still exists, so
  // the new row is attached to it.
  auto banks = engine().systemAccount(sql(), id, "1200");
  EXPECT_EQ(banks.name, "بانکونه");
  EXPECT_EQ(banks.parentId, accounts.at("1000").id);
  EXPECT_THROW(engine().systemAccount(sql(), id, "1234"), std::logic_error);
  sql().execute("PRAGMA foreign_keys = OFF");
  // Enforcement is off for this delete because 5101 to 5106 still hold the id of 5000 as their
  // parent.
  sql().execute("DELETE FROM ledger_accounts WHERE business_id = ? AND code = '5000'", {id});
  sql().execute("PRAGMA foreign_keys = ON");
  // Caught by hand instead of with EXPECT_THROW because the message, which contains the business
  // id, is compared too.
  try {
    engine().systemAccount(sql(), id, "5000");
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "System account 5000 is missing for business " + id + ".");
  }
}

TEST_F(ChartTest, ChildAccountsTakeTheSmallestFreeCodeOfTheirRange) {
  std::string id = newBusiness();
  // 1101 is already taken by the seeded cash box, so the first free code is 1102. The type comes
  // from the group and the currency from the argument.
  auto cash = engine().createChildAccount(sql(), id, "1100", "Till", "AFN");
  EXPECT_EQ(cash.code, "1102");
  EXPECT_EQ(cash.type, "Asset");
  EXPECT_EQ(cash.currencyCode, "AFN");
  EXPECT_FALSE(cash.isSystem);
  EXPECT_EQ(engine().createChildAccount(sql(), id, "1100", "Safe", "USD").code, "1103");

  // A code taken by any account of the business is skipped, whatever its group; codes that are
  // not numbers take nothing.
  tables().ledgerAccounts().insert(
      sql(), LedgerAccountsCompanion::insert("odd1", id, "4104", "Imported", "Asset"));
  tables().ledgerAccounts().insert(
      sql(), LedgerAccountsCompanion::insert("odd2", id, "41x05", "Imported", "Asset"));
  // 4101 to 4103 are seeded and 4104 is held by the imported row, although that is an Asset, so
  // 4105 is next. The text 41x05 does not block it.
  auto income = engine().createChildAccount(sql(), id, "4000", "Commissions", std::nullopt);
  EXPECT_EQ(income.code, "4105");
  EXPECT_EQ(income.type, "Income");
  EXPECT_EQ(income.currencyCode, std::nullopt);
  EXPECT_EQ(engine().createChildAccount(sql(), id, "5000", "Fuel", std::nullopt).code, "5107");

  // With 1101 to 1103 in use, these 96 accounts fill the range up to 1199.
  for (int code = 1104; code <= 1199; ++code) {
    engine().createChildAccount(sql(), id, "1100", "Box " + std::to_string(code), "AFN");
  }
  EXPECT_EQ(
      refusalOf([&] { engine().createChildAccount(sql(), id, "1100", "More", "AFN"); }).toString(),
      "LocalLedgerException(account_codes_exhausted): No free account code is left in this "
      "group.");
  // A full range does not spill into the next one: 1200 still starts at 1201.
  EXPECT_EQ(engine().createChildAccount(sql(), id, "1200", "Bank", "AFN").code, "1201");

  // Another business has its own codes.
  EXPECT_EQ(engine().createChildAccount(sql(), newBusiness(), "1100", "Till", "AFN").code, "1102");
}

TEST_F(ChartTest, ABusinessIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    const char* currency;
    int month;
    const char* text;
  } cases[] = {
      {"  ", "AFN", 1, "LocalLedgerException(validation_failed, name): Enter the business name."},
      {"Shop", "AF", 1,
       "LocalLedgerException(validation_failed, currencyCode): Enter a three-letter currency "
       "code."},
      {"Shop", "AFN", 0,
       "LocalLedgerException(validation_failed, fiscalYearStartMonth): Fiscal year start month "
       "must be between 1 and 12."},
      {"Shop", "AFN", 13,
       "LocalLedgerException(validation_failed, fiscalYearStartMonth): Fiscal year start month "
       "must be between 1 and 12."},
  };
  // Each row has one bad value and is otherwise valid, so the text, which includes the error code
  // and the field, shows which check refused it. Months 0 and 13 lie just outside the range on
  // either side.
  for (const auto& c : cases) {
    EXPECT_EQ(
        refusalOf([&] { engine().createBusiness(sql(), c.name, c.currency, c.month); }).toString(),
        c.text);
  }
  EXPECT_EQ(count("ledger_businesses"), 0);
  EXPECT_EQ(count("ledger_accounts"), 0);
  // Month 12 is the upper limit and is accepted. This business is also the one the counts at the
  // end expect.
  EXPECT_NO_THROW(engine().createBusiness(sql(), "Shop", "AFN", 12));

  // A failure inside the seed leaves no business behind.
  sql().setStatementHook([](std::string_view text) {
    if (text.find("ledger_cash_accounts") != std::string_view::npos) {
      throw SqlError(0, "disk full");
    }
  });
  EXPECT_THROW(engine().createBusiness(sql(), "Second", "AFN", 1), SqlError);
  sql().setStatementHook({});
  // One business and 29 accounts are what the first, successful call left, so the failed call was
  // rolled back in full.
  EXPECT_EQ(count("ledger_businesses"), 1);
  EXPECT_EQ(count("ledger_accounts"), 29);
}

}  // namespace
}  // namespace quenvar::testing
