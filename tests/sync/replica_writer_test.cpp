// The replica writer: its column maps, the skip set, drafts, reversal placeholders, what it
// ignores, what fails a page, and changes that name rows of another business.
#include "sync/replica_writer.h"

#include "sync_fixture.h"

#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_posting_engine.h"

#include <map>

using namespace quenvar;
using namespace quenvar::testing;

namespace {

using Columns = std::map<std::string, SqlValue>;

// Builds one element of a page in the shape the writer reads. `data` goes in as it is, so a test
// can pass null: for a FinancialTransaction that means removal, for the other types tested here it
// writes nothing.
Json change(const std::string& type, const std::string& id, const Json& data) {
  Json c = Json::object();
  c["entityType"] = type;
  c["entityId"] = id;
  c["data"] = data;
  return c;
}

// The smallest party record these tests apply. Phone, credit limit and link are left out, and an
// absent key is stored as NULL. Tests make a supplier of it by overwriting `kind` and sending it
// under the type "Supplier".
Json customerData(const std::string& code, const std::string& name) {
  return Json{{"kind", "Customer"},
              {"code", code},
              {"name", name},
              {"currencyCode", "AFN"},
              {"isArchived", false}};
}

// A posted income of `amount` AFN with two lines on account acc-1.
Json transactionData(const std::string& amount, int lines = 2) {
  // The number "I-1" is the same on each call, so a test that cares about numbers, such as the one
  // on reversals, sets or erases it itself. The amount stays text all the way, which lets a test
  // pass "1e30" or a value just above a limit without rounding it first.
  Json data = Json::parse(R"({"type": "Income", "status": "Posted", "number": "I-1",
      "date": "2025-03-01", "currencyCode": "AFN", "exchangeRate": "1",
      "createdAt": "2025-03-01T08:00:00Z"})");
  data["amount"] = amount;
  data["lines"] = Json::array();
  for (int i = 1; i <= lines; ++i) {
    Json line = Json::parse(R"({"accountId": "acc-1", "currencyCode": "AFN",
        "exchangeRate": "1"})");
    line["lineNumber"] = i;
    // Odd lines are debits and even lines credits, each of the full amount, so an even count
    // balances: four lines of "10" give 20 on each side. Keep `lines` even for a balanced
    // transaction. The key of the other side is absent, not zero.
    line[i % 2 ? "debit" : "credit"] = amount;
    line[i % 2 ? "foreignDebit" : "foreignCredit"] = amount;
    data["lines"].push_back(line);
  }
  return data;
}

// Fixture for the page tests. The helpers write through the ReplicaWriter and read the tables back
// with plain SQL, so a check doesn't rest on the writer's own view of what it stored.
class ReplicaWriterTest : public SyncFixture {
 protected:
  // The writer gets the fixture's own database and clock, so rows added by addBusiness or enqueue
  // are visible to it and advancing `clock_` moves the time it stamps on rows.
  ReplicaWriterTest() : writer_(db_, clock_) {}

  // Leaves two businesses and the account acc-1 of b1 in place. The account has to exist before a
  // test applies a transaction, because the lines of transactionData name it.
  void SetUp() override {
    addBusiness("b1");
    addBusiness("b2");
    clock_.advance(1h);  // "now" of the writer differs from the businesses' created_at
    apply(Json::array({change("Account", "acc-1", account("1101"))}));
  }

  // A complete account record in which the code alone varies, so a test can tell from the code
  // which version of an account was stored.
  static Json account(const std::string& code) {
    return Json{{"code", code},     {"name", "Cash"},    {"type", "Asset"},
                {"isGroup", false}, {"isSystem", false}, {"isActive", true}};
  }

  // Applies one page and waits for its result. Exceptions of the writer are let through, which the
  // test of failing pages depends on. The business is the one the page is pulled for, not one
  // named in the records.
  PageResult apply(Json changes, const std::string& businessId = "b1") {
    return run(writer_.applyPage(businessId, std::move(changes)));
  }

  // Reads a single row, or nothing when the key is not there. The key column need not be `id`:
  // rates are looked up by currency code and invoices by transaction. Choose one that matches at
  // most one row in the test. The arguments are captured by value because the work is handed to a
  // job.
  std::optional<SqlRow> rowOf(const std::string& table, const std::string& keyColumn,
                              const std::string& key) {
    return job([table, keyColumn, key](Sql& sql) {
      // Table and column names come from this test's own constants.
      return sql.selectOptional("SELECT * FROM " + table + " WHERE " + keyColumn + " = ?", {key});
    });
  }
  // `where` is pasted into the statement as SQL text. Its default "1" is true for each row, so the
  // whole table is counted, rows of other businesses included.
  std::int64_t count(const std::string& table, const std::string& where = "1") {
    return job([table, where](Sql& sql) {
      return sql.selectSingle("SELECT COUNT(*) AS n FROM " + table + " WHERE " + where)
          .integer("n");
    });
  }
  // Compares the listed columns and ignores the others, so a test names just what it is about. The
  // ASSERT leaves this helper and not the test that called it: after a missing row the test still
  // runs its next checks.
  void expectColumns(const std::string& table, const std::string& keyColumn, const std::string& key,
                     const Columns& expected) {
    auto row = rowOf(table, keyColumn, key);
    ASSERT_TRUE(row.has_value()) << table << " " << key;
    for (const auto& [column, value] : expected) {
      EXPECT_EQ(row->at(column), value) << table << " " << key << " " << column;
    }
  }
  // Puts a local change of b1 in the queue and then forces it into `status`. The status is written
  // afterwards by a direct update, so a test can reach states such as conflict or rejected without
  // running an upload.
  void queueChange(const std::string& entityId, SyncStatus status,
                   const std::string& entityType = "Customer") {
    const std::string id = enqueue("b1", entityId, "customer.update", entityType);
    job([id, status](Sql& sql) {
      // Only the status is set on the companion, as the update is meant to touch that one column
      // of the queued row.
      SyncQueueCompanion changes;
      changes.status = status;
      SyncQueue().update(sql, changes, Where{"id = ?", {id}});
    });
  }

  ReplicaWriter writer_;
};

