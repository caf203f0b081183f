// The tables derived from the ledger's rows: after random writes of every kind that reach the
// rows without the posting engine (a replica's rewrite of a transaction, updates, deletions,
// INSERT OR REPLACE, another connection, rolled-back transactions and savepoints), each stored
// figure equals the figure recomputed from the rows, and each search index finds exactly what
// LIKE finds. A file without them, or with a stale definition, gets them on open; a backup copy
// carries none of them; a sum that would overflow fails its write and leaves the rest as it was.
#include "database/derived_tables.h"
#include "database/app_database.h"
#include "old_schemas.h"
#include "platform/async.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>

namespace quenvar::testing {
namespace {

// Texts of the generated rows: mixed case, Dari and Pashto, and letters outside ASCII whose
// case LIKE does not fold (the search must not fold them either).
const std::vector<std::string> kWords = {
    "Cement",  "CEMENT bags",   "cement",     "آرد و برنج", "چای سبز",     "د غنمو اوړه",
    "Çimento", "ÄBC wholesale", "äbc retail", "Rent 100%",  "under_score", "K\u212Aelvin",
    "tea"};

// Each test works on one real book file that the writes reach through plain SQL, so the derived
// tables follow by their own means alone. The random helpers draw from random_, and ids_ and
// payments_ must keep naming rows that are really in the file: a helper that removes a transaction
// takes it off its list, and a test that rolls one back restores the list.
class DerivedTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("book.sqlite").toStdString();
    // migrate() runs before the first row is written, so the derived tables are there from the
    // start and have to follow each later write instead of being built from finished rows.
    sql_ = std::make_unique<Sql>(path_);
    AppDatabase::migrate(*sql_);
    // Two businesses, so that a figure counted under the wrong business shows up as a difference.
    for (const char* business : {"b1", "b2"}) {
      sql().execute(
          "INSERT INTO ledger_businesses (id, name, base_currency_code, created_at) "
          "VALUES (?, 'Shop', 'AFN', '2024-01-01T00:00:00.000Z')",
          {business});
      // The account ids run from b1-a1 to b2-a3, with codes 1001 to 1003 in each business.
      // insertLine() puts together the same ids from a business and a number from 1 to 3, so the
      // two must change together.
      for (int a = 1; a <= 3; ++a) {
        sql().execute(
            "INSERT INTO ledger_accounts (id, business_id, code, name, type) "
            "VALUES (?, ?, ?, 'Account', 'Asset')",
            {std::string(business) + "-a" + std::to_string(a), business, std::to_string(1000 + a)});
      }
    }
  }

  // Tests replace sql_ when they reopen the file, so the connection is fetched here at each use
  // and not kept in a variable.
  Sql& sql() { return *sql_; }
  std::vector<std::string> differences() { return derivedTableDifferences(sql()); }
  std::string word() { return kWords[pick(kWords.size())]; }
  // A number from 0 to n - 1. n must not be 0: n - 1 would wrap round to the largest size and the
  // result would index past the end of a list, so callers with a list that can be empty look
  // first.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  // NULL one time in four, so that missing texts are indexed and searched as well.
  SqlValue maybe(const std::string& text) { return pick(4) == 0 ? SqlValue() : SqlValue(text); }

  // Writes a line with one side only, an amount from 1 to 1,000,000 in debit or credit. The
  // foreign amount is half of it, rounded down: 7 gives 3, and 1 gives 0. Customer and supplier
  // are drawn apart, so a line can have both, one or neither. The connection is a parameter so
  // that the same rows can be written from a second one.
  void insertLine(Sql& on, const std::string& transactionId, const std::string& business, int n) {
    const std::int64_t amount = static_cast<std::int64_t>(pick(1000000)) + 1;
    const bool debit = pick(2) == 0;
    on.execute(
        "INSERT INTO ledger_lines (id, transaction_id, business_id, line_number, account_id, "
        "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
        "foreign_credit_minor, customer_id, supplier_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1', ?, "
        "?, ?, ?)",
        {transactionId + "-l" + std::to_string(n), transactionId, business, n,
         business + "-a" + std::to_string(pick(3) + 1), debit ? amount : 0, debit ? 0 : amount,
         pick(2) == 0 ? "AFN" : "USD", debit ? amount / 2 : 0, debit ? 0 : amount / 2,
         pick(2) == 0 ? SqlValue("c" + std::to_string(pick(3))) : SqlValue(),
         pick(3) == 0 ? SqlValue("s" + std::to_string(pick(2))) : SqlValue()});
  }

