// The pages of party and cash account statements, read from the stored entries and days, over a
// real book file that goes through postings, reversals, corrections, other currencies, changes in
// place, removals and replacements as the replica writes them, and changes of the cash accounts:
// after each step the stored figures equal those computed from the rows, and every page, asked by
// its offset or after the last line of the page before, equals that part of the whole statement
// (read by another path: all the lines, ordered in memory), with its running balances, the
// statement's length and whether older lines remain.
#include "engine_fixture.h"

#include "database/derived_tables.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/local_ledger_reader.h"
#include "platform/uuid.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quenvar::testing {
namespace {

using ::testing::IsEmpty;

// Each test grows one book through the posting helpers, which fill the engine's inputs with a May
// 2024 date and fixed categories. checkAll() then compares the book's statements with themselves,
// read whole and read in pages. statements() pairs the two reads as closures over the same id, so
// one loop serves parties and cash accounts alike. It builds its list anew for each check from the
// fixture's ids, so an account stored in dollarCustomer_ or extra_ by one step is checked from
// that step on.
class StatementPagesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The shared_ptr is built with an empty owner and the fixture's raw engine pointer, so it
    // points at the engine without owning it. Destroying the reader therefore never deletes the
    // engine, which must stay alive as long as the reader is used.
    reader_ = std::make_unique<LocalLedgerReader>(
        nullptr, std::shared_ptr<LocalPostingEngine>(std::shared_ptr<void>{}, engine_.get()));
    business_ = newBusiness();
    sales_ = categoryId(business_, "Sales");
    purchases_ = categoryId(business_, "Purchases");
    income_ = categoryId(business_, "Other income");
    rent_ = categoryId(business_, "Rent");
    box_ = cashBoxId(business_);
    bank_ = addCashAccount(business_, "AFN", "Bank");
    customer_ = party(LocalPartyKind::customer, "Karimi", "AFN");
    supplier_ = party(LocalPartyKind::supplier, "Noori", "AFN");
  }

  LocalLedgerReader& reader() { return *reader_; }

  std::string party(LocalPartyKind kind, const std::string& name, const std::string& currency) {
    PartyInput in;
    in.name = name;
    in.currencyCode = currency;
    in.phone = "0700 123 456";
    // The counter gives each party a request id of its own, so two calls never hand the engine the
    // same one.
    return engine().createParty(sql(), business_, kind, "party-" + std::to_string(++requests_),
                                in);
  }
  std::string accountOf(const std::string& cashAccountId) {
    return sql()
        .selectSingle("SELECT ledger_account_id FROM ledger_cash_accounts WHERE id = ?",
                      {cashAccountId})
        .text("ledger_account_id");
  }

  // No cash account is set, so a sale shows on the customer's statement and leaves the cash box
  // alone. The rate stays empty except for the dollar sales, which name theirs.
  std::string sale(const std::string& customer, const char* amount, int day,
                   std::optional<Decimal> rate = std::nullopt) {
    MoneyInput in = money(amount);
    in.date = ymd(2024, 5, day);
    in.customerId = customer;
    in.categoryId = sales_;
    in.exchangeRate = rate;
    return engine().recordSale(sql(), business_, in);
  }
  std::string purchase(const char* amount, int day) {
    MoneyInput in = money(amount);
    in.date = ymd(2024, 5, day);
    in.supplierId = supplier_;
    in.categoryId = purchases_;
    return engine().recordPurchase(sql(), business_, in);
  }
  // Money into (income) or out of (expense, a leading "-") a cash account.
  std::string cash(const std::string& amount, int day, const std::string& cashAccountId) {
    // The sign only chooses the direction: "-30" becomes an expense of 30 on the rent category,
    // and the amount handed to the engine is positive either way.
    const bool out = amount.front() == '-';
    MoneyInput in = money(out ? amount.substr(1).c_str() : amount.c_str());
    in.date = ymd(2024, 5, day);
    in.cashAccountId = cashAccountId;
    in.categoryId = out ? rent_ : income_;
    return out ? engine().recordExpense(sql(), business_, in)
               : engine().recordIncome(sql(), business_, in);
  }
  std::string receive(const std::string& customer, const char* amount, int day,
                      const std::string& cashAccountId) {
    PaymentInput in;
    in.date = ymd(2024, 5, day);
    in.partyId = customer;
    in.cashAccountId = cashAccountId;
    in.amount = dec(amount);
    // A new id for each call keeps two receipts of the same amount and day apart as separate
    // requests.
    in.clientRequestId = uuid::v4();
    return engine().recordCustomerPayment(sql(), business_, in);
  }
  // Supplier payments leave from the bank, so each of them belongs to two checked statements, the
  // supplier's and the bank's.
  std::string pay(const char* amount, int day) {
    PaymentInput in;
    in.date = ymd(2024, 5, day);
    in.partyId = supplier_;
    in.cashAccountId = bank_;
    in.amount = dec(amount);
    in.clientRequestId = uuid::v4();
    return engine().recordSupplierPayment(sql(), business_, in);
  }

  // A statement to check: its whole form (oldest first) and its pages.
  struct Statement {
    std::string name;
    std::function<LedgerData()> whole;
    std::function<StatementPage(const StatementPageQuery&)> page;
  };
  // The closures copy the kind and the id instead of keeping the reference parameter, because they
  // are called after this function has returned. They also hold the fixture's pointer and read the
  // book when called, not when built.
  Statement ofParty(PartyKind kind, const std::string& id, const std::string& name) {
    return {name, [=, this] { return reader().partyLedger(sql(), business_, kind, id); },
            [=, this](const StatementPageQuery& query) {
              return reader().partyLedgerPage(sql(), business_, kind, id, query);
            }};
  }
  Statement ofCash(const std::string& id, const std::string& name) {
    return {name, [=, this] { return reader().cashLedger(sql(), business_, id); },
            [=, this](const StatementPageQuery& query) {
              return reader().cashLedgerPage(sql(), business_, id, query);
            }};
  }
  std::vector<Statement> statements() {
    std::vector<Statement> out = {ofParty(PartyKind::customer, customer_, "customer"),
                                  ofParty(PartyKind::supplier, supplier_, "supplier"),
                                  ofCash(box_, "cash box"), ofCash(bank_, "bank")};
    for (const auto& [id, name] : extra_) out.push_back(ofCash(id, name));
    // Empty until the step with another currency creates this customer; asking for a statement
    // with an empty id would test nothing of the book.
    if (!dollarCustomer_.empty()) {
      out.push_back(ofParty(PartyKind::customer, dollarCustomer_, "dollar customer"));
    }
    return out;
  }

  // Every page of every statement against its whole form, and the stored figures against the
  // rows.
  void checkAll(const std::string& step) {
    SCOPED_TRACE(step);
    EXPECT_THAT(derivedTableDifferences(sql()), IsEmpty());
    for (const Statement& statement : statements()) {
      SCOPED_TRACE(statement.name);
      const LedgerData whole = statement.whole();
      // The whole form runs oldest first while pages run newest first, so it is reversed once here
      // and each expected page is a plain slice of it.
      std::vector<StatementLine> newest(whole.lines.rbegin(), whole.lines.rend());
      const auto n = static_cast<int>(newest.size());
      for (int size : {1, 2, 3}) {
        SCOPED_TRACE("page size " + std::to_string(size));
        // Offsets run one past the end on purpose: n and n + 1 must both give an empty page. For
        // an empty statement that means offsets 0 and 1.
        for (int offset = 0; offset <= n + 1; ++offset) {
          const StatementPage page = statement.page({.pageSize = size, .offset = offset});
          const auto from = std::min(offset, n);
          const auto to = std::min(offset + size, n);
          const std::vector<StatementLine> expected(newest.begin() + from, newest.begin() + to);
          EXPECT_EQ(page.lines, expected) << "offset " << offset;
          EXPECT_EQ(page.lineCount, n) << "offset " << offset;
          // Older lines remain only if the page stops short of the end. With 5 lines and pages of
          // 2, offset 2 leaves one (4 < 5) and offset 3 leaves none (5 < 5 is false).
          EXPECT_EQ(page.hasOlder, offset + size < n) << "offset " << offset;
          // The closing balance is the whole statement's on every page, even an empty one, not the
          // balance at the page's newest line.
          EXPECT_EQ(page.closingBalance, whole.closingBalance) << "offset " << offset;
          EXPECT_EQ(page.currencyCode, whole.currencyCode);
        }
        // Page after page, each after the last line of the one before.
        std::vector<StatementLine> chained;
        StatementPageQuery query{.pageSize = size};
        // The bound ends the walk even if hasOlder never turns false. Pages of one line need n
        // rounds, and an empty statement still needs one, so n + 1 rounds are enough for each
        // size.
        for (int pages = 0; pages <= n; ++pages) {
          const StatementPage page = statement.page(query);
          EXPECT_EQ(page.closingBalance, whole.closingBalance);
          chained.insert(chained.end(), page.lines.begin(), page.lines.end());
          if (!page.hasOlder) break;
          // The cursor names a transaction, not a line, so the walk relies on a transaction taking
          // one line in a statement. If it took two, pages of one line would need the same query
          // to give two different answers.
          query.before = page.lines.back().transactionId;
        }
        // Equality with the full list shows that no line is skipped or repeated where two pages
        // meet.
        EXPECT_EQ(chained, newest);
      }
    }
  }

  std::unique_ptr<LocalLedgerReader> reader_;
  std::string business_, sales_, purchases_, income_, rent_, box_, bank_, customer_, supplier_;
  std::string dollarCustomer_;
  std::vector<std::pair<std::string, std::string>> extra_;  // further cash accounts, named
};