// Sends one record of each kept type in a single page and compares the stored rows column by
// column. A new field in a column map belongs in both halves: the JSON here and the expected rows
// below.
TEST_F(ReplicaWriterTest, EveryEntityTypeIsWrittenByItsColumnMap) {
  // The clock stands still from here on, so this is exactly the text the writer must store as
  // created_at and updated_at of new items and parties.
  const std::string now = syncTimestamp(clock_).toSqlText();
  // The values are picked for their edges. Amounts keep four decimals and a half rounds up:
  // "100.00005" becomes 1000001 ten-thousandths. Rates keep eight, so "70.123456785" becomes
  // "70.12345679". Half-to-even rounding would give a different last digit in both. Money and
  // rates come as text and as numbers, and 12:30 at +04:30 is stored as 08:00 UTC.
  const Json sale = Json::parse(R"({
      "type": "Sale", "status": "Posted", "number": "INV-1", "date": "2025-03-01",
      "description": null, "reference": "R1", "currencyCode": "USD",
      "exchangeRate": "70.123456785", "amount": "100.00005", "customerId": "cust-1",
      "supplierId": null, "categoryId": "cat-1", "cashAccountId": null,
      "reversalOfTransactionId": null, "reversedByTransactionId": null, "saleKind": "Invoice",
      "clientRequestId": "crid-1", "createdAt": "2025-03-01T12:30:00+04:30",
      "lines": [
        {"lineNumber": 1, "accountId": "acc-1", "debit": "7012.35", "credit": 0,
         "currencyCode": "USD", "exchangeRate": 70.12345679, "foreignDebit": "100",
         "foreignCredit": null, "description": "Sale", "customerId": "cust-1"},
        {"lineNumber": 2, "accountId": "acc-1", "debit": null, "credit": "7012.35",
         "currencyCode": "USD", "exchangeRate": "70.12345679", "foreignCredit": "100",
         "supplierId": "sup-1"}],
      "invoice": {"subtotal": "100", "discount": null, "taxAmount": "0", "walkInName": null,
        "lines": [{"lineNumber": 1, "itemId": "item-1", "description": "Ticket",
          "quantity": "2", "unit": null, "unitPrice": "50.00005", "discount": "0",
          "amount": "100.0001", "categoryId": "cat-1", "supplierId": null, "cost": "40",
          "passenger": "A. Karimi", "ticketNumber": "TK-1", "travelDate": "2025-04-01"}]},
      "payment": {"id": "pay-1", "partyId": "cust-1", "amount": "30",
        "allocations": [{"targetTransactionId": "tx-0", "amount": "30"}]}})");

  // The order is deliberately unhelpful: tx-1 comes before its customer, item and category and
  // before tx-0, which its payment settles, and cash-1 comes before the account acc-2 it points
  // to. The page must still go through, so references may be met by a later record of the same
  // page.
  const Json changes = Json::array({
      change("FinancialTransaction", "tx-1", sale),  // before what it refers to
      change("CashAccount", "cash-1",
             Json::parse(R"({"name": "Till", "kind": "Cash", "currencyCode": "AFN",
                 "ledgerAccountId": "acc-2", "bankName": null, "isActive": true})")),
      change("Account", "acc-2", Json::parse(R"({"code": "1102", "name": "Till", "type": "Asset",
                 "parentAccountId": "acc-1", "isGroup": false, "isSystem": true,
                 "isActive": true, "currencyCode": "AFN"})")),
      change("Item", "item-1",
             Json::parse(R"({"name": "Ticket", "kind": "Service", "unit": null, "code": "T1",
                 "salePrice": "1500.5", "priceCurrencyCode": "AFN", "categoryId": null,
                 "defaultSupplierId": null, "cost": null, "isActive": true,
                 "rowVersion": "3"})")),
      change("Category", "cat-1",
             Json::parse(R"({"name": "Sales", "kind": "Income", "ledgerAccountId": "acc-1",
                 "isActive": false})")),
      change("Customer", "cust-1",
             Json::parse(R"({"kind": "Customer", "code": "C-1", "name": "Nasir",
                 "phone": "0700111222", "email": null, "address": "Kabul", "creditLimit": 12.5,
                 "currencyCode": "AFN", "isArchived": false, "rowVersion": "9",
                 "linkedSupplierId": "sup-1"})")),
      change("Supplier", "sup-1",
             Json::parse(R"({"kind": "Supplier", "code": "S-1", "name": "Ariana",
                 "currencyCode": "USD", "isArchived": true, "linkedSupplierId": "x"})")),
      change("ExchangeRate", "rate-1",
             Json::parse(R"({"fromCurrencyCode": "USD", "toCurrencyCode": "AFN",
                 "effectiveDate": "2025-03-01", "rate": "70.123456789"})")),
      change("FiscalYear", "fy-1", Json::parse(R"({"name": "1404", "startDate": "2025-03-21",
                 "endDate": "2026-03-20", "isClosed": false})")),
      change("FinancialTransaction", "tx-0", transactionData("30")),
      change("Business", "b1", Json::parse(R"({"name": "Renamed", "baseCurrencyCode": "AFN",
                 "fiscalYearStartMonth": 3})")),
      change("Warehouse", "w-1", Json::object()),  // not kept in the replica
  });
  const PageResult result = apply(changes);
  // The Warehouse record has no table to go to, yet it counts as applied. `applied` therefore
  // tells how many changes were dealt with, not how many rows were written.
  EXPECT_EQ(result.received, changes.size());
  EXPECT_EQ(result.applied, changes.size());
  EXPECT_EQ(result.skipped, 0u);
  EXPECT_TRUE(result.foreign.empty());

  // The key column is part of each entry because not all tables are looked up by `id`.
  struct Expected {
    std::string table;
    std::string keyColumn;
    std::string key;
    Columns columns;
  };
  // A default SqlValue is SQL NULL. It stands for fields sent as null and for those left out, such
  // as the customer's notes.
  const SqlValue null;
  // Columns ending in _minor hold the amount times 10000: a price of 1500.5 is 15005000 and a
  // credit limit of 12.5 is 125000. Child ids are built from their parents: "tx-1:1" for a ledger
  // line, "tx-1:item:1" for an invoice line, "pay-1:tx-0" for an allocation. A missing debit,
  // credit or discount is stored as 0, but a missing cost or credit limit as NULL. The supplier's
  // own link "x" is dropped, since links are taken from customers.
  const std::vector<Expected> table = {
      {"ledger_accounts",
       "id",
       "acc-2",
       {{"business_id", "b1"},
        {"code", "1102"},
        {"name", "Till"},
        {"type", "Asset"},
        {"parent_id", "acc-1"},
        {"is_group", 0},
        {"is_system", 1},
        {"is_active", 1},
        {"currency_code", "AFN"}}},
      {"ledger_cash_accounts",
       "id",
       "cash-1",
       {{"business_id", "b1"},
        {"name", "Till"},
        {"kind", "Cash"},
        {"currency_code", "AFN"},
        {"ledger_account_id", "acc-2"},
        {"bank_name", null},
        {"bank_account_reference", null},
        {"is_active", 1}}},
      {"ledger_items",
       "id",
       "item-1",
       {{"business_id", "b1"},
        {"name", "Ticket"},
        {"kind", "Service"},
        {"unit", null},
        {"code", "T1"},
        {"sale_price_minor", 15005000},
        {"price_currency_code", "AFN"},
        {"category_id", null},
        {"default_supplier_id", null},
        {"cost_minor", null},
        {"is_active", 1},
        {"server_row_version", "3"},
        {"created_at", now}}},
      {"ledger_categories",
       "id",
       "cat-1",
       {{"business_id", "b1"},
        {"name", "Sales"},
        {"kind", "Income"},
        {"ledger_account_id", "acc-1"},
        {"is_active", 0}}},
      {"ledger_parties",
       "id",
       "cust-1",
       {{"business_id", "b1"},
        {"kind", "Customer"},
        {"code", "C-1"},
        {"name", "Nasir"},
        {"phone", "0700111222"},
        {"email", null},
        {"address", "Kabul"},
        {"notes", null},
        {"credit_limit_minor", 125000},
        {"currency_code", "AFN"},
        {"is_archived", 0},
        {"version", 1},
        {"server_row_version", "9"},
        {"created_at", now},
        {"updated_at", now},
        {"linked_party_id", "sup-1"}}},
      {"ledger_parties",
       "id",
       "sup-1",
       {{"kind", "Supplier"},
        {"credit_limit_minor", null},
        {"currency_code", "USD"},
        {"is_archived", 1},
        {"server_row_version", null},
        {"linked_party_id", null}}},
      {"ledger_rates",
       "currency_code",
       "USD",
       {{"business_id", "b1"}, {"effective_date", "2025-03-01"}, {"rate", "70.12345679"}}},
      {"ledger_fiscal_years",
       "id",
       "fy-1",
       {{"business_id", "b1"},
        {"name", "1404"},
        {"start_date", "2025-03-21"},
        {"end_date", "2026-03-20"},
        {"is_closed", 0}}},
      {"ledger_businesses",
       "id",
       "b1",
       {{"name", "Renamed"},
        {"base_currency_code", "AFN"},
        {"fiscal_year_start_month", 3},
        {"mode", "cloud"},
        {"created_at", DateTime::fromTimePoint(syncTestStart()).toSqlText()}}},
      {"ledger_transactions",
       "id",
       "tx-1",
       {{"business_id", "b1"},
        {"type", "Sale"},
        {"status", "Posted"},
        {"number", "INV-1"},
        {"date", "2025-03-01"},
        {"description", null},
        {"reference", "R1"},
        {"currency_code", "USD"},
        {"exchange_rate", "70.12345679"},
        {"amount_minor", 1000001},
        {"customer_id", "cust-1"},
        {"supplier_id", null},
        {"category_id", "cat-1"},
        {"cash_account_id", null},
        {"reversal_of_id", null},
        {"reversed_by_id", null},
        {"sale_kind", "Invoice"},
        {"client_request_id", "crid-1"},
        {"created_at", "2025-03-01T08:00:00.000Z"}}},
      {"ledger_lines",
       "id",
       "tx-1:1",
       {{"transaction_id", "tx-1"},
        {"business_id", "b1"},
        {"line_number", 1},
        {"account_id", "acc-1"},
        {"debit_minor", 70123500},
        {"credit_minor", 0},
        {"currency_code", "USD"},
        {"exchange_rate", "70.12345679"},
        {"foreign_debit_minor", 1000000},
        {"foreign_credit_minor", 0},
        {"description", "Sale"},
        {"customer_id", "cust-1"},
        {"supplier_id", null}}},
      {"ledger_lines",
       "id",
       "tx-1:2",
       {{"debit_minor", 0},
        {"credit_minor", 70123500},
        {"foreign_debit_minor", 0},
        {"foreign_credit_minor", 1000000},
        {"description", null},
        {"supplier_id", "sup-1"}}},
      {"ledger_invoices",
       "transaction_id",
       "tx-1",
       {{"business_id", "b1"},
        {"subtotal_minor", 1000000},
        {"discount_minor", 0},
        {"tax_rate", "0"},
        {"tax_minor", 0},
        {"walk_in_name", null}}},
      {"ledger_invoice_lines",
       "id",
       "tx-1:item:1",
       {{"transaction_id", "tx-1"},
        {"business_id", "b1"},
        {"line_number", 1},
        {"item_id", "item-1"},
        {"description", "Ticket"},
        {"quantity_minor", 20000},
        {"unit", null},
        {"unit_price_minor", 500001},
        {"discount_minor", 0},
        {"amount_minor", 1000001},
        {"category_id", "cat-1"},
        {"supplier_id", null},
        {"cost_minor", 400000},
        {"passenger", "A. Karimi"},
        {"ticket_number", "TK-1"},
        {"travel_date", "2025-04-01"}}},
      {"ledger_payments",
       "id",
       "pay-1",
       {{"business_id", "b1"},
        {"transaction_id", "tx-1"},
        {"party_id", "cust-1"},
        {"amount_minor", 300000}}},
      {"ledger_allocations",
       "id",
       "pay-1:tx-0",
       {{"payment_id", "pay-1"}, {"target_transaction_id", "tx-0"}, {"amount_minor", 300000}}},
  };
  for (const auto& expected : table) {
    expectColumns(expected.table, expected.keyColumn, expected.key, expected.columns);
  }
  // SQLite's foreign_key_check lists rows whose parent is missing. An empty result shows that the
  // records sent ahead of their targets all found them in the end.
  EXPECT_TRUE(job([](Sql& sql) { return sql.select("PRAGMA foreign_key_check").empty(); }));
}

