// The derived tables are kept in parts: an open makes again only the parts a book lacks or holds
// in another definition, from the rows, and keeps the others untouched; it reports the share of
// the work done, rising to 1; stopped half way, it leaves the file as it was. The books are real
// files with a few hundred postings made by the posting engine.
#include "database/app_database.h"
#include "database/derived_tables.h"
#include "platform/async.h"
#include "support/posted_book.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quenvar::testing {
namespace {

const std::vector<std::string> kEntries = {"ledger_party_entries",
                                           "ledger_lines_entries_insert",
                                           "ledger_lines_entries_delete",
                                           "ledger_lines_entries_update",
                                           "ledger_transactions_entries_insert",
                                           "ledger_transactions_entries_delete",
                                           "ledger_transactions_entries_update"};
const std::vector<std::string> kBalances = {
    "ledger_account_balances", "ledger_party_balances", "ledger_lines_derived_insert",
    "ledger_lines_derived_delete", "ledger_lines_derived_update"};
const std::vector<std::string> kStatement = {"ledger_transactions_statement"};
const std::vector<std::string> kReversal = {"ledger_transactions_reversal"};
// The open charges and the triggers of the five sets that keep them.
const std::vector<std::string> kOpenCharges = [] {
  std::vector<std::string> out = {"ledger_open_charges", "ledger_open_charges_transaction"};
  for (const char* set :
       {"ledger_lines_open_charges", "ledger_transactions_open_charges",
        "ledger_transactions_paid_charges", "ledger_payments_open_charges",
        "ledger_allocations_open_charges"}) {
    for (const char* event : {"_insert", "_delete", "_update"}) {
      out.push_back(std::string(set) + event);
    }
  }
  return out;
}();
// The days of the party statements, kept from the party entries (made again with them).
const std::vector<std::string> kPartyDays = {"ledger_party_days", "ledger_party_days_insert",
                                             "ledger_party_days_delete",
                                             "ledger_party_days_update"};
// The entries of the cash and bank accounts with the triggers of the lines, the transactions and
// the cash accounts, and their days.
const std::vector<std::string> kAccountEntries = [] {
  std::vector<std::string> out = {"ledger_account_entries"};
  for (const char* set : {"ledger_lines_account_entries", "ledger_transactions_account_entries",
                          "ledger_cash_accounts_account_entries", "ledger_account_days"}) {
    for (const char* event : {"_insert", "_delete", "_update"}) {
      out.push_back(std::string(set) + event);
    }
  }
  out.push_back("ledger_account_days");
  return out;
}();
const std::vector<std::string> kTransactionsSearch = {
    "ledger_transactions_search", "ledger_transactions_search_insert",
    "ledger_transactions_search_delete", "ledger_transactions_search_update"};
const std::vector<std::string> kInvoicesSearch = {
    "ledger_invoices_search", "ledger_invoices_search_insert", "ledger_invoices_search_delete",
    "ledger_invoices_search_update"};

std::set<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::set<std::string> out;
  for (const auto& part : parts) out.insert(part.begin(), part.end());
  return out;
}

class DerivedPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("book.sqlite").toStdString();
    reopen();
    book_ = std::make_unique<PostedBook>(sql());
    post(240);
  }

  Sql& sql() { return *sql_; }

  // Opens the file again as the application does, with a hook that records what it makes.
  void reopen(const DerivedTablesProgress& progress = {}) {
    sql_.reset();
    sql_ = std::make_unique<Sql>(path_);
    made_.clear();
    sql_->setStatementHook([this](std::string_view text) {
      for (const char* kind :
           {"CREATE TABLE ", "CREATE VIRTUAL TABLE ", "CREATE INDEX ", "CREATE TRIGGER "}) {
        // The schema's own indexes are made "IF NOT EXISTS" on every open.
        if (text.starts_with(kind) &&
            !text.substr(std::string_view(kind).size()).starts_with("IF ")) {
          const std::string rest(text.substr(std::string_view(kind).size()));
          made_.insert(rest.substr(0, rest.find(' ')));
        }
      }
    });
    AppDatabase::migrate(*sql_, progress);
    sql_->setStatementHook({});
  }

  void post(int count) { book_->post(sql(), count); }

  std::vector<std::vector<SqlValue>> rows(const std::string& query) {
    std::vector<std::vector<SqlValue>> out;
    sql().forEach(query, {}, [&](const SqlRow& row) {
      std::vector<SqlValue> values;
      for (std::size_t i = 0; i < row.size(); ++i) values.push_back(row[i]);
      out.push_back(std::move(values));
    });
    return out;
  }

  std::int64_t count(const std::string& query) {
    return sql().selectSingle("SELECT COUNT(*) AS n FROM (" + query + ")").integer("n");
  }

  QTemporaryDir dir_;
  std::string path_;
  std::unique_ptr<Sql> sql_;
  std::unique_ptr<PostedBook> book_;
  std::set<std::string> made_;
};