  // A transaction with lines, and now and then an invoice with lines, as a replica writes it.
  std::string insertTransaction(Sql& on) {
    // made_ is not set back when a write is rolled back or a row deleted, so an id is not used
    // twice in a test.
    const std::string id = "t" + std::to_string(++made_);
    const std::string business = pick(4) == 0 ? "b2" : "b1";
    // The dates are nine in all, the 10th to the 12th of January to March (draws of 1 and 2 give
    // 2024-02-12), and the creation times ten. Many transactions therefore share a day, which puts
    // several rows behind one daily figure.
    on.execute(
        "INSERT INTO ledger_transactions (id, business_id, type, status, number, date, "
        "description, reference, currency_code, exchange_rate, amount_minor, created_at) VALUES "
        "(?, ?, ?, 'Posted', ?, ?, ?, ?, 'AFN', '1', 100, ?)",
        {id, business, pick(2) == 0 ? "Sale" : "Expense", maybe("INV-" + std::to_string(made_)),
         "2024-0" + std::to_string(pick(3) + 1) + "-1" + std::to_string(pick(3)), maybe(word()),
         maybe(word()), "2024-01-01T00:00:0" + std::to_string(pick(10)) + ".000Z"});
    // One to three lines, numbered from 1. They need not balance: the derived figures are sums
    // over lines, and the posting engine that would check the entry is not in use here.
    const int lines = static_cast<int>(pick(3)) + 1;
    for (int n = 1; n <= lines; ++n) insertLine(on, id, business, n);
    if (pick(3) == 0) {
      on.execute(
          "INSERT INTO ledger_invoices (transaction_id, business_id, subtotal_minor, "
          "discount_minor, tax_rate, tax_minor, walk_in_name) VALUES (?, ?, 0, 0, '0', 0, ?)",
          {id, business, maybe(word())});
      on.execute(
          "INSERT INTO ledger_invoice_lines (id, transaction_id, business_id, line_number, "
          "description, quantity_minor, unit_price_minor, discount_minor, amount_minor, "
          "category_id, cost_minor, passenger, ticket_number) VALUES (?, ?, ?, 1, ?, 1, 1, 0, 1, "
          "'g', 0, ?, ?)",
          {id + "-i1", id, business, word(), maybe(word()), maybe(word())});
    }
    // The id is listed at once, even inside a transaction that is undone later; the caller that
    // undoes it must put the list back.
    ids_.push_back(id);
    return id;
  }

  // A payment in a transaction of its own, allocating to one or two transactions, some
  // allocations named as an offset names the side it settles. Mostly of a party of its first
  // charge and of that charge's business; now and then of another party (c0-c2, s0-s1) or
  // business, or reversed.
  void insertPayment() {
    // Without a transaction there is nothing to allocate to, and anyTransaction() would pick from
    // an empty list.
    if (ids_.empty()) return;
    const std::string n = std::to_string(++made_);
    const std::string transaction = "pt" + n, payment = "p" + n;
    const std::string first = anyTransaction();
    // The party of one of the charge's lines, the customer where a line has both. There is no row
    // when none of the lines names a party or the transaction has no lines, and the party is then
    // drawn at random below.
    const auto charged = sql().selectOptional(
        "SELECT COALESCE(customer_id, supplier_id) AS party FROM ledger_lines WHERE "
        "transaction_id = ? AND COALESCE(customer_id, supplier_id) IS NOT NULL LIMIT 1",
        {first});
    const std::string business = pick(5) == 0 ? "b2" : businessOf(first);
    // With a party on the charge, three payments in four are of that party, so that many
    // allocations really settle something. The others take c0 to c2 or s0 to s1 with equal chance,
    // which can still hit the right party by luck.
    const std::string party = charged && pick(4) != 0 ? charged->text("party")
                              : pick(2) == 0          ? "c" + std::to_string(pick(3))
                                                      : "s" + std::to_string(pick(2));
    // The customer and supplier on the transaction are drawn without regard to the payment's
    // party, so the two can disagree. One in five is already Reversed when its allocations arrive,
    // which tests the status at insertion as well as at a later update.
    sql().execute(
        "INSERT INTO ledger_transactions (id, business_id, type, status, date, currency_code, "
        "exchange_rate, amount_minor, customer_id, supplier_id, created_at) VALUES "
        "(?, ?, ?, ?, '2024-04-01', 'AFN', '1', 100, ?, ?, '2024-04-01T00:00:00.000Z')",
        {transaction, business, pick(3) == 0 ? "Offset" : "CustomerPayment",
         pick(5) == 0 ? "Reversed" : "Posted", pick(2) == 0 ? SqlValue("c0") : SqlValue(),
         pick(3) == 0 ? SqlValue("s1") : SqlValue()});
    // One payment in six is put in b2 whatever the business of its transaction, so the two rows
    // can name different businesses.
    sql().execute(
        "INSERT INTO ledger_payments (id, business_id, transaction_id, party_id, amount_minor) "
        "VALUES (?, ?, ?, ?, 100)",
        {payment, pick(6) == 0 ? "b2" : business, transaction, party});
    // The first allocation goes to the charge whose party was read above; the second, made half
    // the time, goes to any transaction and may meet the same one again.
    for (std::size_t a = 0, count = pick(2) + 1; a < count; ++a) {
      const std::string target = a == 0 ? first : anyTransaction();
      // A quarter of the ids name the customer side and a quarter the supplier side, as in
      // p12:customer:t3; the other half, as in a12-0, name no side.
      const std::size_t naming = pick(4);
      const std::string id = naming == 0   ? payment + ":customer:" + target
                             : naming == 1 ? payment + ":supplier:" + target
                                           : "a" + n + "-" + std::to_string(a);
      // When both allocations draw the same target and the same named side, their ids are equal,
      // and OR IGNORE drops the second instead of failing the step. The plain ids carry the
      // position a and do not collide.
      sql().execute(
          "INSERT OR IGNORE INTO ledger_allocations (id, payment_id, target_transaction_id, "
          "amount_minor) VALUES (?, ?, ?, ?)",
          {id, payment, target, static_cast<std::int64_t>(pick(200000)) + 1});
    }
    // The payment's transaction goes into payments_ and not into ids_, so anyTransaction() does
    // not offer it as a charge and deleteTransaction() is not called for it.
    payments_.push_back(transaction);
  }