// A Business record inserts the row if there is none, in cloud mode and dated now. If there is
// one, it updates name, base currency and first month and leaves the mode and creation time alone,
// so a local business isn't turned into a cloud one by a pull.
TEST_F(ReplicaWriterTest, BusinessRecordsMakeAReplicaOrRenameItButKeepItsModeAndDate) {
  const Json record =
      Json::parse(R"({"name": "New", "baseCurrencyCode": "USD", "fiscalYearStartMonth": 7})");
  // The page has to be pulled for b9 itself. A Business record whose id belongs to another
  // existing business is reported as foreign instead.
  apply(Json::array({change("Business", "b9", record)}), "b9");
  expectColumns(
      "ledger_businesses", "id", "b9",
      {{"name", "New"}, {"mode", "cloud"}, {"created_at", syncTimestamp(clock_).toSqlText()}});

  addBusiness("shop", "local");
  // Without this step the creation time and the writer's "now" would be equal, and the last check
  // could not tell a kept date from a rewritten one.
  clock_.advance(1h);
  apply(Json::array({change("Business", "shop", record)}), "shop");
  expectColumns("ledger_businesses", "id", "shop",
                {{"name", "New"},
                 {"base_currency_code", "USD"},
                 {"fiscal_year_start_month", 7},
                 {"mode", "local"}});
  EXPECT_NE(rowOf("ledger_businesses", "id", "shop")->text("created_at"),
            syncTimestamp(clock_).toSqlText());
}

