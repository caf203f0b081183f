// The twenty tables through their row and value-set types, on a real file, synchronously.
#include "database/tables.h"
#include "database/app_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <functional>
#include <string>

using namespace quenvar;

namespace {

// Parts left out default to zero, so at(2024, 3, 21, 9) is nine o'clock UTC exactly. The last
// argument counts microseconds, not milliseconds: 678000 is the .678 that the text form test
// expects.
DateTime at(int y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0,
            unsigned us = 0) {
  return DateTime::utcFromParts(y, mo, d, h, mi, s, us);
}

// GoogleTest builds a new fixture object for each test, so the tests never see each other's rows:
// each opens its own database file in its own temporary directory. The helpers work on that one
// connection, and a test that needs parent rows calls seedLedger itself. Some tests leave it out
// on purpose, because they expect empty tables or a missing business.
class TablesTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE returns from SetUp when the directory could not be made, so no file is opened at
  // an unusable path. The migration has to follow the opening at once, since it creates the tables
  // that the tests write to.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    sql_ = std::make_unique<Sql>(dir_.filePath("tables.sqlite").toStdString());
    AppDatabase::migrate(*sql_);
  }

  // A business with a cash account, a category, a customer, a supplier and one posted sale.
  void seedLedger() {
    // Leaves businesses b1 and b2, accounts a1 and a2, customer p1 and transactions t1 and t2,
    // with no ledger lines, payments or invoices. Businesses go in first because accounts and
    // parties are refused without one. b2 exists so that tests can show which rules hold per
    // business and which across the file.
    t_.ledgerBusinesses().insert(sql(),
                                 LedgerBusinessesCompanion::insert("b1", "Shop", "AFN", created_));
    t_.ledgerBusinesses().insert(sql(),
                                 LedgerBusinessesCompanion::insert("b2", "Other", "USD", created_));
    t_.ledgerAccounts().insert(
        sql(), LedgerAccountsCompanion::insert("a1", "b1", "1100", "Cash", "Asset"));
    t_.ledgerAccounts().insert(
        sql(), LedgerAccountsCompanion::insert("a2", "b1", "4100", "Sales", "Income"));
    t_.ledgerParties().insert(
        sql(), LedgerPartiesCompanion::insert("p1", "b1", "Customer", "C1", "Karim", "AFN",
                                              created_, created_));
    // t1 is the sale that lines, invoices and allocations are hung on. Its amount of 500000 is
    // 50.00, as one minor unit is a ten-thousandth.
    t_.ledgerTransactions().insert(
        sql(), LedgerTransactionsCompanion::insert("t1", "b1", "Sale", "Posted", "2024-03-21",
                                                   "AFN", "1", 500000, created_));
    // t2 is a payment of 200000, or 20.00, from the same day range. Payment records name it, while
    // their allocations name the sale t1.
    t_.ledgerTransactions().insert(
        sql(), LedgerTransactionsCompanion::insert("t2", "b1", "CustomerPayment", "Posted",
                                                   "2024-03-22", "AFN", "1", 200000, created_));
  }

  // Fixes the business, account, currency and rate, so a case states just what the table's rules
  // look at: the line number within its transaction and the four amounts. The order is debit,
  // credit, foreign debit, foreign credit; line("l2", "t1", 3, 100, 0, 0, 5) therefore has a local
  // debit of 100 against a foreign credit of 5.
  LedgerLinesCompanion line(std::string id, std::string transaction, std::int64_t number,
                            std::int64_t debit, std::int64_t credit, std::int64_t foreignDebit,
                            std::int64_t foreignCredit) {
    return LedgerLinesCompanion::insert(std::move(id), std::move(transaction), "b1", number, "a1",
                                        debit, credit, "AFN", "1", foreignDebit, foreignCredit);
  }

  // Valid from SetUp onwards; before that the pointer is null.
  Sql& sql() { return *sql_; }
  // A table name cannot be bound as a parameter, so it is joined into the statement text. Pass
  // literal names of existing tables.
  std::int64_t count(const char* table) {
    return sql().selectSingle(std::string("SELECT COUNT(*) AS n FROM ") + table).integer("n");
  }

  // Declared before the connection because members are destroyed in reverse order: the database is
  // closed first and its directory removed afterwards.
  QTemporaryDir dir_;
  std::unique_ptr<Sql> sql_;
  // The fixture's address serves as the database object the tables belong to. The equality test
  // relies on this when it builds a table description from the same pointer and expects the same
  // hash.
  DatabaseTables t_{this};
  // Has a fraction of 123 milliseconds, so a round trip that dropped the fraction of a second
  // would fail the comparison.
  DateTime created_ = at(2024, 3, 21, 8, 30, 0, 123000);
};

// ---- round trips --------------------------------------------------------------------------------

// Inserts `values`, reads the one row back and compares it with `expected`; then writes the row
// again whole and reads it back equal.
template <typename Table>
void roundTrip(Sql& sql, const Table& table, const typename Table::CompanionType& values,
               const typename Table::RowType& expected) {
  // Many tables pass through this one function, so a failure would otherwise not tell which table
  // it came from.
  SCOPED_TRACE(table.tableName());
  table.insert(sql, values);
  // The key is taken from the expected row, which also tests that the table builds a condition
  // finding exactly that row.
  auto row = table.selectSingle(sql, table.primaryKeyOf(expected));
  EXPECT_EQ(row, expected) << row.toString() << "\n" << expected.toString();
  EXPECT_EQ(row.hash(), expected.hash());
  // The row must go before it can be inserted again under the same key. This works while nothing
  // else refers to it, so a parent has to make its round trip before its children are written.
  EXPECT_EQ(table.deleteWhere(sql, table.primaryKeyOf(row)), 1);
  table.insertRow(sql, row);
  // The row is left in the table on purpose. Later round trips build on it: the allocation y1:t1
  // needs the payment record y1 to be there.
  EXPECT_EQ(table.selectSingle(sql, table.primaryKeyOf(row)), row);
}