  std::string anyTransaction() { return ids_[pick(ids_.size())]; }
  // The choice is made by SQLite's random(), which the seed of random_ does not govern, so the
  // lines touched can differ between two runs.
  std::string anyLine() {
    return sql().selectSingle("SELECT id FROM ledger_lines ORDER BY random() LIMIT 1").text("id");
  }
  std::string businessOf(const std::string& id) {
    return sql()
        .selectSingle("SELECT business_id FROM ledger_transactions WHERE id = ?", {id})
        .text("business_id");
  }

  // Removes the rows that point at the transaction before the transaction itself, the invoice
  // lines before their invoice. The id must be in ids_, since the erase at the end needs an
  // element that find() has found. A payment's transaction is not in that list and is removed by a
  // write of its own.
  void deleteTransaction(const std::string& id) {
    sql().execute("DELETE FROM ledger_allocations WHERE target_transaction_id = ?", {id});
    for (const char* table : {"ledger_lines", "ledger_invoice_lines", "ledger_invoices"}) {
      sql().execute(std::string("DELETE FROM ") + table + " WHERE transaction_id = ?", {id});
    }
    sql().execute("DELETE FROM ledger_transactions WHERE id = ?", {id});
    ids_.erase(std::find(ids_.begin(), ids_.end(), id));
  }

  // Each search index finds, for pieces of the stored texts, exactly the rows LIKE finds.
  void expectSearchEqualsLike(const std::string& when) {
    struct Column {
      const char* index;
      const char* table;
      const char* column;
    };
    // Each column is searched by itself, so a text found through a neighbouring column of the same
    // index counts as a difference.
    for (const Column& c :
         {Column{"ledger_transactions_search", "ledger_transactions", "description"},
          Column{"ledger_transactions_search", "ledger_transactions", "number"},
          Column{"ledger_invoice_lines_search", "ledger_invoice_lines", "passenger"},
          Column{"ledger_invoices_search", "ledger_invoices", "walk_in_name"}}) {
      for (const char* text : {"cem", "CEMENT", "äbc", "ÄBC", "برنج", "اوړه", "kel", "\u212Ael",
                               "100%", "r_s", "INV-1"}) {
        std::set<std::int64_t> found, liked;
        const std::string index = c.index;
        // Builds an FTS5 query limited to one column, with the text as a quoted phrase: 100%
        // becomes {description}: "100%". The quotes keep signs such as % and - from being read as
        // query syntax, and a quote within the text is doubled. SQLite's built-in lower() folds
        // ASCII letters only, so ÄBC becomes Äbc, the same limit that LIKE has.
        sql().forEach("SELECT rowid FROM " + index + " WHERE " + index + " MATCH '{" + c.column +
                          "}: ' || '\"' || replace(lower(?), '\"', '\"\"') || '\"'",
                      {text}, [&](const SqlRow& row) { found.insert(row.integer("rowid")); });
        // The transactions are indexed under their search keys, the other tables by rowid.
        const std::string key = std::string_view(c.table) == "ledger_transactions"
                                    ? transactionSearchKey("t")
                                    : std::string("t.rowid");
        // The alias t must stay the name handed to transactionSearchKey() above, because the key
        // is an expression over the columns of that alias.
        sql().forEach("SELECT " + key + " AS k FROM " + c.table + " t WHERE " + c.column +
                          " LIKE ? ESCAPE '\\'",
                      {likeContaining(text)}, [&](const SqlRow& row) {
                        // A row beyond the keyed range has no key and is not indexed.
                        if (auto k = row.optionalInteger("k")) liked.insert(*k);
                      });
        // Whole sets are compared, so a row the index has kept too long fails just as a row it has
        // missed.
        EXPECT_EQ(found, liked) << when << ": " << c.table << "." << c.column << " " << text;
      }
    }
  }

