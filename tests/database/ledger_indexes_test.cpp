// The indexes of the ledger that version 6 added: a new file has them, an older file gains them in
// its upgrade, a version-6 file written without them gains them when it opens (and loses the
// indexes of earlier builds that no statement reads any more, also after an earlier build made
// them again), and the queries they serve use them.
#include "database/app_database.h"
#include "database/derived_tables.h"

#include "old_schemas.h"
#include "platform/async.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace quenvar;
using quenvar::testing::createFileOfVersion;

namespace {

const std::set<std::string> kLedgerIndexes = {
    "ledger_allocations_payment", "ledger_allocations_target", "ledger_lines_account",
    "ledger_lines_business_customer", "ledger_lines_business_supplier",
    "ledger_invoice_lines_transaction", "ledger_transactions_business_date",
    "ledger_transactions_business_request",
    // made with the derived tables (derived_tables.h)
    "ledger_transactions_statement", "ledger_transactions_reversal",
    "ledger_open_charges_transaction"};

std::set<std::string> indexesOf(Sql& sql) {
  std::set<std::string> names;
  for (const auto& row : sql.select("SELECT name FROM sqlite_master WHERE type = 'index' AND sql "
                                    "IS NOT NULL ORDER BY name")) {
    names.insert(row.text("name"));
  }
  return names;
}

std::string planOf(Sql& sql, const std::string& query, const SqlArgs& args) {
  std::string plan;
  for (const auto& row : sql.select("EXPLAIN QUERY PLAN " + query, args)) {
    plan += row.text("detail") + "\n";
  }
  return plan;
}

class LedgerIndexesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string file(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }
  QTemporaryDir dir_;
};

TEST_F(LedgerIndexesTest, ANewFileHasThemAndTheDeclarationsNameTheirColumns) {
  EXPECT_EQ(LedgerLines::tableSpec().createIndexStatement(LedgerLines::tableSpec().indexes.at(0)),
            "CREATE INDEX IF NOT EXISTS \"ledger_lines_account\" ON \"ledger_lines\" "
            "(\"account_id\");");
  EXPECT_EQ(LedgerTransactions::tableSpec().indexes.at(0).addedInVersion, 6);
  Sql sql(file("new.sqlite"));
  AppDatabase::migrate(sql);
  EXPECT_EQ(indexesOf(sql), kLedgerIndexes);
}

TEST_F(LedgerIndexesTest, EveryOlderVersionGainsThemInItsUpgrade) {
  for (int version = 1; version <= 5; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::string path = file("v" + std::to_string(version) + ".sqlite");
    {
      Sql old(path);
      createFileOfVersion(old, version);
      EXPECT_TRUE(indexesOf(old).empty());
    }
    Sql sql(path);
    AppDatabase::migrate(sql);
    EXPECT_EQ(sql.userVersion(), 6);
    EXPECT_EQ(indexesOf(sql), kLedgerIndexes);
    EXPECT_EQ(sql.selectSingle("PRAGMA integrity_check").text("integrity_check"), "ok");
  }
}

TEST_F(LedgerIndexesTest, AVersionSixFileWithoutThemGainsThemWhenItOpens) {
  std::string path = file("six.sqlite");
  {
    Sql sql(path);
    AppDatabase::migrate(sql);
    for (const std::string& name : kLedgerIndexes) sql.execute("DROP INDEX " + name);
    ASSERT_TRUE(indexesOf(sql).empty());
    // The indexes of the lines by business and account that earlier builds made.
    sql.execute(
        "CREATE INDEX ledger_lines_business_account ON ledger_lines (business_id, account_id, "
        "debit_minor, credit_minor)");
    sql.execute(
        "CREATE INDEX ledger_lines_business_account_amounts ON ledger_lines (business_id, "
        "account_id, debit_minor, credit_minor, foreign_debit_minor, foreign_credit_minor)");
  }
  {
    AppDatabase db(path);
    auto names = runToCompletion(db.run([](Sql& sql) { return indexesOf(sql); }));
    EXPECT_EQ(names, kLedgerIndexes);
  }
  // Opening again writes nothing more.
  {
    Sql again(path);
    AppDatabase::migrate(again);
    EXPECT_EQ(indexesOf(again), kLedgerIndexes);
    // An earlier build opens the file and makes the index of its schema again, as its open does;
    // its writes keep it.
    again.execute(
        "CREATE INDEX IF NOT EXISTS \"ledger_lines_business_account_amounts\" ON \"ledger_lines\" "
        "(\"business_id\", \"account_id\", \"debit_minor\", \"credit_minor\", "
        "\"foreign_debit_minor\", \"foreign_credit_minor\")");
    EXPECT_EQ(again.selectSingle("PRAGMA integrity_check").text("integrity_check"), "ok");
  }
  Sql later(path);
  AppDatabase::migrate(later);
  EXPECT_EQ(indexesOf(later), kLedgerIndexes);
  // The retired index's pages are freed without being overwritten; the connection keeps the
  // setting it had for everything else.
  Sql fresh(file("fresh.sqlite"));
  EXPECT_EQ(later.selectSingle("PRAGMA secure_delete").integer("secure_delete"),
            fresh.selectSingle("PRAGMA secure_delete").integer("secure_delete"));
}