// A server record must not overwrite an entity that still has a local change waiting or in
// trouble. The test runs through the sync statuses, then checks that the block ends with the
// change and that applyOne goes past it.
TEST_F(ReplicaWriterTest, EntitiesWithUnsentLocalChangesAreSkippedWhateverTheirType) {
  struct Case {
    SyncStatus status;
    bool skipped;
  };
  // Failed, conflict and rejected changes protect the entity as much as pending ones: the user's
  // edit has not reached the server in any of them. With synchronized and localOnly nothing is
  // waiting to be sent, so the server's version wins.
  const std::vector<Case> cases = {
      {SyncStatus::pendingUpload, true}, {SyncStatus::uploading, true},
      {SyncStatus::failed, true},        {SyncStatus::conflict, true},
      {SyncStatus::rejected, true},      {SyncStatus::synchronized, false},
      {SyncStatus::localOnly, false},
  };
  Json changes = Json::array();
  for (const auto& c : cases) {
    const std::string id = "p-" + std::string(enumValueName(c.status));
    // The local version is applied before the change is queued. The other way round this page
    // would itself be skipped for the protected statuses, and there would be no row to compare.
    apply(Json::array({change("Customer", id, customerData(id, "Local"))}));
    queueChange(id, c.status, "Item");  // the type of the queued change plays no part
    changes.push_back(change("Customer", id, customerData(id, "Server")));
  }
  // queueChange files its rows under b1, so the business is altered afterwards by SQL.
  queueChange("p-other", SyncStatus::pendingUpload);
  job([](Sql& sql) {  // a change of another business does not count
    sql.execute("UPDATE sync_queue SET business_id = 'b2' WHERE entity_id = 'p-other'");
  });
  changes.push_back(change("Customer", "p-other", customerData("p-other", "Server")));

  const PageResult result = apply(changes);
  // Skipped changes still count as received: eight arrive, five are skipped, and the remaining
  // three are p-synchronized, p-localOnly and p-other.
  EXPECT_EQ(result.received, cases.size() + 1);
  EXPECT_EQ(result.skipped, 5u);
  for (const auto& c : cases) {
    const std::string id = "p-" + std::string(enumValueName(c.status));
    EXPECT_EQ(rowOf("ledger_parties", "id", id)->text("name"), c.skipped ? "Local" : "Server")
        << id;
  }
  EXPECT_EQ(rowOf("ledger_parties", "id", "p-other")->text("name"), "Server");

  // Once its change is synchronized, the next server change of the entity is applied.
  job([](Sql& sql) {
    // The skip set is read from the queue anew for a later page, so changing the status is enough
    // to release the entity.
    sql.execute(
        "UPDATE sync_queue SET status = 'synchronized' WHERE entity_id = 'p-pendingUpload'");
  });
  apply(Json::array(
      {change("Customer", "p-pendingUpload", customerData("p-pendingUpload", "Later"))}));
  EXPECT_EQ(rowOf("ledger_parties", "id", "p-pendingUpload")->text("name"), "Later");

  // applyOne (a conflict's record) ignores the skip set.
  EXPECT_TRUE(
      run(writer_.applyOne("b1", "Customer", "p-conflict", customerData("p-conflict", "Current"))));
  EXPECT_EQ(rowOf("ledger_parties", "id", "p-conflict")->text("name"), "Current");
}

// A transaction sent as null or with status "Draft" is taken out of the replica with its lines.
// The exception is one that an allocation still points to, which stays as it was so that the
// payment keeps its target.
TEST_F(ReplicaWriterTest, DraftsAndDeletedTransactionsLeaveTheReplicaUnlessAPaymentTargetsThem) {
  apply(Json::array({change("FinancialTransaction", "gone", transactionData("10")),
                     change("FinancialTransaction", "draft", transactionData("10")),
                     change("FinancialTransaction", "target", transactionData("10"))}));
  // The payer allocates 5 to "target". That allocation alone sets "target" apart from "draft",
  // which gets the same record below.
  Json payment = transactionData("5");
  payment["payment"] = Json::parse(R"({"id": "pay-9", "partyId": "c",
      "allocations": [{"targetTransactionId": "target", "amount": "5"}]})");
  apply(Json::array({change("FinancialTransaction", "payer", payment)}));
  Json draft = transactionData("10");
  draft["status"] = "Draft";

  // Covers the four outcomes in one page: removed by null, removed as a draft, kept because it is
  // paid, and a null for a transaction that was never stored, which passes quietly.
  apply(Json::array({change("FinancialTransaction", "gone", nullptr),
                     change("FinancialTransaction", "draft", draft),
                     change("FinancialTransaction", "target", draft),
                     change("FinancialTransaction", "never-seen", nullptr)}));
  EXPECT_FALSE(rowOf("ledger_transactions", "id", "gone"));
  EXPECT_FALSE(rowOf("ledger_transactions", "id", "draft"));
  EXPECT_EQ(count("ledger_lines", "transaction_id IN ('gone', 'draft')"), 0);
  // Checking the status, and not just that the row exists, shows that the draft was not written
  // over the posted version either.
  EXPECT_EQ(rowOf("ledger_transactions", "id", "target")->text("status"), "Posted");
  EXPECT_EQ(count("ledger_lines", "transaction_id = 'target'"), 2);
  // A null record of any other type writes nothing and keeps what is there.
  apply(Json::array({change("Customer", "keep", customerData("K", "Kept")),
                     change("Account", "acc-1", nullptr)}));
  // Sent in a page of its own, after the customer was stored, so the null record meets a row it
  // could wrongly delete.
  apply(Json::array({change("Customer", "keep", nullptr)}));
  EXPECT_TRUE(rowOf("ledger_parties", "id", "keep"));
  EXPECT_TRUE(rowOf("ledger_accounts", "id", "acc-1"));
}