  // Declared before sql_ and so destroyed after it: the connection is closed before the directory
  // with its file is removed.
  QTemporaryDir dir_;
  std::string path_;
  std::unique_ptr<Sql> sql_;
  // A fixed seed, so the helpers draw the same numbers in each run with the same standard library.
  std::mt19937_64 random_{20261215};
  // The transactions that can be changed, deleted or allocated to. Every id here must be a row in
  // the file, as businessOf() reads the row it names.
  std::vector<std::string> ids_;
  std::vector<std::string> payments_;  // the payments' transactions
  // One counter for transactions, payments and the rowids given explicitly, raised before each
  // use.
  int made_ = 0;
};

// Compares all the derived tables with the rows after each single write, so a failure names the
// write that caused it and does not surface many steps later.
TEST_F(DerivedTablesTest, StoredFiguresEqualTheRowsAfterRandomWritesOfEveryKind) {
  // A stock to begin with, so that the first steps already find transactions and lines to change.
  for (int i = 0; i < 30; ++i) insertTransaction(sql());
  ASSERT_THAT(differences(), ::testing::IsEmpty());

  struct Write {
    const char* name;
    std::function<void()> apply;
  };
  // Each entry has the same chance at every step; with twenty entries and 300 steps, that is about
  // fifteen turns apiece.
  const std::vector<Write> writes = {
      {"a transaction inserted", [&] { insertTransaction(sql()); }},
      {"a transaction rewritten as a replica does",
       [&] {
         const std::string id = anyTransaction();
         // Deletion and new lines share one transaction, so no other connection sees the
         // transaction without its lines. The new lines take the ids ending in -l1 and -l2 again,
         // and a transaction that had one or three lines ends with two.
         sql().transaction([&] {
           sql().execute("DELETE FROM ledger_lines WHERE transaction_id = ?", {id});
           for (int n = 1; n <= 2; ++n) insertLine(sql(), id, businessOf(id), n);
         });
       }},
      {"a transaction deleted",
       [&] {
         // At least five transactions stay, so the other writes do not run out of rows to pick.
         if (ids_.size() > 5) deleteTransaction(anyTransaction());
       }},
      {"a line's amounts updated",
       [&] {
         // The condition on credit_minor keeps the line one-sided: without it a credit line would
         // gain a foreign debit of 7. When the line picked is a credit, the statement changes
         // nothing.
         sql().execute(
             "UPDATE ledger_lines SET debit_minor = debit_minor * 2, "
             "foreign_debit_minor = foreign_debit_minor + 7 WHERE id = ? AND credit_minor = 0",
             {anyLine()});
       }},
      {"a line's party, currency and account changed",
       [&] {
         // The CASE has no ELSE, so a line with a customer loses it and a line without one gets
         // c9. Neither c9 nor EUR is written by the inserting helpers, so the amounts have to
         // leave one figure and may have to open a new one.
         sql().execute(
             "UPDATE ledger_lines SET customer_id = CASE WHEN customer_id IS NULL THEN 'c9' END, "
             "supplier_id = 's1', currency_code = 'EUR', "
             "account_id = business_id || '-a1' WHERE id = ?",
             {anyLine()});
       }},
      {"a transaction's date, type and texts changed",
       [&] {
         // The date lies after all the dates the helpers give, so the transaction moves to another
         // day, and with type Income to another kind as well. Setting the number to NULL must take
         // its text out of the search index.
         sql().execute(
             "UPDATE ledger_transactions SET date = '2024-12-31', type = 'Income', "
             "description = ?, number = NULL, reference = ? WHERE id = ?",
             {word(), word(), anyTransaction()});
       }},
      {"a transaction's date written in another form, and back",
       [&] {
         // Outside the dated keys: indexed under its rowid alone until its date reads again.
         const std::string id = anyTransaction();
         // Both forms mean 7 February, but only the second has the usual width. The transaction is
         // picked anew each time, so the usual form may reach one still holding the odd form or
         // one that never did.
         const bool odd = pick(2) == 0;
         sql().execute("UPDATE ledger_transactions SET date = ? WHERE id = ?",
                       {odd ? "2024-2-7" : "2024-02-07", id});
       }},
      {"a transaction written with a rowid beyond the keyed range, or one within it",
       [&] {
         // Beyond the range: not in the transactions' search index (its search reads the table).
         const std::string id = "r" + std::to_string(++made_);
         // made_ has just been raised, so each rowid is new: with made_ at 45 the row within the
         // range gets 100045.
         const std::int64_t rowid = (pick(2) == 0 ? kSearchKeyRowSpan : 100000) + made_;
         sql().execute(
             "INSERT INTO ledger_transactions (rowid, id, business_id, type, status, date, "
             "description, currency_code, exchange_rate, amount_minor, created_at) VALUES "
             "(?, ?, 'b1', 'Sale', 'Posted', '2024-03-01', ?, 'AFN', '1', 0, "
             "'2024-01-01T00:00:00.000Z')",
             {rowid, id, word()});
         // The transaction is written without lines; being listed, it may get some from a later
         // rewrite.
         ids_.push_back(id);
       }},
      {"a transaction's creation time changed",
       [&] {
         // The half second puts the new time between those the helpers write: 03.500 sorts after
         // 03.000 and before 04.000, so the order within a day can change while the date stays.
         sql().execute(
             "UPDATE ledger_transactions SET created_at = ? WHERE id = ?",
             {"2024-01-01T00:00:0" + std::to_string(pick(10)) + ".500Z", anyTransaction()});
       }},
      {"a transaction replaced through a conflict (a new rowid, its lines kept)",
       [&] {
         // Under a rowid of a range of its own (beside the ordinary ones and the explicit ones
         // above).
         sql().execute(
             "INSERT OR REPLACE INTO ledger_transactions (rowid, id, business_id, type, status, "
             "number, date, description, reference, currency_code, exchange_rate, amount_minor, "
             "created_at) SELECT ?, id, business_id, type, 'Reversed', number, date, "
             "description, reference, currency_code, exchange_rate, amount_minor, created_at "
             "FROM ledger_transactions WHERE id = ?",
             {50000 + ++made_, anyTransaction()});
       }},
      {"a payment allocated to charges", [&] { insertPayment(); }},
      {"a payment's transaction reversed, posted again, or moved to another party",
       [&] {
         if (payments_.empty()) return;
         // The status swings between the two values, so a reversed payment can come back into
         // force. The customer changes in the same statement, and both effects must be worked out
         // from one old and one new row.
         sql().execute(
             "UPDATE ledger_transactions SET status = CASE status WHEN 'Posted' THEN 'Reversed' "
             "ELSE 'Posted' END, customer_id = ? WHERE id = ?",
             {pick(2) == 0 ? SqlValue("c" + std::to_string(pick(3))) : SqlValue(),
              payments_[pick(payments_.size())]});
       }},
      {"a payment's party or business changed",
       [&] {
         if (payments_.empty()) return;
         // Only the payment row changes here; its transaction keeps its own business and customer,
         // so the two may come to disagree.
         sql().execute(
             "UPDATE ledger_payments SET party_id = ?, business_id = ? WHERE transaction_id = ?",
             {"c" + std::to_string(pick(3)), pick(3) == 0 ? "b2" : "b1",
              payments_[pick(payments_.size())]});
       }},
      {"an allocation's amount changed, or the allocation removed",
       [&] {
         const auto row =
             sql().selectOptional("SELECT id FROM ledger_allocations ORDER BY random() LIMIT 1");
         // Early steps may come before the first payment, and later ones after the last allocation
         // is gone.
         if (!row) return;
         const std::string id = row->text("id");
         if (pick(2) == 0) {
           sql().execute("DELETE FROM ledger_allocations WHERE id = ?", {id});
         } else {
           // The new amount runs from 0 to 899,999, beyond the 200,000 an allocation starts with
           // at most, so a charge can be paid with nothing or with more than it is worth.
           sql().execute("UPDATE ledger_allocations SET amount_minor = ? WHERE id = ?",
                         {static_cast<std::int64_t>(pick(900000)), id});
         }
       }},
      {"a payment removed with its allocations, as a replica removes it",
       [&] {
         if (payments_.empty()) return;
         const std::size_t at = pick(payments_.size());
         const std::string id = payments_[at];
         // The allocations go first because they are found through the payment row; once that is
         // deleted, the subquery would return nothing and they would stay behind.
         sql().execute(
             "DELETE FROM ledger_allocations WHERE payment_id IN "
             "(SELECT id FROM ledger_payments WHERE transaction_id = ?)",
             {id});
         sql().execute("DELETE FROM ledger_payments WHERE transaction_id = ?", {id});
         sql().execute("DELETE FROM ledger_transactions WHERE id = ?", {id});
         payments_.erase(payments_.begin() + static_cast<std::ptrdiff_t>(at));
       }},
      {"an invoice line's texts changed",
       [&] {
         // When there is no invoice line yet, the subquery gives NULL, which equals no rowid, and
         // nothing is changed.
         sql().execute(
             "UPDATE ledger_invoice_lines SET passenger = ?, description = ? WHERE rowid = "
             "(SELECT rowid FROM ledger_invoice_lines ORDER BY random() LIMIT 1)",
             {word(), word()});
       }},
      {"a line replaced through a conflict",
       [&] {
         // The columns are listed in the order of the table, since the INSERT names none. SQLite
         // runs delete triggers for a row that REPLACE removes only with recursive_triggers on,
         // which makes this a different path from a plain deletion followed by an insertion. The
         // old debit must leave the sums as the debit raised by 3 enters them.
         sql().execute(
             "INSERT OR REPLACE INTO ledger_lines SELECT id, transaction_id, business_id, "
             "line_number, account_id, debit_minor + 3, credit_minor, currency_code, "
             "exchange_rate, foreign_debit_minor, foreign_credit_minor, description, "
             "customer_id, supplier_id FROM ledger_lines WHERE id = ? AND credit_minor = 0",
             {anyLine()});
       }},
      {"writes by another connection",
       [&] {
         // The triggers are stored in the file, so they run for this connection too. Its
         // statements commit one by one, and the comparison after the step reads them through
         // sql().
         Sql other(path_);
         other.execute(
             "UPDATE ledger_lines SET credit_minor = credit_minor + 1 WHERE id = ? AND "
             "debit_minor = 0",
             {anyLine()});
         insertTransaction(other);
       }},
      {"a transaction rolled back",
       [&] {
         // insertTransaction() adds an id whose row the rollback takes away. Without the copy put
         // back, a later step would pick a transaction that does not exist.
         const auto kept = ids_;
         try {
           sql().transaction([&] {
             insertTransaction(sql());
             sql().execute("DELETE FROM ledger_lines WHERE id = ?", {anyLine()});
             throw std::runtime_error("undo");
           });
         } catch (const std::runtime_error&) {
         }
         ids_ = kept;
       }},
      {"a savepoint rolled back inside a committed transaction",
       [&] {
         sql().transaction([&] {
           insertTransaction(sql());
           // Copied after the outer insertion and before the inner one, so the list keeps the
           // transaction that is committed and loses only the one undone.
           const auto kept = ids_;
           try {
             sql().transaction([&] {
               insertTransaction(sql());
               throw std::runtime_error("undo");
             });
           } catch (const std::runtime_error&) {
           }
           ids_ = kept;
         });
       }},
  };
  // Noted after each step and not once at the end, because later writes may remove or reverse the
  // payments again.
  bool partlyPaid = false;
  for (int step = 0; step < 300; ++step) {
    const Write& write = writes[pick(writes.size())];
    write.apply();
    ASSERT_THAT(differences(), ::testing::IsEmpty()) << "after step " << step << ": " << write.name;
    partlyPaid = partlyPaid || sql().selectOptional(
                                   "SELECT 1 FROM ledger_open_charges WHERE paid_minor > 0 LIMIT 1");
  }
  expectSearchEqualsLike("after the random writes");
  const auto balances = sql().selectSingle("SELECT COUNT(*) AS n FROM ledger_party_balances");
  EXPECT_GT(balances.integer("n"), 3);  // the mix reached party balances
  EXPECT_TRUE(partlyPaid);  // ... and open charges settled in part by payments
  // With no lines left, the balances must lose their rows altogether; a row left behind with sums
  // of zero fails the count below.
  sql().execute("DELETE FROM ledger_lines");
  EXPECT_THAT(differences(), ::testing::IsEmpty());
  EXPECT_EQ(sql().selectSingle("SELECT COUNT(*) AS n FROM ledger_account_balances").integer("n"),
            0);
}