TEST_F(DerivedPartsTest, AnOpenMakesAgainOnlyThePartsTheFileLacksOrHoldsInAnotherDefinition) {
  // The figures a fresh build makes from the rows, for comparison.
  const auto freshEntries = [&] {
    rebuildDerivedTables(sql());
    return rows("SELECT * FROM ledger_party_entries ORDER BY 1, 2, 3, 4, 5, 6, 7, 8");
  };
  struct Case {
    const char* name;
    const char* damage;
    std::set<std::string> made;
  };
  const std::vector<Case> cases = {
      // Files of the builds that kept one version for every object: none held the open
      // charges or the reversals' index.
      {"a file of the build before the party entries", kEarlierBuildScript,
       joined({kEntries, kOpenCharges, kReversal, kPartyDays, kAccountEntries})},
      {"a file of the first build (one version, 1, for every object)",
       "DROP TABLE ledger_derived_state; "
       "CREATE TABLE ledger_derived_state (version INTEGER NOT NULL); "
       "INSERT INTO ledger_derived_state VALUES (1)",
       joined({kEntries, kStatement, kTransactionsSearch, kOpenCharges, kReversal, kPartyDays,
               kAccountEntries})},
      {"a trigger of the balances gone", "DROP TRIGGER ledger_lines_derived_update",
       joined({kBalances})},
      {"the statement index gone", "DROP INDEX ledger_transactions_statement",
       joined({kStatement})},
      {"a search index of another definition",
       "DROP TRIGGER ledger_transactions_search_delete; "
       "CREATE TRIGGER ledger_transactions_search_delete AFTER DELETE ON ledger_transactions "
       "BEGIN SELECT 1; END",
       joined({kTransactionsSearch})},
      {"the party entries of another version",
       "UPDATE ledger_derived_state SET version = 7 WHERE part = 'party_entries'",
       joined({kEntries, kPartyDays})},
      {"a file of the build before the account entries",
       "DROP TABLE ledger_account_entries; DROP TABLE ledger_account_days; "
       "DROP TRIGGER ledger_lines_account_entries_insert; "
       "DROP TRIGGER ledger_lines_account_entries_delete; "
       "DROP TRIGGER ledger_lines_account_entries_update; "
       "DROP TRIGGER ledger_transactions_account_entries_insert; "
       "DROP TRIGGER ledger_transactions_account_entries_delete; "
       "DROP TRIGGER ledger_transactions_account_entries_update; "
       "DROP TRIGGER ledger_cash_accounts_account_entries_insert; "
       "DROP TRIGGER ledger_cash_accounts_account_entries_delete; "
       "DROP TRIGGER ledger_cash_accounts_account_entries_update; "
       "DELETE FROM ledger_derived_state WHERE part IN ('account_entries', 'account_days')",
       joined({kAccountEntries})},
      {"a state of a later build's form",
       "DROP TABLE ledger_derived_state; CREATE TABLE ledger_derived_state (v TEXT)",
       joined({kEntries,
               kPartyDays,
               kAccountEntries,
               kBalances,
               kStatement,
               kReversal,
               kOpenCharges,
               kTransactionsSearch,
               kInvoicesSearch,
               {"ledger_transaction_days", "ledger_transactions_days_insert",
                "ledger_transactions_days_delete", "ledger_transactions_days_update",
                "ledger_invoice_lines_search", "ledger_invoice_lines_search_insert",
                "ledger_invoice_lines_search_delete", "ledger_invoice_lines_search_update"}})},
      {"nothing missing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = freshEntries();
    ASSERT_GT(expected.size(), 200u);
    sql().executeScript(c.damage);
    // Rows written by the earlier build, which kept none of the parts it did not know.
    post(12);
    // A mark in every table an open must keep: a rebuilt table loses it.
    sql().execute("INSERT INTO ledger_transaction_days VALUES ('mark', '2024-01-01', 'Sale', 1)");
    sql().execute(
        "INSERT INTO ledger_invoices_search (rowid, walk_in_name) VALUES (-7, 'zzzmark')");
    const bool entriesKept = !c.made.count("ledger_party_entries");
    if (entriesKept) {
      sql().execute(
          "INSERT INTO ledger_party_entries VALUES ('mark', 'customer', 'p', 'AFN', "
          "'2024-01-01', 'x', 0, 0, 0)");
    }
    std::vector<double> shares;
    DerivedTablesProgress progress;
    progress.onProgress = [&](double share) { shares.push_back(share); };
    reopen(progress);

    EXPECT_EQ(made_, c.made.empty()
                         ? std::set<std::string>{}
                         : joined({{c.made.begin(), c.made.end()}, {"ledger_derived_state"}}));
    EXPECT_EQ(count("SELECT 1 FROM ledger_transaction_days WHERE business_id = 'mark'"),
              c.made.count("ledger_transaction_days") ? 0 : 1);
    EXPECT_EQ(count("SELECT rowid FROM ledger_invoices_search WHERE ledger_invoices_search "
                    "MATCH 'zzzmark'"),
              c.made.count("ledger_invoices_search") ? 0 : 1);
    sql().executeScript(
        "DELETE FROM ledger_transaction_days WHERE business_id = 'mark'; "
        "DELETE FROM ledger_party_entries WHERE business_id = 'mark'");
    if (!c.made.count("ledger_invoices_search")) {
      sql().execute(
          "INSERT INTO ledger_invoices_search (ledger_invoices_search, rowid, walk_in_name) "
          "VALUES ('delete', -7, 'zzzmark')");
    }
    if (!entriesKept) {
      // What the open made holds what a fresh build of the same rows holds.
      const auto made = rows("SELECT * FROM ledger_party_entries ORDER BY 1, 2, 3, 4, 5, 6, 7, 8");
      EXPECT_EQ(made, freshEntries());
      EXPECT_GT(made.size(), expected.size());
    }
    EXPECT_THAT(derivedTableDifferences(sql()), ::testing::IsEmpty());
    // The share rises from 0 to 1 when rows were read again, and nothing is told otherwise.
    if (c.made.empty()) {
      EXPECT_THAT(shares, ::testing::IsEmpty());
    } else {
      ASSERT_GE(shares.size(), 2u);
      EXPECT_EQ(shares.front(), 0.0);
      EXPECT_EQ(shares.back(), 1.0);
      EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
      EXPECT_EQ(std::adjacent_find(shares.begin(), shares.end()), shares.end());
    }
    // Once opened, the file is current: the next open makes nothing.
    reopen();
    EXPECT_THAT(made_, ::testing::IsEmpty());
  }
}

TEST_F(DerivedPartsTest, AnOpenStoppedHalfWayLeavesTheFileAsItWas) {
  sql().executeScript(kEarlierBuildScript);
  const auto schema = rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
  const auto days = rows("SELECT * FROM ledger_transaction_days ORDER BY 1, 2, 3");
  // A full rebuild, stopped once a share of it is done.
  sql().execute("DROP TABLE ledger_account_balances");
  const auto damaged = rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
  std::atomic<bool> stop = false;
  std::vector<double> shares;
  DerivedTablesProgress progress;
  progress.onProgress = [&](double share) {
    shares.push_back(share);
    if (share > 0) stop = true;
  };
  progress.stop = &stop;
  try {
    reopen(progress);
    ADD_FAILURE() << "the open was not stopped";
  } catch (const SqlError& error) {
    EXPECT_EQ(error.primaryCode(), SQLITE_INTERRUPT) << error.what();
  }
  EXPECT_GE(shares.size(), 2u);
  EXPECT_LT(shares.back(), 1.0);
  sql_ = std::make_unique<Sql>(path_);
  EXPECT_EQ(rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"), damaged);
  EXPECT_NE(damaged, schema);
  EXPECT_EQ(rows("SELECT * FROM ledger_derived_state"), rows("SELECT 2"));
  EXPECT_EQ(rows("SELECT * FROM ledger_transaction_days ORDER BY 1, 2, 3"), days);
  // The next open goes through.
  reopen();
  EXPECT_THAT(derivedTableDifferences(sql()), ::testing::IsEmpty());
}

TEST_F(DerivedPartsTest, TheDatabaseReportsItsPreparingAndCanBeStoppedWhileItPrepares) {
  sql().executeScript(kEarlierBuildScript);
  sql_.reset();
  {
    // Told on the thread that listens, rising to 1, before the first job's answer.
    AppDatabase db(path_);
    std::vector<double> shares;
    QObject listener;
    QObject::connect(&db, &AppDatabase::derivedTablesProgress, &listener,
                     [&](double share) { shares.push_back(share); });
    const auto entries = runToCompletion(db.run([](Sql& sql) {
      return sql.selectSingle("SELECT COUNT(*) AS n FROM ledger_party_entries").integer("n");
    }));
    EXPECT_GT(entries, 200);
    ASSERT_GE(shares.size(), 2u);
    EXPECT_EQ(shares.front(), 0.0);
    EXPECT_EQ(shares.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    db.close();
  }
  {
    // A current file opens as before, with nothing told; stopping it afterwards does nothing.
    AppDatabase db(path_);
    int told = 0;
    QObject listener;
    QObject::connect(&db, &AppDatabase::derivedTablesProgress, &listener, [&] { ++told; });
    EXPECT_EQ(runToCompletion(db.run([](Sql& sql) { return sql.userVersion(); })), 6);
    db.interruptOpening();
    EXPECT_EQ(runToCompletion(db.run([](Sql& sql) { return sql.userVersion(); })), 6);
    EXPECT_EQ(told, 0);
    db.close();
  }
  {
    Sql file(path_);
    file.executeScript(kEarlierBuildScript);
  }
  {
    // Stopped from the worker as soon as it reports: the open fails, the jobs with it.
    AppDatabase db(path_);
    QObject::connect(
        &db, &AppDatabase::derivedTablesProgress, &db, [&db] { db.interruptOpening(); },
        Qt::DirectConnection);
    EXPECT_THROW(runToCompletion(db.run([](Sql& sql) { return sql.userVersion(); })), SqlError);
    db.close();
  }
  Sql file(path_, Sql::OpenMode::readOnly);
  EXPECT_EQ(file.selectSingle("SELECT version FROM ledger_derived_state").integer("version"), 2);
  EXPECT_FALSE(
      file.selectOptional("SELECT 1 FROM sqlite_master WHERE name = 'ledger_party_entries'"));
}

}  // namespace
}  // namespace quenvar::testing