// A reversal made offline has no number yet. When the server's reversal of the same original
// arrives under another id, the numberless row must go, or the original would be reversed twice in
// the books.
TEST_F(ReplicaWriterTest, AServerReversalReplacesTheOfflinePlaceholderOnly) {
  apply(Json::array({change("FinancialTransaction", "orig", transactionData("10"))}));
  Json placeholder = transactionData("10");
  // The missing number is what marks this row as a placeholder; in all else it looks like a server
  // reversal.
  placeholder.erase("number");
  placeholder["reversalOfTransactionId"] = "orig";
  Json numbered = transactionData("10");
  numbered["number"] = "R-7";
  numbered["reversalOfTransactionId"] = "orig";
  // The numbered reversal goes first on purpose. It would remove the placeholder if it came
  // second, whereas a numberless record arriving after a numbered one removes nothing.
  apply(Json::array({change("FinancialTransaction", "numbered-rev", numbered),
                     change("FinancialTransaction", "offline-rev", placeholder)}));
  // Makes sure the placeholder was really stored; without this its absence further down would
  // prove nothing.
  ASSERT_TRUE(rowOf("ledger_transactions", "id", "offline-rev"));

  Json server = transactionData("10");
  server["number"] = "R-8";
  server["reversalOfTransactionId"] = "orig";
  apply(Json::array({change("FinancialTransaction", "server-rev", server)}));
  // Only the numberless reversal goes, along with its lines. "numbered-rev" reverses the same
  // original and stays because it has a number.
  EXPECT_FALSE(rowOf("ledger_transactions", "id", "offline-rev"));
  EXPECT_EQ(count("ledger_lines", "transaction_id = 'offline-rev'"), 0);
  EXPECT_TRUE(rowOf("ledger_transactions", "id", "numbered-rev"));
  EXPECT_TRUE(rowOf("ledger_transactions", "id", "server-rev"));
}

TEST_F(ReplicaWriterTest, SomeRecordsAreNotKept) {
  // These records are passed over without failing the page, unlike a customer without a name. The
  // rate leads to USD, while the one kept in the first test leads to AFN, the base currency of b1
  // there. A category needs a ledger account, and leaving the key out counts the same as sending
  // null.
  apply(Json::array({
      change("ExchangeRate", "r1",
             Json::parse(R"({"fromCurrencyCode": "EUR", "toCurrencyCode": "USD",
                 "effectiveDate": "2025-03-01", "rate": "1.1"})")),
      change("Category", "no-account",
             Json::parse(R"({"name": "Misc", "kind": "Expense", "isActive": true})")),
      change("Category", "null-account",
             Json::parse(R"({"name": "Misc", "kind": "Expense", "ledgerAccountId": null,
                 "isActive": true})")),
  }));
  // A rate of a business without a replica row is not kept either.
  apply(Json::array({change("ExchangeRate", "r2",
                            Json::parse(R"({"fromCurrencyCode": "USD", "toCurrencyCode": "AFN",
                                "effectiveDate": "2025-03-01", "rate": "70"})"))}),
        "no-replica");
  EXPECT_EQ(count("ledger_rates"), 0);
  EXPECT_EQ(count("ledger_categories"), 0);
}

TEST_F(ReplicaWriterTest, ASecondVersionOfATransactionReplacesAllItsChildren) {
  Json first = transactionData("10", 4);
  // The tax rate is stored as text, exactly as sent: "12.50" keeps its last zero. The number 5 in
  // the second version becomes "5".
  first["invoice"] = Json::parse(R"({"subtotal": "10", "taxRate": "12.50",
      "lines": [{"lineNumber": 1, "description": "A", "categoryId": "c"},
                {"lineNumber": 2, "description": "B", "categoryId": "c"}]})");
  apply(Json::array({change("FinancialTransaction", "t", first)}));
  EXPECT_EQ(count("ledger_lines", "transaction_id = 't'"), 4);
  EXPECT_EQ(rowOf("ledger_invoices", "transaction_id", "t")->text("tax_rate"), "12.50");

  Json second = transactionData("10", 2);
  second["invoice"] = Json::parse(R"({"subtotal": "10", "taxRate": 5,
      "lines": [{"lineNumber": 1, "description": "A2", "categoryId": "c"}]})");
  apply(Json::array({change("FinancialTransaction", "t", second)}));
  EXPECT_EQ(count("ledger_lines", "transaction_id = 't'"), 2);
  EXPECT_EQ(count("ledger_invoice_lines", "transaction_id = 't'"), 1);
  EXPECT_EQ(rowOf("ledger_invoice_lines", "id", "t:item:1")->text("description"), "A2");
  EXPECT_EQ(rowOf("ledger_invoices", "transaction_id", "t")->text("tax_rate"), "5");

  // A version without an invoice must remove the stored one. An absent key means "none" here, not
  // "unchanged".
  apply(Json::array({change("FinancialTransaction", "t", transactionData("10", 2))}));
  EXPECT_EQ(count("ledger_invoices", "transaction_id = 't'"), 0);
}

