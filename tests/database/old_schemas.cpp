/*
 * Builds small database files as the earlier schema versions 1 to 5 left them, and turns a
 * database's schema into text that can be compared. The CREATE statements are kept here as fixed
 * text, with two placeholders for the columns that came in later versions; the builder fills these
 * in, runs the script, adds a few rows and stamps the version number. The schema text is read back
 * from SQLite's own catalogue, not from the constants, so it works on a database however it was
 * made. It ignores column order, which has a separate function. The functions share no state
 * beyond the connection they are given.
 */
#include "old_schemas.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace quenvar::testing {

namespace {

// Version 1: the caches, the sync tables and the settings.
const char* kVersion1 = R"sql(
CREATE TABLE "local_businesses" ("id" TEXT NOT NULL, "user_id" TEXT NOT NULL,
  "name" TEXT NOT NULL, "base_currency_code" TEXT NOT NULL, "role_name" TEXT NOT NULL,
  "permissions_json" TEXT NOT NULL, "cached_at" TEXT NOT NULL, PRIMARY KEY ("id", "user_id"));
CREATE TABLE "currencies" ("code" TEXT NOT NULL, "name" TEXT NOT NULL, "symbol" TEXT NOT NULL,
  "decimal_places" INTEGER NOT NULL, PRIMARY KEY ("code"));
CREATE TABLE "sync_queue" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL,
  "entity_type" TEXT NOT NULL, "entity_id" TEXT NOT NULL, "operation" TEXT NOT NULL,
  "payload_json" TEXT NOT NULL, "idempotency_key" TEXT NOT NULL UNIQUE, "status" TEXT NOT NULL,
  "attempts" INTEGER NOT NULL DEFAULT 0, "last_error" TEXT NULL, "created_at" TEXT NOT NULL,
  "updated_at" TEXT NOT NULL, "next_attempt_at" TEXT NULL, PRIMARY KEY ("id"));
CREATE TABLE "sync_metadata" ("business_id" TEXT NOT NULL,
  "last_pulled_sequence" INTEGER NOT NULL DEFAULT 0, "last_successful_sync_at" TEXT NULL,
  PRIMARY KEY ("business_id"));
CREATE TABLE "local_settings" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key"));
)sql";