TEST_F(TablesTest, EveryTableRoundTripsThroughItsRowAndValueSetTypes) {
  // Supplies the parents for what follows, such as account a1 for the cash account and transaction
  // t1 for the ledger line.
  seedLedger();

  roundTrip(
      sql(), t_.localBusinesses(),
      LocalBusinessesCompanion::insert("b1", "u1", "Shop", "AFN", "Owner", "[\"a\"]", created_),
      LocalBusiness{"b1", "u1", "Shop", "AFN", "Owner", "[\"a\"]", created_});
  roundTrip(sql(), t_.currencies(), CurrenciesCompanion::insert("IRR", "Rial", "﷼", 0),
            LocalCurrency{"IRR", "Rial", "﷼", 0});
  {
    // insert() takes the required columns; the optional ones are set on the value set afterwards.
    // The number of attempts is given nowhere, so the 0 in the expected row is the column's
    // default.
    auto values = SyncQueueCompanion::insert("q1", "b1", "Customer", "p1", "customer.create", "{}",
                                             "q1", SyncStatus::pendingUpload, created_, created_);
    values.lastError = "network";
    values.nextAttemptAt = at(2024, 3, 21, 9);
    roundTrip(sql(), t_.syncQueue(), values,
              SyncQueueEntry{"q1", "b1", "Customer", "p1", "customer.create", "{}", "q1",
                             SyncStatus::pendingUpload, 0, "network", created_, created_,
                             at(2024, 3, 21, 9)});
  }
  // With just the business id given, the pulled sequence reads back as 0 and the time of the last
  // sync as null.
  roundTrip(sql(), t_.syncMetadata(), SyncMetadataCompanion::insert("b1"),
            SyncMetadataEntry{"b1", 0, std::nullopt});
  roundTrip(sql(), t_.localSettings(), LocalSettingsCompanion::insert("ui.theme", ""),
            LocalSetting{"ui.theme", ""});
  {
    auto values = LedgerBusinessesCompanion::insert("b3", "Cloud", "USD", created_);
    values.mode = "cloud";
    // Both this and the mode differ from their defaults, 1 and "local", so a value lost on the way
    // to the file would show.
    values.fiscalYearStartMonth = 4;
    roundTrip(sql(), t_.ledgerBusinesses(), values,
              LedgerBusiness{"b3", "Cloud", "USD", 4, "cloud", created_});
  }
  {
    auto values = LedgerAccountsCompanion::insert("a3", "b1", "1101", "Till", "Asset");
    // The parent is the seeded cash account a1. The three flags are left to their defaults: not a
    // group, not a system account, active.
    values.parentId = "a1";
    values.currencyCode = "AFN";
    roundTrip(sql(), t_.ledgerAccounts(), values,
              LedgerAccount{"a3", "b1", "1101", "Till", "Asset", "a1", false, false, true, "AFN"});
  }
  {
    auto values = LedgerPartiesCompanion::insert("p2", "b1", "Supplier", "S1", "Nasir", "USD",
                                                 created_, created_);
    values.phone = "+93700000001";
    // A limit of zero is not the same as no limit. It has to come back as 0 and not as null.
    values.creditLimitMinor = 0;
    values.linkedPartyId = "p1";
    roundTrip(sql(), t_.ledgerParties(), values,
              LedgerParty{"p2", "b1", "Supplier", "S1", "Nasir", "+93700000001", std::nullopt,
                          std::nullopt, std::nullopt, 0, "USD", false, 1, std::nullopt, created_,
                          created_, "p1"});
  }
  roundTrip(sql(), t_.ledgerCashAccounts(),
            LedgerCashAccountsCompanion::insert("c1", "b1", "Cash box", "Cash", "AFN", "a1"),
            LedgerCashAccount{"c1", "b1", "Cash box", "Cash", "AFN", "a1", std::nullopt,
                              std::nullopt, true});
  roundTrip(sql(), t_.ledgerCategories(),
            LedgerCategoriesCompanion::insert("k1", "b1", "Sales", "Income", "a2"),
            LedgerCategory{"k1", "b1", "Sales", "Income", "a2", true});
  {
    // The exchange rate travels as text, so its eight decimals come back digit for digit with no
    // rounding through a floating-point number.
    auto values = LedgerTransactionsCompanion::insert("t3", "b1", "Sale", "Posted", "2024-03-23",
                                                      "USD", "70.12345678", 10000, created_);
    values.number = "INV-000002";
    values.customerId = "p1";
    values.saleKind = "Goods";
    values.clientRequestId = "t3";
    // The row is filled by position in the order of its fields, which is not the order of
    // insert()'s arguments: the amount comes before the customer, and the creation time is last.
    LedgerTransaction expected{"t3",         "b1",          "Sale",       "Posted",
                               "INV-000002", "2024-03-23",  std::nullopt, std::nullopt,
                               "USD",        "70.12345678", 10000,        "p1",
                               std::nullopt, std::nullopt,  std::nullopt, std::nullopt,
                               std::nullopt, "Goods",       "t3",         created_};
    roundTrip(sql(), t_.ledgerTransactions(), values, expected);
  }
  roundTrip(sql(), t_.ledgerLines(), line("l1", "t1", 1, 500000, 0, 500000, 0),
            LedgerLine{"l1", "t1", "b1", 1, "a1", 500000, 0, "AFN", "1", 500000, 0, std::nullopt,
                       std::nullopt, std::nullopt});
  // Must come before the allocation below, which SQLite refuses while the payment record it names
  // is missing.
  roundTrip(sql(), t_.ledgerPayments(),
            LedgerPaymentsCompanion::insert("y1", "b1", "t2", "p1", 200000),
            LedgerPayment{"y1", "b1", "t2", "p1", 200000});
  roundTrip(sql(), t_.ledgerAllocations(),
            LedgerAllocationsCompanion::insert("y1:t1", "y1", "t1", 200000),
            LedgerAllocation{"y1:t1", "y1", "t1", 200000});
  roundTrip(sql(), t_.ledgerRates(),
            LedgerRatesCompanion::insert("b1", "USD", "2024-03-21", "70.12345678"),
            LedgerRate{"b1", "USD", "2024-03-21", "70.12345678"});
  roundTrip(
      sql(), t_.ledgerFiscalYears(),
      LedgerFiscalYearsCompanion::insert("f1", "b1", "FY 2024/2025", "2024-03-21", "2025-03-20"),
      LedgerFiscalYear{"f1", "b1", "FY 2024/2025", "2024-03-21", "2025-03-20", false});
  {
    auto values = LedgerItemsCompanion::insert("i1", "b1", "Ticket", "Service", created_);
    values.salePriceMinor = 1250000;
    values.priceCurrencyCode = "AFN";
    roundTrip(
        sql(), t_.ledgerItems(), values,
        LedgerItem{"i1", "b1", "Ticket", "Service", std::nullopt, std::nullopt, 1250000, "AFN",
                   std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, created_});
  }
  // An invoice has no id of its own: its first column is the id of its transaction, here t1, and
  // is the primary key. A transaction can thus have one invoice at most.
  roundTrip(sql(), t_.ledgerInvoices(),
            LedgerInvoicesCompanion::insert("t1", "b1", 500000, 0, "12.5", 0),
            LedgerInvoice{"t1", "b1", 500000, 0, "12.5", 0, std::nullopt});
  {
    // The values given to insert() and the fields of the row part ways after the quantity: item
    // and unit are optional and absent here, so they appear as nulls in the expected row.
    auto values = LedgerInvoiceLinesCompanion::insert("t1:item:1", "t1", "b1", 1, "Kabul-Dubai",
                                                      25000, 200000, 0, 500000, "k1", 0);
    values.passenger = "Maryam";
    values.travelDate = "2024-04-01";
    roundTrip(sql(), t_.ledgerInvoiceLines(), values,
              LedgerInvoiceLine{"t1:item:1", "t1", "b1", 1, std::nullopt, "Kabul-Dubai", 25000,
                                std::nullopt, 200000, 0, 500000, "k1", std::nullopt, 0, "Maryam",
                                std::nullopt, "2024-04-01"});
  }

  // The counters table is written only by the counter statement and read through its rows.
  const char* counter =
      "INSERT INTO ledger_sequences (business_id, prefix, last_value) VALUES (?, ?, 1) "
      "ON CONFLICT (business_id, prefix) DO UPDATE SET last_value = last_value + 1 "
      "RETURNING last_value";
  // Inserting and counting up happen in one statement, so there is no gap between reading the last
  // number and storing the next. The first call for a business and prefix inserts 1; a later one
  // meets the conflict, adds 1 and returns the value just stored.
  auto next = [&](const char* business, const char* prefix) {
    return sql().selectSingle(counter, {business, prefix}).integer("last_value");
  };
  // Counters are separate per business and prefix: b1's INV goes to 1 and 2, while b1's RCV and
  // b2's INV both start at 1.
  EXPECT_EQ(next("b1", "INV"), 1);
  EXPECT_EQ(next("b1", "INV"), 2);
  EXPECT_EQ(next("b1", "RCV"), 1);
  EXPECT_EQ(next("b2", "INV"), 1);
  // The explicit order makes the positions predictable: (b1, INV), (b1, RCV), (b2, INV). The first
  // therefore holds 2.
  auto sequences = t_.ledgerSequences().select(sql(), Where::all(), "business_id, prefix");
  ASSERT_EQ(sequences.size(), 3u);
  EXPECT_EQ(sequences[0], (LedgerSequence{"b1", "INV", 2}));
}