TEST_F(ReplicaWriterTest, APageThatChangesRowsOfSeveralTablesAgainKeepsTheLastOfEach) {
  // One page, as a pull brings it: the same rows of several tables written again and again,
  // customers and suppliers (which give different columns) in turns, a transaction posted,
  // posted again with fewer lines, and another removed.
  Json first = customerData("C-1", "First");
  first["phone"] = "0700111222";
  // Names a supplier that comes later in the page. The link is gone again with the second version,
  // and the final row must show none.
  first["linkedSupplierId"] = "sup";
  Json second = customerData("C-1", "Second");  // no phone, no link: both cleared
  Json third = customerData("C-1", "Third");
  third["creditLimit"] = "500";
  Json supplier = customerData("S-1", "Supplier");
  supplier["kind"] = "Supplier";
  Json renamed = supplier;
  renamed["name"] = "Supplier 2";
  Json other = transactionData("20", 2);
  other["number"] = "I-2";
  // Types are mixed so that a row is rewritten with writes to other tables in between. Should the
  // writer hold back or group its writes, the order per row still has to be kept: t1 must end with
  // its second version, and t2 must be gone although it was posted in the same page.
  const PageResult result = apply(Json::array({
      change("Customer", "cus", first),
      change("Supplier", "sup", supplier),
      change("Account", "acc-2", account("1102")),
      change("FinancialTransaction", "t1", transactionData("10", 4)),
      change("Customer", "cus", second),
      change("FinancialTransaction", "t2", other),
      change("Account", "acc-2", account("1103")),
      change("FinancialTransaction", "t1", transactionData("15", 2)),
      change("Supplier", "sup", renamed),
      change("FinancialTransaction", "t2", nullptr),
      change("Customer", "cus", third),
  }));
  // Each change counts, even one overwritten later in the page or one that removes a row.
  EXPECT_EQ(result.received, 11u);
  EXPECT_EQ(result.applied, 11u);
  // The third version alone decides the row. It has no phone, so the number from the first must
  // not survive, and its limit of "500" is stored as 5000000.
  expectColumns("ledger_parties", "id", "cus",
                {{"name", "Third"},
                 {"code", "C-1"},
                 {"phone", SqlValue()},
                 {"credit_limit_minor", 5000000},
                 {"linked_party_id", SqlValue()}});
  expectColumns("ledger_parties", "id", "sup", {{"name", "Supplier 2"}, {"kind", "Supplier"}});
  // Five party changes leave two rows, one customer and one supplier.
  EXPECT_EQ(count("ledger_parties", "business_id = 'b1'"), 2);
  expectColumns("ledger_accounts", "id", "acc-2", {{"code", "1103"}, {"business_id", "b1"}});
  expectColumns("ledger_transactions", "id", "t1", {{"amount_minor", 150000}});
  // The first version of t1 had four lines; the two of the second must be all that remains, at 15
  // each, stored as 150000.
  EXPECT_EQ(count("ledger_lines", "transaction_id = 't1'"), 2);
  expectColumns("ledger_lines", "id", "t1:1", {{"debit_minor", 150000}});
  EXPECT_EQ(count("ledger_transactions", "id = 't2'"), 0);
  EXPECT_EQ(count("ledger_lines", "transaction_id = 't2'"), 0);
  EXPECT_TRUE(job([](Sql& sql) { return sql.select("PRAGMA foreign_key_check").empty(); }));
}

// The link between a customer and a supplier is written from the customer's record alone. What a
// supplier record says about it is ignored, and `version` of an existing party is left as it is.
TEST_F(ReplicaWriterTest, LinksFollowTheCustomerAndTheVersionCounterIsNeverTouched) {
  Json supplier = customerData("S-1", "Supplier");
  supplier["kind"] = "Supplier";
  Json customer = customerData("C-1", "Customer");
  customer["linkedSupplierId"] = "sup";
  apply(Json::array({change("Supplier", "sup", supplier), change("Customer", "cus", customer)}));
  job([](Sql& sql) {
    // Sets a link and a version that no server record supplied, so the next page shows whether the
    // writer touches either.
    sql.execute("UPDATE ledger_parties SET linked_party_id = 'cus', version = 5 WHERE id = 'sup'");
  });

  supplier["name"] = "Supplier 2";
  // Both records now send a null link. It must clear the customer's column but have no effect on
  // the supplier's.
  supplier["linkedSupplierId"] = nullptr;
  customer["linkedSupplierId"] = nullptr;
  apply(Json::array({change("Supplier", "sup", supplier), change("Customer", "cus", customer)}));
  // The new name proves that the supplier's row was updated, so the link and the 5 were left alone
  // by that update and not for want of one.
  expectColumns("ledger_parties", "id", "sup",
                {{"name", "Supplier 2"}, {"linked_party_id", "cus"}, {"version", 5}});
  expectColumns("ledger_parties", "id", "cus", {{"linked_party_id", SqlValue()}});
}