TEST_F(DerivedTablesTest, MissingOrStaleDerivedTablesAreMadeAgainOnOpen) {
  for (int i = 0; i < 20; ++i) insertTransaction(sql());
  const auto balances = [&] {
    return sql().select("SELECT * FROM ledger_account_balances ORDER BY 1, 2").size();
  };
  // The steps below only add transactions, so the number of balances can grow but not fall under
  // this one.
  const std::size_t expected = balances();
  struct Damage {
    // No statement means that dropDerivedTables() is called instead.
    const char* name;
    const char* statement;
  };
  // The damages follow one another on the same file, each starting from what the open before it
  // has restored.
  for (const Damage& damage : {
           Damage{"everything dropped (a file of an earlier build)", nullptr},
           Damage{"a trigger dropped", "DROP TRIGGER ledger_lines_derived_update"},
           Damage{"another definition version", "UPDATE ledger_derived_state SET version = 0"},
           Damage{"a search index dropped", "DROP TABLE ledger_invoices_search"},
           Damage{"the statement index dropped", "DROP INDEX ledger_transactions_statement"},
           Damage{"a party entry trigger dropped",
                  "DROP TRIGGER ledger_transactions_entries_update"},
           // What the build before the party entries left: the rest as it is today, one
           // version (2) for every object, and rows written since that build (below) that the
           // entries must hold.
           Damage{"a file of the build before the party entries",
                  "DROP TABLE ledger_party_entries; "
                  "DROP TRIGGER ledger_lines_entries_insert; "
                  "DROP TRIGGER ledger_lines_entries_delete; "
                  "DROP TRIGGER ledger_lines_entries_update; "
                  "DROP TRIGGER ledger_transactions_entries_insert; "
                  "DROP TRIGGER ledger_transactions_entries_delete; "
                  "DROP TRIGGER ledger_transactions_entries_update; "
                  "DROP TABLE ledger_derived_state; "
                  "CREATE TABLE ledger_derived_state (version INTEGER NOT NULL); "
                  "INSERT INTO ledger_derived_state VALUES (2)"},
       }) {
    SCOPED_TRACE(damage.name);
    if (damage.statement) {
      sql().executeScript(damage.statement);
    } else {
      dropDerivedTables(sql());
    }
    // Rows written while the figures are missing or stale are counted after the next open.
    insertTransaction(sql());
    // migrate() on a new connection is the step of an open that finds and makes the missing parts.
    sql_ = std::make_unique<Sql>(path_);
    AppDatabase::migrate(sql());
    EXPECT_THAT(differences(), ::testing::IsEmpty());
    EXPECT_GE(balances(), expected);
    // The state of each of the twelve parts.
    EXPECT_EQ(sql()
                  .selectSingle("SELECT COUNT(DISTINCT part) AS n FROM ledger_derived_state")
                  .integer("n"),
              12);
    // The comparison above would also pass over rows without any party; this makes sure that there
    // were entries to compare.
    EXPECT_GT(sql().selectSingle("SELECT COUNT(*) AS n FROM ledger_party_entries").integer("n"), 0);
  }
  expectSearchEqualsLike("after the rebuilds");
  // The file keeps the schema version of its tables: an earlier application opens it.
  EXPECT_EQ(sql().userVersion(), AppDatabase::kSchemaVersion);
}