// Version 2 (and 3, which changed no table): the ledger, before sale_kind and linked_party_id.
const char* kLedgerHead = R"sql(
CREATE TABLE "ledger_businesses" ("id" TEXT NOT NULL, "name" TEXT NOT NULL,
  "base_currency_code" TEXT NOT NULL, "fiscal_year_start_month" INTEGER NOT NULL DEFAULT 1,
  "mode" TEXT NOT NULL DEFAULT 'local', "created_at" TEXT NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "ledger_accounts" ("id" TEXT NOT NULL,
  "business_id" TEXT NOT NULL REFERENCES ledger_businesses (id), "code" TEXT NOT NULL,
  "name" TEXT NOT NULL, "type" TEXT NOT NULL, "parent_id" TEXT NULL,
  "is_group" INTEGER NOT NULL DEFAULT 0 CHECK ("is_group" IN (0, 1)),
  "is_system" INTEGER NOT NULL DEFAULT 0 CHECK ("is_system" IN (0, 1)),
  "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)),
  "currency_code" TEXT NULL, PRIMARY KEY ("id"), UNIQUE ("business_id", "code"));
CREATE TABLE "ledger_parties" ("id" TEXT NOT NULL,
  "business_id" TEXT NOT NULL REFERENCES ledger_businesses (id), "kind" TEXT NOT NULL,
  "code" TEXT NOT NULL, "name" TEXT NOT NULL, "phone" TEXT NULL, "email" TEXT NULL,
  "address" TEXT NULL, "notes" TEXT NULL, "credit_limit_minor" INTEGER NULL,
  "currency_code" TEXT NOT NULL,
  "is_archived" INTEGER NOT NULL DEFAULT 0 CHECK ("is_archived" IN (0, 1)),
  "version" INTEGER NOT NULL DEFAULT 1, "server_row_version" TEXT NULL,
  "created_at" TEXT NOT NULL, "updated_at" TEXT NOT NULL%PARTY_LINK%, PRIMARY KEY ("id"),
  UNIQUE ("business_id", "kind", "code"));
CREATE TABLE "ledger_cash_accounts" ("id" TEXT NOT NULL,
  "business_id" TEXT NOT NULL REFERENCES ledger_businesses (id), "name" TEXT NOT NULL,
  "kind" TEXT NOT NULL, "currency_code" TEXT NOT NULL,
  "ledger_account_id" TEXT NOT NULL REFERENCES ledger_accounts (id), "bank_name" TEXT NULL,
  "bank_account_reference" TEXT NULL,
  "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), PRIMARY KEY ("id"));
CREATE TABLE "ledger_categories" ("id" TEXT NOT NULL,
  "business_id" TEXT NOT NULL REFERENCES ledger_businesses (id), "name" TEXT NOT NULL,
  "kind" TEXT NOT NULL, "ledger_account_id" TEXT NOT NULL REFERENCES ledger_accounts (id),
  "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), PRIMARY KEY ("id"));
CREATE TABLE "ledger_transactions" ("id" TEXT NOT NULL,
  "business_id" TEXT NOT NULL REFERENCES ledger_businesses (id), "type" TEXT NOT NULL,
  "status" TEXT NOT NULL, "number" TEXT NULL, "date" TEXT NOT NULL, "description" TEXT NULL,
  "reference" TEXT NULL, "currency_code" TEXT NOT NULL, "exchange_rate" TEXT NOT NULL,
  "amount_minor" INTEGER NOT NULL, "customer_id" TEXT NULL, "supplier_id" TEXT NULL,
  "category_id" TEXT NULL, "cash_account_id" TEXT NULL, "reversal_of_id" TEXT NULL,
  "reversed_by_id" TEXT NULL%SALE_KIND%, "client_request_id" TEXT NULL, "created_at" TEXT NOT NULL,
  PRIMARY KEY ("id"));
)sql";

// The ledger tables that have no placeholder, so one text serves versions 2 to 5. The two CHECKs
// on ledger_lines keep amounts from being negative and let a line carry a debit or a credit but
// not both, in base and foreign amounts alike. A debit of 500000 with a credit of 0 passes, and so
// does a line of zeros.
const char* kLedgerTail = R"sql(
CREATE TABLE "ledger_lines" ("id" TEXT NOT NULL,
  "transaction_id" TEXT NOT NULL REFERENCES ledger_transactions (id),
  "business_id" TEXT NOT NULL, "line_number" INTEGER NOT NULL,
  "account_id" TEXT NOT NULL REFERENCES ledger_accounts (id), "debit_minor" INTEGER NOT NULL,
  "credit_minor" INTEGER NOT NULL, "currency_code" TEXT NOT NULL, "exchange_rate" TEXT NOT NULL,
  "foreign_debit_minor" INTEGER NOT NULL, "foreign_credit_minor" INTEGER NOT NULL,
  "description" TEXT NULL, "customer_id" TEXT NULL, "supplier_id" TEXT NULL, PRIMARY KEY ("id"),
  UNIQUE ("transaction_id", "line_number"),
  CHECK (debit_minor >= 0 AND credit_minor >= 0 AND foreign_debit_minor >= 0 AND foreign_credit_minor >= 0),
  CHECK ((debit_minor = 0 AND foreign_debit_minor = 0) OR (credit_minor = 0 AND foreign_credit_minor = 0)));
CREATE TABLE "ledger_payments" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL,
  "transaction_id" TEXT NOT NULL UNIQUE REFERENCES ledger_transactions (id),
  "party_id" TEXT NOT NULL, "amount_minor" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "ledger_allocations" ("id" TEXT NOT NULL,
  "payment_id" TEXT NOT NULL REFERENCES ledger_payments (id),
  "target_transaction_id" TEXT NOT NULL REFERENCES ledger_transactions (id),
  "amount_minor" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "ledger_rates" ("business_id" TEXT NOT NULL, "currency_code" TEXT NOT NULL,
  "effective_date" TEXT NOT NULL, "rate" TEXT NOT NULL,
  PRIMARY KEY ("business_id", "currency_code", "effective_date"));
CREATE TABLE "ledger_sequences" ("business_id" TEXT NOT NULL, "prefix" TEXT NOT NULL,
  "last_value" INTEGER NOT NULL, PRIMARY KEY ("business_id", "prefix"));
CREATE TABLE "ledger_fiscal_years" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL,
  "name" TEXT NOT NULL, "start_date" TEXT NOT NULL, "end_date" TEXT NOT NULL,
  "is_closed" INTEGER NOT NULL DEFAULT 0 CHECK ("is_closed" IN (0, 1)), PRIMARY KEY ("id"));
)sql";

// Changes the first occurrence in place. A missing placeholder throws, so an edit to the schema
// text that loses one stops the test instead of quietly building the wrong version.
void replace(std::string& text, const std::string& what, const std::string& with) {
  auto at = text.find(what);
  if (at == std::string::npos) throw std::logic_error("placeholder missing: " + what);
  text.replace(at, what.size(), with);
}

// The text of every CHECK (...) clause in a CREATE statement.
std::vector<std::string> checksOf(const std::string& sql) {
  std::vector<std::string> checks;
  std::size_t at = 0;
  while ((at = sql.find("CHECK (", at)) != std::string::npos) {
    // Six characters on from the C is the opening bracket itself, so the first pass of the loop
    // raises depth to 1. For CHECK ("is_group" IN (0, 1)) depth goes 1, 2, 1, 0, and the clause
    // ends at the outer bracket, not at the one after the list. Brackets inside quoted text would
    // be counted too.
    std::size_t i = at + 6;
    int depth = 0;
    for (; i < sql.size(); ++i) {
      if (sql[i] == '(') ++depth;
      if (sql[i] == ')' && --depth == 0) break;
    }
    checks.push_back(sql.substr(at, i + 1 - at));
    at = i;
  }
  // Sorted so that two tables with the same clauses in a different order give the same list.
  std::sort(checks.begin(), checks.end());
  return checks;
}

}  // namespace