// The defaults come from the table definitions and not from the value sets, so the test writes the
// required columns and looks at what SQLite filled in.
TEST_F(TablesTest, AbsentColumnsTakeTheirDefaults) {
  seedLedger();
  // The condition uses column names as they are in SQL. The 1 and "local" in the expected row were
  // not given by seedLedger.
  EXPECT_EQ(t_.ledgerBusinesses().selectSingle(sql(), t_.ledgerBusinesses().equals({{"id", "b1"}})),
            (LedgerBusiness{"b1", "Shop", "AFN", 1, "local", created_}));
  auto account =
      t_.ledgerAccounts().selectSingle(sql(), t_.ledgerAccounts().equals({{"id", "a1"}}));
  EXPECT_FALSE(account.isGroup);
  EXPECT_FALSE(account.isSystem);
  EXPECT_TRUE(account.isActive);
  EXPECT_EQ(account.parentId, std::nullopt);
  // Reading without a condition is enough, as p1 is the one party that seedLedger writes.
  auto party = t_.ledgerParties().selectSingle(sql(), Where::all());
  EXPECT_FALSE(party.isArchived);
  EXPECT_EQ(party.version, 1);
  EXPECT_EQ(party.creditLimitMinor, std::nullopt);

  // The status is given here because, unlike the number of attempts, it has no default to fall
  // back on.
  t_.syncQueue().insert(
      sql(), SyncQueueCompanion::insert("q1", "b1", "Customer", "p1", "customer.create", "{}", "q1",
                                        SyncStatus::pendingUpload, created_, created_));
  auto entry = t_.syncQueue().selectSingle(sql(), Where::all());
  EXPECT_EQ(entry.attempts, 0);
  EXPECT_EQ(entry.lastError, std::nullopt);
  EXPECT_EQ(entry.nextAttemptAt, std::nullopt);

  t_.ledgerFiscalYears().insert(
      sql(), LedgerFiscalYearsCompanion::insert("f1", "b1", "FY 2024", "2024-01-01", "2024-12-31"));
  EXPECT_FALSE(t_.ledgerFiscalYears().selectSingle(sql(), Where::all()).isClosed);
  t_.ledgerItems().insert(sql(),
                          LedgerItemsCompanion::insert("i1", "b1", "Tea", "Goods", created_));
  EXPECT_TRUE(t_.ledgerItems().selectSingle(sql(), Where::all()).isActive);
}

// ---- refusals -----------------------------------------------------------------------------------