// A page is applied whole or not at all. Each broken record is sent behind a good one, and the
// good one must be absent afterwards.
TEST_F(ReplicaWriterTest, AChangeThatBreaksARuleFailsTheWholePage) {
  // Replaces one top-level field of a valid transaction, so such a case differs from a good record
  // in that field alone.
  const auto transactionWith = [](const char* key, Json value) {
    Json d = transactionData("1");
    d[key] = std::move(value);
    return change("FinancialTransaction", "x", d);
  };
  // The first entry is used again below, so "missing name" must stay in front. The limit on money
  // is 100000000000: stored times 10000 it is 10^15, far below what 64 bits hold, so a value can
  // fit the column and still be refused. The two createdAt times at the ends of the calendar look
  // valid as written but leave the four-digit years once moved to UTC: 23:59:59 at -01:00 is
  // 00:59:59 in the year 10000.
  const std::vector<std::pair<std::string, Json>> bad = {
      {"missing name", change("Customer", "x",
                              Json{{"kind", "Customer"},
                                   {"code", "X"},
                                   {"currencyCode", "AFN"},
                                   {"isArchived", false}})},
      {"name of the wrong type", change("Customer", "x",
                                        [] {
                                          Json d = customerData("X", "x");
                                          // A number is not turned into text for a name, though
                                          // money may come as either.
                                          d["name"] = 5;
                                          return d;
                                        }())},
      {"text for a boolean", change("Customer", "x",
                                    [] {
                                      Json d = customerData("X", "x");
                                      // Text is not read as a boolean, whatever it says; the
                                      // record must hold a JSON true or false.
                                      d["isArchived"] = "no";
                                      return d;
                                    }())},
      {"money that is no decimal", change("Customer", "x",
                                          [] {
                                            Json d = customerData("X", "x");
                                            // The comma is not taken as a decimal sign. Guessing
                                            // between 12.5 and 125 would put a wrong limit in the
                                            // books.
                                            d["creditLimit"] = "12,5";
                                            return d;
                                          }())},
      {"money beyond 64 bits", change("FinancialTransaction", "x", transactionData("1e30"))},
      {"money too large",
       change("FinancialTransaction", "x", transactionData("99999999999999999999"))},
      {"money above the engine's largest amount",
       change("FinancialTransaction", "x", transactionData("100000000000.0001"))},
      {"a line below the engine's largest amount", change("FinancialTransaction", "x",
                                                          [] {
                                                            Json d = transactionData("1");
                                                            // The limit also holds for the lines and for
                                                            // negative values: the transaction's own amount is a
                                                            // harmless 1, and the debit lies 1 below the lowest
                                                            // allowed.
                                                            d["lines"][0]["debit"] =
                                                                "-100000000001";
                                                            return d;
                                                          }())},
      {"null rate", transactionWith("exchangeRate", nullptr)},
      {"createdAt no time", transactionWith("createdAt", "yesterday")},
      // Times and dates the book could not read back once stored.
      {"createdAt past 9999 in UTC", transactionWith("createdAt", "9999-12-31T23:59:59-01:00")},
      {"createdAt before 0000 in UTC", transactionWith("createdAt", "0000-01-01T00:00:00+01:00")},
      {"date of five digits", transactionWith("date", "20250-03-01")},
      {"fiscal year end no date", change("FiscalYear", "x",
                                         Json{{"name", "y"},
                                              {"startDate", "2025-03-21"},
                                              {"endDate", "soon"},
                                              {"isClosed", false}})},
      {"lines missing", change("FinancialTransaction", "x",
                               [] {
                                 Json d = transactionData("1");
                                 // A missing list of lines is an error and not an empty list.
                                 // Otherwise the transaction would be stored with nothing in the
                                 // ledger.
                                 d.erase("lines");
                                 return d;
                               }())},
      {"number for a boolean",
       change("FiscalYear", "x",
              Json{{"name", "y"}, {"startDate", "a"}, {"endDate", "b"}, {"isClosed", 0}})},
      {"no entity id", Json{{"entityType", "Customer"}, {"data", nullptr}}},
      {"data a list", change("Customer", "x", Json::array())},
      {"a key pointing nowhere", change("CashAccount", "x",
                                        Json{{"name", "T"},
                                             {"kind", "Cash"},
                                             {"currencyCode", "AFN"},
                                             {"ledgerAccountId", "nowhere"},
                                             {"isActive", true}})},
  };
  for (const auto& [what, broken] : bad) {
    // The good customer comes first, so it has been handled when the writer reaches the broken
    // record. Its absence afterwards shows that the page was rolled back, and it leaves each round
    // the same starting point.
    const Json page = Json::array({change("Customer", "good", customerData("G", "Good")), broken});
    // Accepts an exception of whatever type, since the cases break different kinds of rule; the
    // type and message are checked separately for two of them.
    EXPECT_ANY_THROW(apply(page)) << what;
    EXPECT_FALSE(rowOf("ledger_parties", "id", "good")) << what;
  }
  // Returns the writer's error for a closer look, or nothing if the record was applied. An
  // exception of another type is not caught and fails the test.
  auto refusal = [this](const Json& broken) -> std::optional<ReplicaApplyError> {
    try {
      apply(Json::array({broken}));
    } catch (const ReplicaApplyError& e) {
      return e;
    }
    return std::nullopt;
  };
  // The error has to name the entity and the field, as that is what leads from a failed page to
  // the record that caused it.
  const std::optional<ReplicaApplyError> missing = refusal(bad.front().second);
  ASSERT_TRUE(missing) << "a record without its name was applied";
  EXPECT_EQ(missing->entityType(), "Customer");
  EXPECT_EQ(missing->entityId(), "x");
  EXPECT_NE(std::string(missing->what()).find("\"name\""), std::string::npos);
  // One ten-thousandth above the limit, the smallest step the stored amounts have. The same
  // transaction at exactly 100000000000 is applied at the end of the test.
  const std::optional<ReplicaApplyError> large =
      refusal(change("FinancialTransaction", "x", transactionData("100000000000.0001")));
  ASSERT_TRUE(large) << "an amount above the largest was applied";
  EXPECT_NE(std::string(large->what()).find("\"amount\" is above the largest amount"),
            std::string::npos)
      << large->what();
  // The largest amount itself is taken.
  EXPECT_EQ(
      apply(Json::array({change("FinancialTransaction", "x", transactionData("100000000000"))}))
          .applied,
      1u);
}

// A row keeps the business it was stored under. A change that would touch a row of another
// business is listed in `foreign` with the owner and left out, while the rest of the page goes on;
// it doesn't fail the page as a broken record does.
TEST_F(ReplicaWriterTest, ChangesNamingRowsOfAnotherBusinessAreReportedNotApplied) {
  apply(Json::array({change("Account", "their-acc", account("2100")),
                     change("FinancialTransaction", "their-tx",
                            [] {
                              Json d = transactionData("10");
                              // The lines of transactionData name acc-1, which SetUp gave to b1,
                              // so they are pointed to the account of b2.
                              for (auto& line : d["lines"]) line["accountId"] = "their-acc";
                              d["payment"] = Json::parse(
                                  R"({"id": "their-pay", "partyId": "p", "allocations": []})");
                              return d;
                            }())}),
        "b2");

  Json ours = transactionData("10");
  // The transaction id "our-tx" is new, but its payment id is already taken by b2. Ownership is
  // therefore checked for the children too, not just for the entity the change names.
  ours["payment"] = Json::parse(R"({"id": "their-pay", "partyId": "p", "allocations": []})");
  Json renamed = account("9999");
  // Each of the first four changes reaches b2 in a different way: by update, by deletion, through
  // a child row and through the business itself. The last is an ordinary one that must still be
  // applied.
  const PageResult result = apply(Json::array({
      change("Account", "their-acc", renamed),
      change("FinancialTransaction", "their-tx", nullptr),
      change("FinancialTransaction", "our-tx", ours),
      change("Business", "b2",
             Json{{"name", "Taken"}, {"baseCurrencyCode", "AFN"}, {"fiscalYearStartMonth", 1}}),
      change("Customer", "ours", customerData("C", "Ours")),
  }));
  EXPECT_EQ(result.applied, 1u);
  // The list follows the order of the page. "our-tx" is reported under its own type and id
  // although the clash lies in its payment.
  EXPECT_EQ(result.foreign, (std::vector<ForeignChange>{{"Account", "their-acc", "b2"},
                                                        {"FinancialTransaction", "their-tx", "b2"},
                                                        {"FinancialTransaction", "our-tx", "b2"},
                                                        {"Business", "b2", "b2"}}));
  expectColumns("ledger_accounts", "id", "their-acc", {{"business_id", "b2"}, {"code", "2100"}});
  expectColumns("ledger_transactions", "id", "their-tx", {{"business_id", "b2"}});
  // The null record would have removed a transaction of b1. Here both lines must still be there.
  EXPECT_EQ(count("ledger_lines", "transaction_id = 'their-tx'"), 2);
  expectColumns("ledger_payments", "id", "their-pay", {{"transaction_id", "their-tx"}});
  EXPECT_FALSE(rowOf("ledger_transactions", "id", "our-tx"));
  expectColumns("ledger_businesses", "id", "b2", {{"name", "Shop b2"}});
  EXPECT_TRUE(rowOf("ledger_parties", "id", "ours"));

  // A conflict's record of another business is left alone too.
  EXPECT_FALSE(run(writer_.applyOne("b1", "Account", "their-acc", renamed)));
  expectColumns("ledger_accounts", "id", "their-acc", {{"code", "2100"}});
}