// Expects a database without these tables, because the CREATE statements have no IF NOT EXISTS.
// Version 1 gets only the first script; versions 2 and 3 get the same tables and differ only in
// the stamped number.
void createFileOfVersion(Sql& sql, int version) {
  if (version < 1 || version > 5) throw std::logic_error("no such earlier version");
  sql.executeScript(kVersion1);
  // No column list here, so the seven values must follow the column order in kVersion1.
  sql.execute(
      "INSERT INTO local_businesses VALUES ('b1', 'u1', 'Old shop', 'AFN', 'Owner', '[]', "
      "'2024-01-01T00:00:00.000Z')");
  sql.execute("INSERT INTO local_settings VALUES ('ui.language', 'fa-AF')");
  if (version >= 2) {
    std::string head = kLedgerHead;
    // The added text brings its own comma because the placeholder stands directly after the
    // previous column. Version 4 therefore gets sale_kind but not linked_party_id, and version 5
    // gets both.
    replace(head, "%PARTY_LINK%", version >= 5 ? ", \"linked_party_id\" TEXT NULL" : "");
    replace(head, "%SALE_KIND%", version >= 4 ? ", \"sale_kind\" TEXT NULL" : "");
    sql.executeScript(head);
    sql.executeScript(kLedgerTail);
    // The ledger rows name their columns, so the same statements fit with or without the version's
    // extra columns, and defaults fill the rest, such as mode 'local'. Parents go in before the
    // rows that refer to them: business, account, transaction, then line. With foreign keys
    // enforced, another order would fail.
    sql.execute(
        "INSERT INTO ledger_businesses (id, name, base_currency_code, created_at) "
        "VALUES ('b1', 'Old shop', 'AFN', '2024-01-01T00:00:00.000Z')");
    sql.execute(
        "INSERT INTO ledger_accounts (id, business_id, code, name, type) "
        "VALUES ('a1', 'b1', '1100', 'Cash', 'Asset')");
    sql.execute(
        "INSERT INTO ledger_parties (id, business_id, kind, code, name, currency_code, "
        "created_at, updated_at) VALUES ('p1', 'b1', 'Customer', 'CUS-000001', 'Karim', 'AFN', "
        "'2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')");
    sql.execute(
        "INSERT INTO ledger_transactions (id, business_id, type, status, number, date, "
        "currency_code, exchange_rate, amount_minor, client_request_id, created_at) VALUES "
        "('t1', 'b1', 'Sale', 'Posted', 'INV-000001', '2024-01-02', 'AFN', '1', 500000, 't1', "
        "'2024-01-02T10:00:00.000Z')");
    sql.execute(
        "INSERT INTO ledger_lines (id, transaction_id, business_id, line_number, account_id, "
        "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
        "foreign_credit_minor) VALUES ('l1', 't1', 'b1', 1, 'a1', 500000, 0, 'AFN', '1', 500000, "
        "0)");
  }
  sql.execute("PRAGMA user_version = " + std::to_string(version));
}