TEST_F(TablesTest, ValidationRefusesBadValueSetsBeforeAnySqlRuns) {
  using Reason = ValidationFailure::Reason;
  // Varies the two columns with length rules and keeps the rest fixed. The key stays the same too,
  // which matters when several accepted cases are written in turn.
  auto business = [&](std::string name, std::string currency) {
    return LocalBusinessesCompanion::insert("b1", "u1", std::move(name), std::move(currency),
                                            "Owner", "[]", created_);
  };
  // 150 letters are 300 bytes in UTF-8 but 150 UTF-16 units. The case is accepted, which shows
  // that the limit does not count bytes.
  std::string dari150;
  for (int i = 0; i < 150; ++i) dari150 += "ب";  // two UTF-8 bytes, one UTF-16 unit each
  // 76 characters make 152 UTF-16 units, two over the limit of 150. The case is refused, which
  // shows that the limit counts units and not characters.
  std::string emoji76;
  for (int i = 0; i < 76; ++i) emoji76 += "😀";  // four UTF-8 bytes, two UTF-16 units each

  // An empty list of failures means that the write has to succeed. Otherwise the list must match
  // exactly, including its order.
  struct Case {
    const char* what;
    LocalBusinessesCompanion values;
    std::vector<ValidationFailure> failures;
  };
  // The number in a failure is the limit that was broken: 150 or 1 for the name, 3 for the
  // currency. The last case breaks two rules and expects both, so validation goes on after the
  // first failure and reports in column order.
  const Case cases[] = {
      {"name of 150", business(std::string(150, 'x'), "AFN"), {}},
      {"name of 150 Dari letters", business(dari150, "AFN"), {}},
      {"name of 151", business(std::string(151, 'x'), "AFN"), {{"name", Reason::tooLong, 150}}},
      {"name of 152 UTF-16 units", business(emoji76, "AFN"), {{"name", Reason::tooLong, 150}}},
      {"empty name", business("", "AFN"), {{"name", Reason::tooShort, 1}}},
      {"two-letter currency", business("Shop", "AF"), {{"baseCurrencyCode", Reason::tooShort, 3}}},
      {"four-letter currency",
       business("", "AFNX"),
       {{"name", Reason::tooShort, 1}, {"baseCurrencyCode", Reason::tooLong, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second argument tells validation that the values are meant for an insert, where a
    // missing required column counts as a failure.
    EXPECT_EQ(t_.localBusinesses().validateIntegrity(c.values, true), c.failures);
    if (c.failures.empty()) {
      // The two accepted cases share one primary key. A plain insert of the second would collide
      // with the first, so it replaces it.
      t_.localBusinesses().insert(sql(), c.values, InsertMode::insertOrReplace);
    } else {
      try {
        // Validation runs before the statement, so the refusal has to arrive as InvalidDataError
        // and not as an SqlError from the database.
        t_.localBusinesses().insert(sql(), c.values);
        FAIL() << "expected InvalidDataError";
      } catch (const InvalidDataError& e) {
        EXPECT_EQ(e.failures(), c.failures);
        // The message names the refused value set by its whole text form.
        EXPECT_EQ(
            std::string(e.what()).rfind(
                "Invalid data: " + c.values.toString() + " cannot be written because:\n- ", 0),
            0u)
            << e.what();
      }
    }
  }
  // A whole row refused names the row.
  LocalBusiness stored = t_.localBusinesses().selectSingle(sql(), Where::all());
  // The row read here is the one left by the accepted cases. Emptying its name breaks the minimum
  // length of 1, now through the path that writes a whole row.
  stored.name.clear();
  try {
    t_.localBusinesses().replace(sql(), stored);
    FAIL() << "expected InvalidDataError";
  } catch (const InvalidDataError& e) {
    // rfind starting at position 0 can match at the beginning of the text and nowhere else, so a
    // result of 0 means that the message starts with this prefix.
    EXPECT_EQ(std::string(e.what()).rfind("Invalid data: " + stored.toString(), 0), 0u) << e.what();
    EXPECT_NE(stored.toString().find("LocalBusiness(id: b1"), std::string::npos);
  }
  EXPECT_THROW(t_.currencies().insert(sql(), CurrenciesCompanion::insert("AF", "Afghani", "؋", 2)),
               InvalidDataError);
  EXPECT_THROW(t_.ledgerBusinesses().insert(
                   sql(), LedgerBusinessesCompanion::insert("b9", "Shop", "AFGN", created_)),
               InvalidDataError);
  // The test never calls seedLedger, so a count of 0 shows that the refused values left no row
  // behind.
  EXPECT_EQ(count("currencies"), 0);
  EXPECT_EQ(count("ledger_businesses"), 0);
}

TEST_F(TablesTest, AnEmptyValueSetUpdatesNothingAndFailsAnInsertPerRequiredColumn) {
  using Reason = ValidationFailure::Reason;
  // A fresh value set has no column given. In an update that means "leave everything alone", so
  // validation with false finds nothing to object to; in an insert it means that the required
  // columns are missing.
  LedgerPartiesCompanion empty;
  EXPECT_TRUE(t_.ledgerParties().validateIntegrity(empty, false).empty());
  EXPECT_EQ(t_.ledgerParties().update(sql(), empty, Where::all()), 0);
  std::vector<ValidationFailure> expected;
  // These eight are the columns with neither a default nor permission to be null. isArchived and
  // version are missing from the list because they have defaults, and fields such as phone because
  // they may be null. The order is that of the table's columns.
  for (const char* field :
       {"id", "businessId", "kind", "code", "name", "currencyCode", "createdAt", "updatedAt"}) {
    expected.push_back({field, Reason::requiredButAbsent, 0});
  }
  EXPECT_EQ(t_.ledgerParties().validateIntegrity(empty, true), expected);
  EXPECT_THROW(t_.ledgerParties().insert(sql(), empty), InvalidDataError);

  // A given null for a column that is not nullable fails, also when the column has a default.
  ColumnMap nullMode;
  // An SqlValue without an argument is null, and adding it makes the column given. That is
  // different from absent: absent would let the default apply, while a given null asks for NULL to
  // be stored.
  nullMode.add("mode", SqlValue());
  // Validated as an update, so the columns missing from the map are not reported and the null is
  // the single failure.
  EXPECT_EQ(validateColumns(LedgerBusinesses::tableSpec(), nullMode, false),
            (std::vector<ValidationFailure>{{"mode", Reason::notNullable, 0}}));
}

// The status is the exception to the checks on required columns: validation lets its absence pass,
// and the NOT NULL rule of the table turns it away.
TEST_F(TablesTest, TheQueueStatusIsLeftToSqlite) {
  auto entry = SyncQueueCompanion::insert("q1", "b1", "Customer", "p1", "customer.create", "{}",
                                          "q1", SyncStatus::pendingUpload, created_, created_);
  // insert() demands a status, so the value set is built complete and the status is taken out
  // afterwards.
  entry.status = Value<SyncStatus>::absent();
  EXPECT_TRUE(t_.syncQueue().validateIntegrity(entry, true).empty());
  try {
    t_.syncQueue().insert(sql(), entry);
    FAIL() << "NOT NULL should refuse the absent status";
  } catch (const SqlError& e) {
    // This is SQLite's extended code, which names the broken constraint. The plain
    // SQLITE_CONSTRAINT would not tell NOT NULL from UNIQUE.
    EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_NOTNULL);
  }
  // A stored name that is not a SyncStatus makes reading the row fail.
  sql().execute(
      "INSERT INTO sync_queue (id, business_id, entity_type, entity_id, operation, payload_json, "
      "idempotency_key, status, created_at, updated_at) VALUES ('q2', 'b1', 'Item', 'i1', "
      "'item.create', '{}', 'q2', 'waiting', '2024-01-01T00:00:00.000Z', "
      "'2024-01-01T00:00:00.000Z')");
  // The row had to be written as raw SQL, since the enum has no value for 'waiting'. SQLite stores
  // the text without objection, so the error appears when the row is read.
  EXPECT_THROW(t_.syncQueue().select(sql()), RowReadError);
}

// The rows written first are what the cases collide with or depend on. The cases then run in order
// on the same file, and what an accepted case writes stays there for those after it, so reordering
// them can change their results.
TEST_F(TablesTest, SqliteRefusesWhatTheSchemaForbids) {
  seedLedger();
  // b2 gets an account 1100 although b1 has one already. This insert has to succeed, since account
  // codes are unique within a business and not across the file.
  t_.ledgerAccounts().insert(sql(),
                             LedgerAccountsCompanion::insert("a9", "b2", "1100", "Cash", "Asset"));
  t_.ledgerCategories().insert(
      sql(), LedgerCategoriesCompanion::insert("k1", "b1", "Sales", "Income", "a2"));
  t_.ledgerPayments().insert(sql(),
                             LedgerPaymentsCompanion::insert("y1", "b1", "t2", "p1", 200000));
  // Takes number 2 in t1. The case with l6 collides with it, while l7 uses number 2 in t2 and is
  // accepted. The line also keeps t1 from being deleted.
  t_.ledgerLines().insert(sql(), line("l1", "t1", 2, 500000, 0, 500000, 0));
  // Takes the single invoice t1 can have, so that a second one is refused by the primary key.
  t_.ledgerInvoices().insert(sql(), LedgerInvoicesCompanion::insert("t1", "b1", 500000, 0, "0", 0));
  // The idempotency key differs from the row's id here, so that a later row can have a new id and
  // still repeat the key.
  t_.syncQueue().insert(
      sql(), SyncQueueCompanion::insert("q1", "b1", "Customer", "p1", "customer.create", "{}",
                                        "key", SyncStatus::pendingUpload, created_, created_));

  // The writes are kept as functions and not run while the list is built, so that the loop can put
  // each in its own transaction.
  struct Case {
    const char* what;
    std::function<void()> write;
    int code;  // SQLite's extended code, 0 when the write must succeed
  };
  auto party = [&](std::string id, std::string business, std::string kind, std::string code) {
    return LedgerPartiesCompanion::insert(std::move(id), std::move(business), std::move(kind),
                                          std::move(code), "Name", "AFN", created_, created_);
  };
  // A party's code is unique together with its business and kind. p2 repeats (b1, Customer, C1)
  // and is refused; p3 differs in kind and p4 in business, so both are accepted. Among the line
  // cases, a local debit with a foreign credit is refused and so is a negative amount, while a
  // foreign debit alone and a line of zeros are allowed.
  const Case cases[] = {
      {"second customer with the same code",
       [&] { t_.ledgerParties().insert(sql(), party("p2", "b1", "Customer", "C1")); },
       SQLITE_CONSTRAINT_UNIQUE},
      {"supplier with that code",
       [&] { t_.ledgerParties().insert(sql(), party("p3", "b1", "Supplier", "C1")); }, 0},
      {"customer of another business with that code",
       [&] { t_.ledgerParties().insert(sql(), party("p4", "b2", "Customer", "C1")); }, 0},
      {"party of no business",
       [&] { t_.ledgerParties().insert(sql(), party("p5", "nope", "Customer", "C9")); },
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"second account 1100 in one business",
       [&] {
         t_.ledgerAccounts().insert(
             sql(), LedgerAccountsCompanion::insert("a8", "b1", "1100", "Cash 2", "Asset"));
       },
       SQLITE_CONSTRAINT_UNIQUE},
      {"account of no business",
       [&] {
         t_.ledgerAccounts().insert(
             sql(), LedgerAccountsCompanion::insert("a7", "nope", "1200", "Bank", "Asset"));
       },
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"cash account on no ledger account",
       [&] {
         t_.ledgerCashAccounts().insert(
             sql(), LedgerCashAccountsCompanion::insert("c1", "b1", "Box", "Cash", "AFN", "nope"));
       },
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"is_archived 2", [&] { sql().execute("UPDATE ledger_parties SET is_archived = 2"); },
       SQLITE_CONSTRAINT_CHECK},
      {"is_active 2 on a category",
       [&] { sql().execute("UPDATE ledger_categories SET is_active = 2"); },
       SQLITE_CONSTRAINT_CHECK},
      {"is_group 2 on an account",
       [&] { sql().execute("UPDATE ledger_accounts SET is_group = 2"); }, SQLITE_CONSTRAINT_CHECK},
      {"line debit 100 with a foreign credit of 5",
       [&] { t_.ledgerLines().insert(sql(), line("l2", "t1", 3, 100, 0, 0, 5)); },
       SQLITE_CONSTRAINT_CHECK},
      {"line with only a foreign debit",
       [&] { t_.ledgerLines().insert(sql(), line("l3", "t1", 4, 0, 0, 3, 0)); }, 0},
      {"line of zeros", [&] { t_.ledgerLines().insert(sql(), line("l4", "t1", 5, 0, 0, 0, 0)); },
       0},
      {"negative credit", [&] { t_.ledgerLines().insert(sql(), line("l5", "t1", 6, 0, -1, 0, 0)); },
       SQLITE_CONSTRAINT_CHECK},
      {"second line 2 of one transaction",
       [&] { t_.ledgerLines().insert(sql(), line("l6", "t1", 2, 1, 0, 1, 0)); },
       SQLITE_CONSTRAINT_UNIQUE},
      {"line 2 of another transaction",
       [&] { t_.ledgerLines().insert(sql(), line("l7", "t2", 2, 1, 0, 1, 0)); }, 0},
      {"line of no transaction",
       [&] { t_.ledgerLines().insert(sql(), line("l8", "nope", 1, 1, 0, 1, 0)); },
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"second payment record of one transaction",
       [&] {
         // t2 already has the payment record y1. The new id y2 does not help, because the
         // transaction may appear once in this table.
         t_.ledgerPayments().insert(sql(),
                                    LedgerPaymentsCompanion::insert("y2", "b1", "t2", "p1", 1));
       },
       SQLITE_CONSTRAINT_UNIQUE},
      {"allocation of no payment record",
       [&] {
         t_.ledgerAllocations().insert(sql(),
                                       LedgerAllocationsCompanion::insert("x1", "y9", "t1", 1));
       },
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"allocation after its payment record",
       [&] {
         // This allocation is accepted and stays. It is the reason why deleting y1 in the next
         // case is refused.
         t_.ledgerAllocations().insert(sql(),
                                       LedgerAllocationsCompanion::insert("x2", "y1", "t1", 1));
       },
       0},
      {"deleting a payment record with allocations",
       [&] {
         t_.ledgerPayments().deleteWhere(sql(), t_.ledgerPayments().equals({{"id", "y1"}}));
       },
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"deleting a transaction with lines",
       [&] {
         t_.ledgerTransactions().deleteWhere(sql(), t_.ledgerTransactions().equals({{"id", "t1"}}));
       },
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"plain insert of an existing rate",
       [&] {
         auto rate = LedgerRatesCompanion::insert("b1", "USD", "2024-01-10", "70");
         // The first insert of the pair succeeds and the second breaks the primary key. As both
         // run in one transaction, the first is undone as well, which the count after the loop
         // confirms.
         t_.ledgerRates().insert(sql(), rate);
         t_.ledgerRates().insert(sql(), rate);
       },
       SQLITE_CONSTRAINT_PRIMARYKEY},
      {"second invoice of one transaction",
       [&] {
         t_.ledgerInvoices().insert(sql(),
                                    LedgerInvoicesCompanion::insert("t1", "b1", 1, 0, "0", 0));
       },
       SQLITE_CONSTRAINT_PRIMARYKEY},
      {"item of no business",
       [&] {
         t_.ledgerItems().insert(
             sql(), LedgerItemsCompanion::insert("i1", "nope", "Tea", "Goods", created_));
       },
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"invoice line of no business",
       [&] {
         t_.ledgerInvoiceLines().insert(
             sql(), LedgerInvoiceLinesCompanion::insert("n1", "t1", "nope", 1, "Tea", 10000, 1, 0,
                                                        1, "k1", 0));
       },
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"two invoice lines numbered 1, naming no item or category",
       [&] {
         // Shows what the table leaves open: line numbers may repeat within an invoice, and item
         // and category ids are stored without a check that such rows exist. The business id, by
         // contrast, is checked, as the case before shows.
         auto first = LedgerInvoiceLinesCompanion::insert("n2", "t1", "b1", 1, "Tea", 25000, 1, 0,
                                                          1, "no-such-category", 0);
         first.itemId = "no-such-item";
         t_.ledgerInvoiceLines().insert(sql(), first);
         t_.ledgerInvoiceLines().insert(
             sql(), LedgerInvoiceLinesCompanion::insert("n3", "t1", "b1", 1, "Sugar", 10000, 1, 0,
                                                        1, "k1", 0));
       },
       0},
      {"is_closed 2",
       [&] {
         // Raw SQL is needed because the typed field is a bool and cannot carry a 2. Without a
         // list of columns the values follow the physical column order, so the last one is
         // is_closed.
         sql().execute(
             "INSERT INTO ledger_fiscal_years VALUES ('f1', 'b1', 'FY', '2024-01-01', "
             "'2024-12-31', 2)");
       },
       SQLITE_CONSTRAINT_CHECK},
      {"second queue row with the same idempotency key",
       [&] {
         t_.syncQueue().insert(sql(), SyncQueueCompanion::insert(
                                          "q2", "b1", "Customer", "p1", "customer.update", "{}",
                                          "key", SyncStatus::pendingUpload, created_, created_));
       },
       SQLITE_CONSTRAINT_UNIQUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.code == 0) {
      // Accepted writes are run in a transaction too, so they also have to survive the commit.
      EXPECT_NO_THROW(sql().transaction(c.write));
      continue;
    }
    try {
      sql().transaction(c.write);
      // Unlike FAIL, this records the failure without leaving the test, so the remaining cases
      // still run.
      ADD_FAILURE() << "expected SQLite to refuse";
    } catch (const SqlError& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
    }
  }
  EXPECT_EQ(count("ledger_rates"), 0);  // the refused case rolled back as a whole
  // The second payment record was refused and so was the deletion of y1, which leaves exactly that
  // one.
  EXPECT_EQ(count("ledger_payments"), 1);

  // Deleted in the right order, a transaction can go.
  sql().transaction([&] {
    // Rows that name t1 go before t1 itself. The payment record y1 can stay, as it belongs to t2.
    sql().execute("DELETE FROM ledger_allocations");
    // Limited to t1, because the accepted case l7 left a line on t2 that has nothing to do with
    // this deletion.
    sql().execute("DELETE FROM ledger_lines WHERE transaction_id = 't1'");
    sql().execute("DELETE FROM ledger_invoice_lines");
    sql().execute("DELETE FROM ledger_invoices");
    EXPECT_EQ(
        t_.ledgerTransactions().deleteWhere(sql(), t_.ledgerTransactions().equals({{"id", "t1"}})),
        1);
  });
}

TEST_F(TablesTest, DeferredForeignKeysAreCheckedAtCommit) {
  // seedLedger is not called, so business b1 does not exist and the party has no parent.
  auto orphan = LedgerPartiesCompanion::insert("p1", "b1", "Customer", "C1", "Karim", "AFN",
                                               created_, created_);
  EXPECT_THROW(sql().transaction([&] {
    // Holds foreign key checks back until the commit, for the current transaction. Without it the
    // insert below would fail on the spot.
    sql().execute("PRAGMA defer_foreign_keys = ON");
    t_.ledgerParties().insert(sql(), orphan);  // no business yet: accepted until the commit
  }),
               SqlError);
  // The failed commit has to leave nothing behind, including the party whose insert was accepted
  // at first.
  EXPECT_EQ(count("ledger_parties"), 0);
  sql().transaction([&] {
    // SQLite switches this setting off again at each commit or rollback, so the second transaction
    // has to ask for it anew.
    sql().execute("PRAGMA defer_foreign_keys = ON");
    t_.ledgerParties().insert(sql(), orphan);
    // The business arrives after the party that names it but before the commit, and the check
    // looks at the state at that point.
    t_.ledgerBusinesses().insert(sql(),
                                 LedgerBusinessesCompanion::insert("b1", "Shop", "AFN", created_));
  });
  EXPECT_EQ(count("ledger_parties"), 1);
}

// ---- writes -------------------------------------------------------------------------------------

TEST_F(TablesTest, UpsertsBatchesUpdatesAndReturning) {
  seedLedger();
  // Insert-or-update on the primary key: one row with the second value.
  t_.localSettings().upsert(sql(), LocalSettingsCompanion::insert("ui.language", "fa-AF"));
  t_.localSettings().upsert(sql(), LocalSettingsCompanion::insert("ui.language", "en"));
  // Comparing the whole list shows two things at once: the second value won, and there is no
  // second row.
  EXPECT_EQ(t_.localSettings().select(sql()), (std::vector<LocalSetting>{{"ui.language", "en"}}));

  SyncMetadataCompanion first = SyncMetadataCompanion::insert("b1");
  first.lastPulledSequence = 10;
  t_.syncMetadata().upsert(sql(), first);
  SyncMetadataCompanion second = SyncMetadataCompanion::insert("b1");
  second.lastPulledSequence = 12;
  second.lastSuccessfulSyncAt = created_;
  // The row for b1 exists already, so the sequence goes from 10 to 12 and the time of the last
  // sync, null until now, is filled in.
  t_.syncMetadata().upsert(sql(), second);
  EXPECT_EQ(t_.syncMetadata().select(sql()),
            (std::vector<SyncMetadataEntry>{{"b1", 12, created_}}));

  // Recording a rate again for the same day replaces it.
  t_.ledgerRates().insert(sql(), LedgerRatesCompanion::insert("b1", "USD", "2024-01-10", "70"),
                          InsertMode::insertOrReplace);
  t_.ledgerRates().insert(sql(), LedgerRatesCompanion::insert("b1", "USD", "2024-01-10", "71.5"),
                          InsertMode::insertOrReplace);
  // The key is business, currency and day, so the second rate takes the place of the first, and
  // reading without a condition finds one row.
  EXPECT_EQ(t_.ledgerRates().selectSingle(sql(), Where::all()).rate, "71.5");

  // An upsert with its own update clause.
  LedgerPartiesCompanion change;
  change.name = "Karim Jan";
  // p1 is already there from seedLedger, so the insert meets a conflict and the separate change is
  // applied: the stored name becomes "Karim Jan" and not the "Karim" of the row offered for
  // insertion.
  t_.ledgerParties().upsert(sql(),
                            LedgerPartiesCompanion::insert("p1", "b1", "Customer", "C1", "Karim",
                                                           "AFN", created_, created_),
                            change);
  EXPECT_EQ(t_.ledgerParties().selectSingle(sql(), Where::all()).name, "Karim Jan");

  // The same business id cached for two users is two rows; replacing one user's list in one
  // transaction leaves the other's.
  auto cached = [&](const char* id, const char* user, const char* name) {
    // User and id together are the key of the cached list, so these are varied along with the
    // name, and the rest stays fixed.
    return LocalBusinessesCompanion::insert(id, user, name, "AFN", "Owner", "[]", created_);
  };
  t_.localBusinesses().insertAll(sql(), {cached("b1", "u1", "Shop"), cached("b1", "u2", "Shop")});
  // Deleting and refilling in one transaction means that a failure in between would bring the old
  // list back and not leave the user with none.
  sql().transaction([&] {
    t_.localBusinesses().deleteWhere(sql(), t_.localBusinesses().equals({{"user_id", "u1"}}));
    t_.localBusinesses().insertAll(sql(),
                                   {cached("b1", "u1", "Shop 2"), cached("b5", "u1", "New")});
  });
  // Two rows, less the one of u1, plus two new ones makes three.
  EXPECT_EQ(count("local_businesses"), 3);
  EXPECT_EQ(t_.localBusinesses()
                .selectSingle(sql(), t_.localBusinesses().equals({{"id", "b1"}, {"user_id", "u2"}}))
                .name,
            "Shop");

  // A batch with one invalid value set writes nothing.
  EXPECT_THROW(
      t_.localBusinesses().insertAll(sql(), {cached("b6", "u3", "Fine"), cached("b7", "u3", "")}),
      InvalidDataError);
  // b6 was valid and still was not written. Together with the count above this shows that a batch
  // goes in whole or not at all.
  EXPECT_EQ(count("local_businesses"), 3);

  // A partial update changes the given columns only; RETURNING reads the stored row.
  LedgerTransactionsCompanion reversed;
  reversed.status = "Reversed";
  // No transaction t9 is stored, and the update still has to succeed.
  reversed.reversedById = "t9";
  EXPECT_EQ(t_.ledgerTransactions().update(sql(), reversed,
                                           t_.ledgerTransactions().equals({{"id", "t1"}})),
            1);
  auto t1 =
      t_.ledgerTransactions().selectSingle(sql(), t_.ledgerTransactions().equals({{"id", "t1"}}));
  EXPECT_EQ(t1.status, "Reversed");
  EXPECT_EQ(t1.reversedById, "t9");
  // The amount was absent from the value set, so it keeps what seedLedger wrote.
  EXPECT_EQ(t1.amountMinor, 500000);

  // Clearing a nullable column with a given null.
  LedgerTransactionsCompanion restore;
  restore.status = "Posted";
  // Assigning nullopt gives the column a null to be written. Leaving the field alone would keep
  // "t9" in place.
  restore.reversedById = std::nullopt;
  t_.ledgerTransactions().update(sql(), restore, t_.ledgerTransactions().equals({{"id", "t1"}}));
  EXPECT_EQ(t_.ledgerTransactions()
                .selectSingle(sql(), t_.ledgerTransactions().equals({{"id", "t1"}}))
                .reversedById,
            std::nullopt);

  // Hands back the row as stored, so the default for isActive is known without a second query.
  auto item = t_.ledgerItems().insertReturning(
      sql(), LedgerItemsCompanion::insert("i1", "b1", "Tea", "Goods", created_));
  EXPECT_TRUE(item.isActive);

  // Writing a whole row back by its key.
  item.name = "Green tea";
  item.unit = "kg";
  // The key inside the row picks the row to write, and the result is the number of rows changed.
  EXPECT_EQ(t_.ledgerItems().replace(sql(), item), 1);
  EXPECT_EQ(t_.ledgerItems().selectSingle(sql(), Where::all()), item);
}

// A value set that carries no id, business or creation time can serve both an insert and an
// update: an insert adds the identity first, and an update leaves those columns as they are.
TEST_F(TablesTest, AnItemUpdateBuiltFromInputLeavesItsIdentityAlone) {
  seedLedger();
  LedgerItemsCompanion input;  // as the engine builds it from a form: no id, business or dates
  input.name = "Rice";
  input.kind = "Goods";
  input.unit = "kg";
  // A given null, so an update with this input clears the code. Fields not mentioned at all would
  // keep their stored value.
  input.code = std::nullopt;
  input.salePriceMinor = 950000;
  input.priceCurrencyCode = "AFN";
  input.isActive = true;

  LedgerItemsCompanion identity;
  identity.id = "i1";
  identity.businessId = "b1";
  identity.createdAt = created_;
  // Lays the given columns of the argument over those of the input. The result has the name from
  // one and the id from the other, and is complete enough for an insert.
  auto complete = input.copyWith(identity);
  EXPECT_EQ(complete.name, input.name);
  EXPECT_EQ(complete.id.value(), "i1");
  t_.ledgerItems().insert(sql(), complete);
  // Stands for a column that the form knows nothing about. An update that wrote whole rows would
  // wipe it out.
  sql().execute("UPDATE ledger_items SET server_row_version = 'rv1'");

  LedgerItemsCompanion changed = input;
  changed.name = "Basmati rice";
  // Naming the business beside the id keeps the update from touching an item of another business.
  t_.ledgerItems().update(sql(), changed,
                          t_.ledgerItems().equals({{"id", "i1"}, {"business_id", "b1"}}));
  auto item = t_.ledgerItems().selectSingle(sql(), Where::all());
  EXPECT_EQ(item.name, "Basmati rice");
  EXPECT_EQ(item.id, "i1");
  EXPECT_EQ(item.businessId, "b1");
  // Still there because the input left the column absent, just as it did the id, business and
  // creation time.
  EXPECT_EQ(item.serverRowVersion, "rv1");
  EXPECT_EQ(item.createdAt, created_);
  EXPECT_EQ(item.salePriceMinor, 950000);  // 95.00 in minor units of one ten-thousandth
}

// ---- readers, forms and identity
// ------------------------------------------------------------------

TEST_F(TablesTest, ReadersTakeColumnsByNameAndByPrefix) {
  seedLedger();
  // Both tables have columns such as id, business_id and created_at. The aliases put a prefix on
  // those of the transaction, so that they do not clash with the bare names from p.*. The join has
  // no condition, but with one party and one matching transaction it yields a single row.
  auto rows = sql().select(
      "SELECT t.id AS \"t.id\", t.business_id AS \"t.business_id\", t.type AS \"t.type\", "
      "t.status AS \"t.status\", t.number AS \"t.number\", t.date AS \"t.date\", "
      "t.description AS \"t.description\", t.reference AS \"t.reference\", "
      "t.currency_code AS \"t.currency_code\", t.exchange_rate AS \"t.exchange_rate\", "
      "t.amount_minor AS \"t.amount_minor\", t.customer_id AS \"t.customer_id\", "
      "t.supplier_id AS \"t.supplier_id\", t.category_id AS \"t.category_id\", "
      "t.cash_account_id AS \"t.cash_account_id\", t.reversal_of_id AS \"t.reversal_of_id\", "
      "t.reversed_by_id AS \"t.reversed_by_id\", t.client_request_id AS \"t.client_request_id\", "
      "t.created_at AS \"t.created_at\", t.sale_kind AS \"t.sale_kind\", p.* "
      "FROM ledger_transactions t, ledger_parties p WHERE t.id = 't1'");
  ASSERT_EQ(rows.size(), 1u);
  // With the prefix "t" the reader looks for names such as "t.id" and so takes the transaction's
  // columns, not the party's.
  auto transaction = t_.ledgerTransactions().map(rows[0], "t");
  EXPECT_EQ(transaction.id, "t1");
  EXPECT_EQ(transaction.amountMinor, 500000);
  // Without a prefix the same result row is read by its bare names, which belong to the party.
  auto party = t_.ledgerParties().map(rows[0]);
  EXPECT_EQ(party.name, "Karim");
  // A column missing from the result is a read error, and so is NULL in a required column.
  EXPECT_THROW(t_.ledgerParties().map(sql().selectSingle("SELECT id FROM ledger_parties")),
               RowReadError);
  EXPECT_THROW(t_.localSettings().map(sql().selectSingle("SELECT 'k' AS key, NULL AS value")),
               RowReadError);
}

TEST_F(TablesTest, JsonFormsUseFieldNamesAndMilliseconds) {
  LocalBusiness business{
      "b1", "u1", "Shop", "AFN", "Owner", "[]", DateTime::fromSqlText("1970-01-01T00:00:00.001Z")};
  // The whole text is compared, so the order of the keys counts as well as the values. One
  // millisecond after the epoch becomes the number 1.
  EXPECT_EQ(business.toJson().dump(),
            "{\"id\":\"b1\",\"userId\":\"u1\",\"name\":\"Shop\",\"baseCurrencyCode\":\"AFN\","
            "\"roleName\":\"Owner\",\"permissionsJson\":\"[]\",\"cachedAt\":1}");

  LedgerParty party{"p1",
                    "b1",
                    "Customer",
                    "C1",
                    "Karim",
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    "AFN",
                    false,
                    1,
                    std::nullopt,
                    created_,
                    created_,
                    std::nullopt};
  auto json = party.toJson();
  // An empty field is present with a null and not left out, so a reader can count on the key.
  EXPECT_TRUE(json["creditLimitMinor"].is_null());
  EXPECT_EQ(json["isArchived"], false);
  EXPECT_EQ(json["version"], 1);
  EXPECT_EQ(json["createdAt"], created_.millisecondsSinceEpoch());
  EXPECT_TRUE(json["linkedPartyId"].is_null());
  std::vector<std::string> keys;
  // Collects the keys in the order of the document. The expected order is that of the row's fields
  // and not alphabetical, and it includes the fields that are null.
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id", "businessId", "kind", "code", "name", "phone", "email", "address",
                      "notes", "creditLimitMinor", "currencyCode", "isArchived", "version",
                      "serverRowVersion", "createdAt", "updatedAt", "linkedPartyId"}));

  SyncQueueEntry entry{"q1",
                       "b1",
                       "Customer",
                       "p1",
                       "customer.create",
                       "{}",
                       "q1",
                       SyncStatus::pendingUpload,
                       0,
                       std::nullopt,
                       created_,
                       created_,
                       std::nullopt};
  EXPECT_EQ(entry.toJson()["status"], "pendingUpload");
  EXPECT_TRUE(entry.toJson()["nextAttemptAt"].is_null());

  LedgerItem item{"i1",         "b1",
                  "Tea",        "Goods",
                  std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt,
                  std::nullopt, true,
                  std::nullopt, DateTime::fromSqlText("1970-01-01T00:00:01.5Z")};
  // 1.5 seconds after the epoch is 1500 milliseconds.
  EXPECT_EQ(item.toJson()["createdAt"], 1500);

  LedgerTransaction sale{"t1",         "b1",         "Sale",       "Posted",     std::nullopt,
                         "2024-03-21", std::nullopt, std::nullopt, "USD",        "70.5",
                         25000,        std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, created_};
  // Amounts have to stay integers in JSON. The exchange rate stays a string, so neither passes
  // through a floating-point number.
  EXPECT_TRUE(sale.toJson()["amountMinor"].is_number_integer());
  EXPECT_EQ(sale.toJson()["exchangeRate"], "70.5");

  LedgerAccount account{"a1",         "b1",  "1100", "Cash", "Asset",
                        std::nullopt, false, false,  true,   std::nullopt};
  // The flags come out as JSON true and false, although the table's checks treat them as numbers.
  EXPECT_EQ(account.toJson().dump(),
            "{\"id\":\"a1\",\"businessId\":\"b1\",\"code\":\"1100\",\"name\":\"Cash\","
            "\"type\":\"Asset\",\"parentId\":null,\"isGroup\":false,\"isSystem\":false,"
            "\"isActive\":true,\"currencyCode\":null}");
}