// Making the index of a large book's lines takes seconds: the open tells its progress while it
// is made, and, when the derived tables are made too, tells both as one rising share.
TEST_F(LedgerIndexesTest, TheOpenTellsItsProgressWhileItMakesAMissingIndex) {
  for (const bool derivedToo : {false, true}) {
    SCOPED_TRACE(derivedToo ? "the index and the derived tables" : "the index alone");
    std::string path = file(derivedToo ? "both.sqlite" : "index.sqlite");
    {
      Sql sql(path);
      AppDatabase::migrate(sql);
      if (derivedToo) dropDerivedTables(sql);
      sql.execute("DROP INDEX ledger_lines_account");
      sql.execute("PRAGMA foreign_keys = OFF");  // lines alone, as many as a large book's
      sql.execute(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
          "INSERT INTO ledger_lines (id, transaction_id, business_id, line_number, account_id, "
          "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
          "foreign_credit_minor) "
          "SELECT 'l' || i, 't' || (i / 2), 'b1', i % 2, 'a' || (i % 50), i, 0, 'AFN', '1', i, 0 "
          "FROM n");
    }
    AppDatabase db(path);
    std::vector<double> shares;
    QObject listener;
    QObject::connect(&db, &AppDatabase::derivedTablesProgress, &listener,
                     [&](double share) { shares.push_back(share); });
    EXPECT_EQ(runToCompletion(db.run([](Sql& sql) { return indexesOf(sql); })), kLedgerIndexes);
    db.close();
    ASSERT_GE(shares.size(), 3u);
    EXPECT_EQ(shares.front(), 0.0);
    EXPECT_EQ(shares.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_TRUE(std::adjacent_find(shares.begin(), shares.end()) == shares.end())
        << "each share is told once";
  }
}

TEST_F(LedgerIndexesTest, TheAccountStatementAndTheIdempotencyLookupUseThem) {
  Sql sql(file("plan.sqlite"));
  AppDatabase::migrate(sql);
  // The statement of a cash account finds the account's lines; the sums per account are stored.
  std::string account = planOf(sql,
                               "SELECT l.transaction_id, l.foreign_debit_minor FROM ledger_lines l "
                               "WHERE l.business_id = ? AND l.account_id = ?",
                               {"b1", "a1"});
  EXPECT_NE(account.find("INDEX ledger_lines_account (account_id=?)"), std::string::npos)
      << account;
  std::string lookup = planOf(
      sql, "SELECT id FROM ledger_transactions WHERE business_id = ? AND client_request_id = ?",
      {"b1", "r1"});
  EXPECT_NE(lookup.find("INDEX ledger_transactions_business_request"), std::string::npos) << lookup;
}

}  // namespace

namespace {

TEST_F(LedgerIndexesTest, StatementsAndPagesReadTheirIndexesWithoutSortingTheBook) {
  EXPECT_EQ(LedgerLines::tableSpec().createIndexStatement(LedgerLines::tableSpec().indexes.at(1)),
            "CREATE INDEX IF NOT EXISTS \"ledger_lines_business_customer\" ON \"ledger_lines\" "
            "(\"business_id\", \"customer_id\", \"currency_code\", \"transaction_id\", "
            "\"foreign_debit_minor\", \"foreign_credit_minor\", \"debit_minor\", "
            "\"credit_minor\") WHERE customer_id IS NOT NULL;");
  Sql sql(file("plans.sqlite"));
  AppDatabase::migrate(sql);
  const std::string statement = planOf(
      sql,
      "SELECT transaction_id, SUM(foreign_debit_minor), SUM(foreign_credit_minor) FROM "
      "ledger_lines WHERE business_id = ? AND customer_id = ? AND currency_code = ? GROUP BY "
      "transaction_id",
      {"b1", "c1", "AFN"});
  EXPECT_NE(statement.find("COVERING INDEX ledger_lines_business_customer"), std::string::npos)
      << statement;
  const std::string page = planOf(sql,
                                  "SELECT id FROM ledger_transactions WHERE business_id = ? AND "
                                  "date BETWEEN ? AND ? ORDER BY date DESC, created_at DESC "
                                  "LIMIT 50 OFFSET 100",
                                  {"b1", "2025-01-01", "2025-01-31"});
  EXPECT_NE(page.find("INDEX ledger_transactions_business_date"), std::string::npos) << page;
  EXPECT_EQ(page.find("TEMP B-TREE"), std::string::npos) << page;
}

}  // namespace