TEST_F(StatementPagesTest, PagesFollowTheBookThroughEveryKindOfChange) {
  // These ids live outside the table because the steps capture them by reference: the first
  // postings fill them and later steps change or delete those same transactions. Reordering the
  // steps could leave an id empty or already deleted.
  std::string firstSale, lastReceipt, income;
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"an empty book", [] {}},
      {"postings on several days, back-dated, several on a day and at one time",
       [&] {
         firstSale = sale(customer_, "100", 3);
         income = cash("50", 3, box_);
         receive(customer_, "40", 4, box_);
         // Splits the postings of 4 May by creation time: the receipt of 40 is a minute older than
         // the later ones of that day, which share one time.
         clock_.advance(std::chrono::minutes(1));
         sale(customer_, "25", 4);
         lastReceipt = receive(customer_, "10", 4, box_);
         // Going in under everything else, it shifts each later balance of the box. In date order
         // these postings bring it to -30, 20, 60, 70 and 77.
         cash("-30", 1, box_);  // back-dated, the oldest
         purchase("80", 2);
         pay("60", 5);
         receive(customer_, "5", 5, bank_);
         cash("7", 4, box_);  // the same day and time as others
       }},
      {"a transaction with two lines on the cash box and on the customer",
       [&] {
         // Copies every line of the receipt under new ids and line numbers, so the transaction
         // stays balanced but counts 20 instead of 10 on both accounts. It bypasses the engine, so
         // the stored figures must follow from the row writes alone.
         sql().execute(
             "INSERT INTO ledger_lines (id, transaction_id, business_id, line_number, account_id, "
             "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
             "foreign_credit_minor, description, customer_id, supplier_id) "
             "SELECT id || '-again', transaction_id, business_id, line_number + 100, account_id, "
             "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
             "foreign_credit_minor, description, customer_id, supplier_id FROM ledger_lines "
             "WHERE transaction_id = ?",
             {lastReceipt});
       }},
      {"a reversal", [&] { engine().reverse(sql(), business_, firstSale, std::nullopt); }},
      {"a correction of the cash box",
       [&] {
         CashMovement in;
         in.kind = "Correction";
         in.cashAccountId = box_;
         in.clientRequestId = uuid::v4();
         // Dated between the oldest line and the rest, so the balances of all later lines of the
         // box move with it.
         in.date = ymd(2024, 5, 2);
         in.amount = dec("3");
         in.reason = "CountDifference";
         in.description = "Counted";
         engine().recordCashMovement(sql(), business_, in);
       }},
      {"another currency",
       [&] {
         // Set before any dollar posting: the sales bring their own rates, 70 and 71, but
         // receive() passes none.
         engine().setRate(sql(), business_, "USD", ymd(2024, 5, 1), dec("70"));
         dollarCustomer_ = party(LocalPartyKind::customer, "Dollar", "USD");
         const std::string dollars = addCashAccount(business_, "USD");
         extra_.emplace_back(dollars, "dollar box");
         sale(dollarCustomer_, "12", 3, dec("70"));
         sale(dollarCustomer_, "8", 6, dec("71"));
         receive(dollarCustomer_, "5", 6, dollars);
       }},
      {"a transaction's date changed in place",
       [&] {
         // Moves the income of 50 from 3 May past the box's other lines. Only the transaction row
         // is written, so the entries of its untouched lines must take the new date from it.
         sql().execute("UPDATE ledger_transactions SET date = '2024-05-09' WHERE id = ?",
                       {income});
       }},
      {"a transaction removed as the replica removes it, its children first",
       [&] {
         // The order matters: allocations are found through the payment, so they must go while its
         // row still exists. The copied lines share the transaction id and go with the others.
         for (const char* statement :
              {"DELETE FROM ledger_allocations WHERE payment_id IN "
               "(SELECT id FROM ledger_payments WHERE transaction_id = ?)",
               "DELETE FROM ledger_payments WHERE transaction_id = ?",
               "DELETE FROM ledger_lines WHERE transaction_id = ?",
               "DELETE FROM ledger_transactions WHERE id = ?"}) {
           sql().execute(statement, {lastReceipt});
         }
       }},
      {"a transaction removed before its lines",
       [&] {
         sql().transaction([&] {
           // Foreign key checks wait for the commit, so the lines may briefly point at a missing
           // transaction. SQLite switches this setting off again at each commit, hence the
           // enclosing transaction.
           sql().execute("PRAGMA defer_foreign_keys = ON");
           sql().execute("DELETE FROM ledger_transactions WHERE id = ?", {income});
           // By now the transaction row is gone, so the stored entries have to be cleared without
           // looking anything up in it.
           sql().execute("DELETE FROM ledger_lines WHERE transaction_id = ?", {income});
         });
       }},
      {"a transaction written again under a new rowid",
       [&] {
         const std::string id = cash("9", 7, box_);
         sql().transaction([&] {
           sql().execute("PRAGMA defer_foreign_keys = ON");
           // SELECT * does not carry the rowid, so the same id comes back under another one.
           // SQLite fires no delete triggers for the row that REPLACE removes unless recursive
           // triggers are on, so upkeep resting on those alone would miss it.
           sql().execute(
               "INSERT OR REPLACE INTO ledger_transactions SELECT * FROM ledger_transactions "
               "WHERE id = ?",
               {id});
         });
       }},
      {"a second cash account on the cash box's account, then removed",
       [&] {
         sql().execute(
             "INSERT INTO ledger_cash_accounts (id, business_id, name, kind, currency_code, "
             "ledger_account_id) SELECT 'twin', business_id, 'Twin', kind, currency_code, "
             "ledger_account_id FROM ledger_cash_accounts WHERE id = ?",
             {box_});
         // Checked here because checkAll() runs only after the step, when the twin is gone. Its
         // removal must not take away the entries of the cash box, which shares the account.
         EXPECT_THAT(derivedTableDifferences(sql()), IsEmpty());
         sql().execute("DELETE FROM ledger_cash_accounts WHERE id = 'twin'");
       }},
      {"a cash account moved to another account and back, and renamed",
       [&] {
         // Read before the update, since afterwards the bank's row would give the cash box's
         // account.
         const std::string own = accountOf(bank_);
         sql().execute("UPDATE ledger_cash_accounts SET ledger_account_id = ? WHERE id = ?",
                       {accountOf(box_), bank_});
         EXPECT_THAT(derivedTableDifferences(sql()), IsEmpty());
         sql().execute("UPDATE ledger_cash_accounts SET ledger_account_id = ? WHERE id = ?",
                       {own, bank_});
         sql().execute("UPDATE ledger_cash_accounts SET name = 'Main bank' WHERE id = ?", {bank_});
       }},
      {"postings after all that", [&] { cash("-4", 8, box_); receive(customer_, "2", 8, box_); }},
      {"the stored figures made again", [&] { rebuildDerivedTables(sql()); }},
      {"the account entries missing, as in a file of an earlier build",
       [&] {
         sql().execute("DROP TABLE ledger_account_entries");
         // Has to come before the posting below, whose entry belongs in the new table. The check
         // then needs both the entries of the old rows and that of the new one.
         ensureDerivedTables(sql());
         cash("6", 9, box_);  // kept by the triggers made again
       }},
  };
  for (const auto& step : steps) {
    step.change();
    checkAll(step.what);
  }
}

// A page asked past the statement's end, or after a transaction that is not one of its lines,
// is empty and keeps the statement's figures.
TEST_F(StatementPagesTest, APageOutsideTheStatementIsEmpty) {
  sale(customer_, "100", 3);
  cash("20", 3, box_);
  // A real transaction of the same business, but on the bank, so it is on neither statement
  // checked below. The other two postings give each of those exactly one line.
  const std::string elsewhere = cash("5", 4, bank_);
  for (const Statement& statement : {ofParty(PartyKind::customer, customer_, "customer"),
                                     ofCash(box_, "cash box")}) {
    SCOPED_TRACE(statement.name);
    const StatementPage past = statement.page({.pageSize = 5, .offset = 9});
    EXPECT_THAT(past.lines, IsEmpty());
    EXPECT_EQ(past.lineCount, 1);
    EXPECT_FALSE(past.hasOlder);
    // An unrelated cursor must not fall back to the newest page, which would show the statement's
    // one line again.
    const StatementPage after = statement.page({.before = elsewhere, .pageSize = 5});
    EXPECT_THAT(after.lines, IsEmpty());
    EXPECT_EQ(after.closingBalance, statement.whole().closingBalance);
  }
}

}  // namespace
}  // namespace quenvar::testing