// Rows and value sets have different text forms. A row prints plain values, while a value set
// shows for each column whether it was given.
TEST_F(TablesTest, TextFormsNameEveryFieldAndEntry) {
  SyncQueueEntry entry{"q1",
                       "b1",
                       "Customer",
                       "p1",
                       "customer.create",
                       "{}",
                       "q1",
                       SyncStatus::pendingUpload,
                       0,
                       std::nullopt,
                       at(2025, 1, 2, 3, 4, 5, 678000),
                       at(2025, 1, 2, 3, 4, 5, 678000),
                       std::nullopt};
  // A status is printed with the name of its type, unlike in JSON, and a UTC time ends in Z.
  // Microseconds of 678000 appear as three digits.
  EXPECT_EQ(entry.toString(),
            "SyncQueueEntry(id: q1, businessId: b1, entityType: Customer, entityId: p1, "
            "operation: customer.create, payloadJson: {}, idempotencyKey: q1, status: "
            "SyncStatus.pendingUpload, attempts: 0, lastError: null, createdAt: 2025-01-02 "
            "03:04:05.678Z, updatedAt: 2025-01-02 03:04:05.678Z, nextAttemptAt: null)");
  LedgerCategoriesCompanion values;
  values.name = "Rent";
  values.isActive = false;
  // Columns that were not set print as Value.absent(), and the list ends with rowid, which is not
  // a field of the row type.
  EXPECT_EQ(values.toString(),
            "LedgerCategoriesCompanion(id: Value.absent(), businessId: Value.absent(), name: "
            "Value(Rent), kind: Value.absent(), ledgerAccountId: Value.absent(), isActive: "
            "Value(false), rowid: Value.absent())");
  LedgerPartiesCompanion clearing;
  clearing.linkedPartyId = std::nullopt;
  // A given null prints as Value(null), which keeps it apart from an absent column.
  EXPECT_NE(clearing.toString().find("linkedPartyId: Value(null)"), std::string::npos);
}