// Two schemas that differ only in layout, column order or index names give the same text. The code
// column of currencies, for example, becomes "column code TEXT NOT NULL default none pk 1".
std::string normalisedSchema(Sql& sql) {
  std::string out;
  // Names beginning with sqlite_ belong to SQLite itself, such as the statistics tables ANALYZE
  // makes, and are no part of the declared schema.
  auto tables = sql.select(
      "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
      "ORDER BY name");
  for (const auto& table : tables) {
    std::string name = table.text("name");
    out += "table " + name + "\n";
    std::vector<std::string> lines;
    for (const auto& c : sql.select("SELECT * FROM pragma_table_info(?)", {name})) {
      lines.push_back("  column " + c.text("name") + " " + c.text("type") +
                      (c.integer("notnull") ? " NOT NULL" : " NULL") + " default " +
                      c.optionalText("dflt_value").value_or("none") + " pk " + c.text("pk"));
    }
    for (const auto& f : sql.select("SELECT * FROM pragma_foreign_key_list(?)", {name})) {
      lines.push_back("  foreign key " + f.text("from") + " -> " + f.text("table") + "(" +
                      f.text("to") + ")");
    }
    // The index name is left out because SQLite numbers its automatic indexes by itself. Origin
    // tells a primary key (pk), a UNIQUE clause (u) and a CREATE INDEX (c) apart; the UNIQUE of
    // ledger_accounts gives "index u unique business_id,code,".
    for (const auto& i : sql.select("SELECT * FROM pragma_index_list(?)", {name})) {
      std::string columns;
      // Column order within an index is kept, since it decides which lookups the index can serve.
      for (const auto& c :
           sql.select("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {i.text("name")})) {
        columns += c.text("name") + ",";
      }
      lines.push_back("  index " + i.text("origin") + (i.integer("unique") ? " unique " : " ") +
                      columns);
    }
    for (const auto& check : checksOf(table.text("sql"))) lines.push_back("  " + check);
    // ALTER TABLE ADD COLUMN puts a column last, while a CREATE statement may have it in the
    // middle, as with sale_kind. Sorting hides that difference.
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) out += line + "\n";
  }
  // Views and triggers are listed by type and name alone, so a changed body does not show. Indexes
  // are already under their tables.
  for (const auto& other :
       sql.select("SELECT type, name FROM sqlite_master WHERE type NOT IN ('table', 'index')")) {
    out += other.text("type") + " " + other.text("name") + "\n";
  }
  return out;
}

// Gives the order that normalisedSchema hides, which matters to an INSERT without a column list.
// For currencies it is "code,name,symbol,decimal_places"; an unknown table yields no rows and so
// an empty string.
std::string columnOrder(Sql& sql, const std::string& table) {
  std::string out;
  for (const auto& c : sql.select("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table})) {
    if (!out.empty()) out += ",";
    out += c.text("name");
  }
  return out;
}

}  // namespace quenvar::testing