TEST_F(DerivedTablesTest, SearchIndexesMergeOnlyInTheStepsAskedForAndStillFindWhatLikeFinds) {
  // Reads the setting from the table in which FTS5 keeps the options of an index. With automerge
  // at 0, FTS5 does not merge segments a little at a time within ordinary writes.
  const auto automerge = [&](const std::string& index) {
    return sql()
        .selectSingle("SELECT v FROM " + index + "_config WHERE k = 'automerge'")
        .integer("v");
  };
  for (const char* index :
       {"ledger_transactions_search", "ledger_invoice_lines_search", "ledger_invoices_search"}) {
    EXPECT_EQ(automerge(index), 0) << index;
  }
  // A file whose index merges in its commits (an earlier build's) is set right on open.
  sql().execute(
      "INSERT INTO ledger_transactions_search (ledger_transactions_search, rank) "
      "VALUES ('automerge', 4)");
  sql_ = std::make_unique<Sql>(path_);
  AppDatabase::migrate(sql());
  EXPECT_EQ(automerge("ledger_transactions_search"), 0);

  // Every write commits on its own: a segment each, left for the steps to merge.
  for (int i = 0; i < 60; ++i) insertTransaction(sql());
  // Deletions leave entries of their own in the index, so the merging has to deal with removed
  // rows as well as added ones.
  for (int i = 0; i < 10; ++i) deleteTransaction(anyTransaction());
  // mergeSearchIndexes() does one step and returns true while it has found work. The limit of 1000
  // turns a merge that does not finish into a failure instead of a test that hangs.
  int steps = 0;
  while (mergeSearchIndexes(sql())) ASSERT_LT(++steps, 1000) << "the merging never ends";
  // At least one step must have merged something, or the comparisons below would say nothing about
  // merging.
  EXPECT_GT(steps, 0);
  EXPECT_FALSE(mergeSearchIndexes(sql()));
  EXPECT_THAT(differences(), ::testing::IsEmpty());
  expectSearchEqualsLike("after merging");
}