TEST_F(TablesTest, EqualityFollowsTheValuesAndTheirZone) {
  seedLedger();
  auto where = t_.ledgerParties().equals({{"id", "p1"}});
  auto first = t_.ledgerParties().selectSingle(sql(), where);
  auto second = t_.ledgerParties().selectSingle(sql(), where);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.hash(), second.hash());

  // A timestamp written with an offset comes back as local time: the same instant, not equal to
  // the UTC value.
  sql().execute("UPDATE ledger_parties SET updated_at = '2024-03-21T13:00:00.123 +04:30'");
  // 13:00 at an offset of four and a half hours is 08:30 UTC, with the same .123, so this is the
  // very instant of created_.
  auto local = t_.ledgerParties().selectSingle(sql(), where);
  EXPECT_FALSE(local.updatedAt.isUtc());
  EXPECT_EQ(local.updatedAt.microsecondsSinceEpoch(), created_.microsecondsSinceEpoch());
  // The instant is equal but the zone is not, and that is enough to make the whole rows unequal.
  EXPECT_NE(local, first);

  // Value sets are equal when they bind the same columns to the same values.
  LedgerPartiesCompanion a, b;
  a.name = "Karim";
  // One name is set from a literal and the other from a std::string. Both must end up as the same
  // value with the same hash.
  b.name = std::string("Karim");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  b.phone = std::nullopt;  // a given null binds the column
  // b now binds phone to null while a does not bind it at all. In an update the two would do
  // different things, so they must not be equal.
  EXPECT_NE(a, b);

  // Table descriptions are equal for the same table, aliased name and database object.
  DatabaseTables other(&other);
  EXPECT_EQ(t_.ledgerParties(), t_.ledgerParties());
  // The table is the same, but it belongs to another database object.
  EXPECT_FALSE(t_.ledgerParties() == other.ledgerParties());
  EXPECT_FALSE(t_.ledgerParties() == t_.ledgerParties().createAlias("excluded"));
  EXPECT_EQ(t_.ledgerParties().createAlias("excluded").aliasedName(), "excluded");
  // Built directly from the fixture's address, the same object that was given to the tables
  // member, so it describes the same table and has to hash alike.
  EXPECT_EQ(t_.ledgerParties().hash(), LedgerParties(this).hash());
}

}  // namespace