// A pulled payment must not settle the charges of another business: one whose party, or whose
// allocation's charge, belongs to a device-mode business is reported and left alone, and even
// such rows in the file (written by an earlier build) leave that business's open items and
// reversals as they were.
TEST_F(ReplicaWriterTest, APaymentForAPartyOrChargeOfAnotherBusinessIsReportedNotApplied) {
  // Works on the same database as the writer, so the books kept on the device and the pulled rows
  // lie side by side in the same tables.
  LocalPostingEngine books(db_, clock_);
  struct Device {
    std::string business, customer, sale;
  };
  // The steps depend on each other: the business comes first, then the customer, and the sale
  // needs both as well as an income category. The ids are returned because the engine chooses the
  // one for the business and the test needs all three later.
  const Device device = job([&books](Sql& sql) {
    Device d;
    d.business = books.createBusiness(sql, "Device shop", "AFN", 1);
    PartyInput party;
    party.name = "Karim";
    party.phone = "0700 123 456";
    party.currencyCode = "AFN";
    d.customer =
        books.createParty(sql, d.business, LocalPartyKind::customer, "device-customer", party);
    MoneyInput sale;
    sale.date = std::chrono::year{2025} / 3 / 1;
    sale.amount = Decimal::fromInt64(100);
    sale.customerId = d.customer;
    // Takes the first income category found right after the business was created, so it relies on
    // createBusiness having made at least one.
    sale.categoryId = sql.selectSingle(
                             "SELECT id FROM ledger_categories WHERE business_id = ? AND "
                             "kind = 'Income' ORDER BY rowid LIMIT 1",
                             {d.business})
                          .text("id");
    sale.clientRequestId = "device-sale";
    d.sale = books.recordSale(sql, d.business, sale);
    return d;
  });
  // Asks the engine what the device's customer still owes. The sale of 100 counts as one open item
  // until it is settled or reversed.
  auto openCount = [&] {
    return job([&](Sql& sql) {
      return books.openItems(sql, device.business, LocalPartyKind::customer, device.customer)
          .size();
    });
  };
  // A pulled payment of 100 with all of it allocated to `target`. The sum equals the device's
  // sale, so if it were counted the sale would be fully settled and drop out of the open items.
  auto receipt = [](const std::string& paymentId, const std::string& partyId,
                    const std::string& target) {
    Json data = transactionData("100");
    data["type"] = "CustomerPayment";
    data["payment"] = Json{
        {"id", paymentId},
        {"partyId", partyId},
        {"amount", "100"},
        {"allocations", Json::array({Json{{"targetTransactionId", target}, {"amount", "100"}}})}};
    return data;
  };
  // Gives b1 a customer and a sale of its own, needed for the payments below in which just one
  // side belongs to the other business.
  apply(Json::array({change("Customer", "ours", customerData("C", "Ours")),
                     change("FinancialTransaction", "our-sale", transactionData("100"))}));

  // Three combinations: party and charge both of the device's business, only the charge, and only
  // the party. One foreign side is enough to hold back the whole transaction.
  const PageResult result = apply(Json::array({
      change("FinancialTransaction", "pays-their-sale",
             receipt("pay-1", device.customer, device.sale)),
      change("FinancialTransaction", "pays-their-sale-for-us",
             receipt("pay-2", "ours", device.sale)),
      change("FinancialTransaction", "pays-their-customer",
             receipt("pay-3", device.customer, "our-sale")),
  }));
  EXPECT_EQ(result.applied, 0u);
  EXPECT_EQ(result.foreign, (std::vector<ForeignChange>{
                                {"FinancialTransaction", "pays-their-sale", device.business},
                                {"FinancialTransaction", "pays-their-sale-for-us", device.business},
                                {"FinancialTransaction", "pays-their-customer", device.business}}));
  // No payment row may remain from a change that was turned down, not even the one made out to
  // b1's own customer.
  EXPECT_EQ(count("ledger_payments"), 0);
  EXPECT_EQ(openCount(), 1u);

  // The same rows made by an earlier build: a payment of b1 allocated to the device's sale.
  apply(Json::array(
      {change("FinancialTransaction", "old-pay", receipt("pay-4", "ours", "our-sale"))}));
  // The writer would refuse such a payment, so a valid one is applied first and its party and
  // target are then redirected by SQL.
  job([&device](Sql& sql) {
    sql.execute("UPDATE ledger_payments SET party_id = ? WHERE id = 'pay-4'", {device.customer});
    sql.execute(
        "UPDATE ledger_allocations SET target_transaction_id = ? WHERE payment_id = 'pay-4'",
        {device.sale});
  });
  // The allocation covers the full 100 of the device's sale, but the payment belongs to b1, so the
  // sale must still be open.
  EXPECT_EQ(openCount(), 1u);
  // The allocation of b1 still points to the sale at this moment and must not stand in the way of
  // reversing it. Afterwards the sale is no longer owed, which brings the count to 0.
  job([&](Sql& sql) { books.reverse(sql, device.business, device.sale, std::nullopt); });
  EXPECT_EQ(openCount(), 0u);
}

// Removal takes the transaction's ledger lines, its invoice with lines and its payment with
// allocations, so nothing is left that names a transaction no longer there.
TEST_F(ReplicaWriterTest, RemoveLocalTransactionTakesItsChildrenWithIt) {
  Json data = transactionData("10");
  data["invoice"] = Json::parse(R"({"subtotal": "10",
      "lines": [{"lineNumber": 1, "description": "A", "categoryId": "c"}]})");
  data["payment"] = Json::parse(R"({"id": "pay", "partyId": "p",
      "allocations": [{"targetTransactionId": "other", "amount": "1"}]})");
  // "t" pays "other", not the other way round, so "t" itself is not the target of an allocation.
  apply(Json::array({change("FinancialTransaction", "t", data),
                     change("FinancialTransaction", "other", transactionData("1"))}));
  run(writer_.removeLocalTransaction("t"));
  EXPECT_FALSE(rowOf("ledger_transactions", "id", "t"));
  EXPECT_EQ(count("ledger_lines", "transaction_id = 't'"), 0);
  // These counts can cover whole tables because "t" is the one transaction here with an invoice
  // and a payment.
  EXPECT_EQ(count("ledger_invoices"), 0);
  EXPECT_EQ(count("ledger_invoice_lines"), 0);
  EXPECT_EQ(count("ledger_payments"), 0);
  EXPECT_EQ(count("ledger_allocations"), 0);
  // The target of a removed allocation is not a child of "t" and has to stay.
  EXPECT_TRUE(rowOf("ledger_transactions", "id", "other"));
}

}  // namespace