TEST_F(DerivedTablesTest, AnUpgradedOlderFileGetsItsFiguresFromItsRows) {
  sql_.reset();
  const std::string old = dir_.filePath("old.sqlite").toStdString();
  {
    // The block closes the connection that makes the old file, so migrate() meets it through a new
    // one, as on a real open.
    Sql file(old);
    createFileOfVersion(file, 5);
  }
  Sql file(old);
  AppDatabase::migrate(file);
  EXPECT_THAT(derivedTableDifferences(file), ::testing::IsEmpty());
  // Fixed figures beside the comparison: derivedTableDifferences() would also be satisfied if the
  // upgrade had lost the rows, whereas these need the one line of a1 with its 500000.
  const auto row = file.selectSingle(
      "SELECT debit_minor, line_count FROM ledger_account_balances WHERE account_id = 'a1'");
  EXPECT_EQ(row.integer("debit_minor"), 500000);
  EXPECT_EQ(row.integer("line_count"), 1);
}

TEST_F(DerivedTablesTest, ASumLeavingTheIntegerRangeFailsItsWriteAndKeepsTheFigures) {
  const std::string id = insertTransaction(sql());
  const auto figures = [&] {
    std::vector<std::vector<SqlValue>> rows;
    sql().forEach("SELECT * FROM ledger_account_balances ORDER BY 1, 2", {},
                  [&](const SqlRow& row) {
                    std::vector<SqlValue> values;
                    for (std::size_t i = 0; i < row.size(); ++i) values.push_back(row[i]);
                    rows.push_back(std::move(values));
                  });
    return rows;
  };
  // All columns of all balances, so that a change to any figure is seen and not only one to the
  // account written to.
  const auto before = figures();
  // Either amount fits an integer by itself, being 5 below the largest value, but the two together
  // do not. Both go to the same account in one statement, so whatever the first line had already
  // added must be undone when the write fails. Line numbers 9 and 10 stay clear of the 1 to 3 that
  // insertTransaction() uses.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 5;
  EXPECT_THROW(sql().execute("INSERT INTO ledger_lines (id, transaction_id, business_id, "
                             "line_number, account_id, debit_minor, credit_minor, currency_code, "
                             "exchange_rate, foreign_debit_minor, foreign_credit_minor) VALUES "
                             "('x1', ?, ?, 9, ?, ?, 0, 'AFN', '1', 0, 0), "
                             "('x2', ?, ?, 10, ?, ?, 0, 'AFN', '1', 0, 0)",
                             {id, businessOf(id), businessOf(id) + "-a1", huge, id, businessOf(id),
                              businessOf(id) + "-a1", huge}),
               SqlError);
  EXPECT_EQ(figures(), before);
  // Equal balances alone would not show a line left behind in the rows; recomputing from the rows
  // does.
  EXPECT_THAT(differences(), ::testing::IsEmpty());
}

TEST_F(DerivedTablesTest, ABackupCopyHoldsTheRowsWithoutTheDerivedTables) {
  for (int i = 0; i < 10; ++i) insertTransaction(sql());
  // The fixture's connection is closed first, so that AppDatabase alone has the file open while it
  // copies.
  sql_.reset();
  const std::string copy = dir_.filePath("copy.sqlite").toStdString();
  {
    AppDatabase db(path_);
    runToCompletion(db.backupTo(copy));
    db.close();
  }
  // Opened without migrate(), which would make the derived tables again and hide what the copy
  // holds.
  Sql file(copy, Sql::OpenMode::readOnly);
  // Counts every trigger and view, and the tables by name. The pattern on _search also takes in
  // the tables FTS5 keeps beside an index, whose names begin with the index's name; the
  // underscores are escaped because LIKE would otherwise let them stand for any character.
  EXPECT_EQ(file.selectSingle("SELECT COUNT(*) AS n FROM sqlite_master WHERE type IN "
                              "('trigger', 'view') OR (type = 'table' AND (sql LIKE "
                              "'CREATE VIRTUAL%' OR name LIKE 'ledger\\_%\\_search%' ESCAPE '\\' "
                              "OR name IN ('ledger_account_balances', 'ledger_party_balances', "
                              "'ledger_transaction_days', 'ledger_party_entries', "
                              "'ledger_open_charges', 'ledger_derived_state')))")
                .integer("n"),
            0);
  EXPECT_EQ(file.selectSingle("SELECT COUNT(*) AS n FROM ledger_transactions").integer("n"), 10);
  // WAL mode is recorded in the file itself, so reading delete here shows that the copy does not
  // carry it and can be opened without the side files that WAL needs.
  EXPECT_EQ(file.selectSingle("PRAGMA journal_mode").text("journal_mode"), "delete");
}

}  // namespace
}  // namespace quenvar::testing
