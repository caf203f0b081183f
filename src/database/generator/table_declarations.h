// The tables of the local database: one declaration per table, in schema entity order (the order
// in which a new file creates them). Everything per table (row type, value-set type, table
// description, CREATE TABLE statement, validation bounds) is generated from these at build time.
//
// Conventions: the SQL names are snake_case and the field names are the same words in
// lowerCamelCase; the table description is the table name in UpperCamelCase and the value-set type
// that name plus "Companion". A column is required on insert when it is not nullable and has no
// default. `since(v)` marks a column that schema version v added to an existing table; the last
// argument of `index` does the same for an index.
#pragma once

#include "database/generator/table_dsl.h"

#include <vector>

namespace quenvar::tablegen {

// clang-format off
inline std::vector<TableDecl> tableDeclarations() {
  std::vector<TableDecl> tables;

  // ---- schema version 1: caches, sync state and settings ----
  tables.push_back(table("local_businesses", "LocalBusiness", 1)
                       .text("id")
                       .text("user_id")
                       .text("name").length(1, 150)
                       .text("base_currency_code").length(3, 3)
                       .text("role_name")
                       .text("permissions_json")
                       .dateTime("cached_at")
                       .primaryKey({"id", "user_id"}));

  tables.push_back(table("currencies", "LocalCurrency", 1)
                       .text("code").length(3, 3)
                       .text("name")
                       .text("symbol")
                       .integer("decimal_places")
                       .primaryKey({"code"}));

  tables.push_back(table("sync_queue", "SyncQueueEntry", 1)
                       .text("id")
                       .text("business_id")
                       .text("entity_type")
                       .text("entity_id")
                       .text("operation")
                       .text("payload_json")
                       .text("idempotency_key").unique()
                       .enumeration("status", "SyncStatus")
                       .integer("attempts").defaultsTo(0)
                       .text("last_error").nullable()
                       .dateTime("created_at")
                       .dateTime("updated_at")
                       .dateTime("next_attempt_at").nullable()
                       .primaryKey({"id"}));

  tables.push_back(table("sync_metadata", "SyncMetadataEntry", 1)
                       .text("business_id")
                       .integer("last_pulled_sequence").defaultsTo(0)
                       .dateTime("last_successful_sync_at").nullable()
                       .primaryKey({"business_id"}));

  tables.push_back(table("local_settings", "LocalSetting", 1)
                       .text("key")
                       .text("value")
                       .primaryKey({"key"}));

  // ---- schema version 2: the ledger ----
  tables.push_back(table("ledger_businesses", "LedgerBusiness", 2)
                       .text("id")
                       .text("name")
                       .text("base_currency_code").length(3, 3)
                       .integer("fiscal_year_start_month").defaultsTo(1)
                       .text("mode").defaultsToText("local")
                       .dateTime("created_at")
                       .primaryKey({"id"}));

  tables.push_back(table("ledger_accounts", "LedgerAccount", 2)
                       .text("id")
                       .text("business_id").references("ledger_businesses")
                       .text("code")
                       .text("name")
                       .text("type")
                       .text("parent_id").nullable()
                       .boolean("is_group", false)
                       .boolean("is_system", false)
                       .boolean("is_active", true)
                       .text("currency_code").nullable()
                       .primaryKey({"id"})
                       .uniqueKey({"business_id", "code"}));

  tables.push_back(table("ledger_parties", "LedgerParty", 2)
                       .text("id")
                       .text("business_id").references("ledger_businesses")
                       .text("kind")
                       .text("code")
                       .text("name")
                       .text("phone").nullable()
                       .text("email").nullable()
                       .text("address").nullable()
                       .text("notes").nullable()
                       .integer("credit_limit_minor").nullable()
                       .text("currency_code")
                       .boolean("is_archived", false)
                       .integer("version").defaultsTo(1)
                       .text("server_row_version").nullable()
                       .dateTime("created_at")
                       .dateTime("updated_at")
                       .text("linked_party_id").nullable().since(5)
                       .primaryKey({"id"})
                       .uniqueKey({"business_id", "kind", "code"}));

  tables.push_back(table("ledger_cash_accounts", "LedgerCashAccount", 2)
                       .text("id")
                       .text("business_id").references("ledger_businesses")
                       .text("name")
                       .text("kind")
                       .text("currency_code")
                       .text("ledger_account_id").references("ledger_accounts")
                       .text("bank_name").nullable()
                       .text("bank_account_reference").nullable()
                       .boolean("is_active", true)
                       .primaryKey({"id"}));

  tables.push_back(table("ledger_categories", "LedgerCategory", 2)
                       .text("id")
                       .text("business_id").references("ledger_businesses")
                       .text("name")
                       .text("kind")
                       .text("ledger_account_id").references("ledger_accounts")
                       .boolean("is_active", true)
                       .primaryKey({"id"}));

  tables.push_back(table("ledger_transactions", "LedgerTransaction", 2)
                       .text("id")
                       .text("business_id").references("ledger_businesses")
                       .text("type")
                       .text("status")
                       .text("number").nullable()
                       .text("date")
                       .text("description").nullable()
                       .text("reference").nullable()
                       .text("currency_code")
                       .text("exchange_rate")
                       .integer("amount_minor")
                       .text("customer_id").nullable()
                       .text("supplier_id").nullable()
                       .text("category_id").nullable()
                       .text("cash_account_id").nullable()
                       .text("reversal_of_id").nullable()
                       .text("reversed_by_id").nullable()
                       .text("sale_kind").nullable().since(4)
                       .text("client_request_id").nullable()
                       .dateTime("created_at")
                       .primaryKey({"id"})
                       // The idempotency lookup of every posting.
                       .index("ledger_transactions_business_request",
                              {"business_id", "client_request_id"}, 6)
                       // Lists of a business newest first, and the transactions of a date range,
                       // read in order from the index and paged without sorting the book.
                       .index("ledger_transactions_business_date",
                              {"business_id", "date", "created_at"}, 6));

  tables.push_back(
      table("ledger_lines", "LedgerLine", 2)
          .text("id")
          .text("transaction_id").references("ledger_transactions")
          .text("business_id")
          .integer("line_number")
          .text("account_id").references("ledger_accounts")
          .integer("debit_minor")
          .integer("credit_minor")
          .text("currency_code")
          .text("exchange_rate")
          .integer("foreign_debit_minor")
          .integer("foreign_credit_minor")
          .text("description").nullable()
          .text("customer_id").nullable()
          .text("supplier_id").nullable()
          .primaryKey({"id"})
          .uniqueKey({"transaction_id", "line_number"})
          // The lines of one account: the statement of a cash or bank account. The sums per
          // account (trial balance, balances of cash accounts) are stored apart
          // (database/derived_tables.h) and read no lines; an account id names one account of one
          // business, so the id alone finds them.
          .index("ledger_lines_account", {"account_id"}, 6)
          // A party's statement, balance and open items, and the balances of a party list, read
          // only the party's own lines, from the index alone.
          .partialIndex("ledger_lines_business_customer",
                        {"business_id", "customer_id", "currency_code", "transaction_id",
                         "foreign_debit_minor", "foreign_credit_minor", "debit_minor",
                         "credit_minor"},
                        6, "customer_id IS NOT NULL")
          .partialIndex("ledger_lines_business_supplier",
                        {"business_id", "supplier_id", "currency_code", "transaction_id",
                         "foreign_debit_minor", "foreign_credit_minor", "debit_minor",
                         "credit_minor"},
                        6, "supplier_id IS NOT NULL")
          .check("CHECK (debit_minor >= 0 AND credit_minor >= 0 AND foreign_debit_minor >= 0 AND "
                 "foreign_credit_minor >= 0)")
          .check("CHECK ((debit_minor = 0 AND foreign_debit_minor = 0) OR (credit_minor = 0 AND "
                 "foreign_credit_minor = 0))"));

  tables.push_back(table("ledger_payments", "LedgerPayment", 2)
                       .text("id")
                       .text("business_id")
                       .text("transaction_id").unique().references("ledger_transactions")
                       .text("party_id")
                       .integer("amount_minor")
                       .primaryKey({"id"}));

  tables.push_back(table("ledger_allocations", "LedgerAllocation", 2)
                       .text("id")
                       .text("payment_id").references("ledger_payments")
                       .text("target_transaction_id").references("ledger_transactions")
                       .integer("amount_minor")
                       .primaryKey({"id"})
                       // What has been paid of a charge, and what a payment settled.
                       .index("ledger_allocations_target", {"target_transaction_id"}, 6)
                       .index("ledger_allocations_payment", {"payment_id"}, 6));

  tables.push_back(table("ledger_rates", "LedgerRate", 2)
                       .text("business_id")
                       .text("currency_code")
                       .text("effective_date")
                       .text("rate")
                       .primaryKey({"business_id", "currency_code", "effective_date"}));

  // Written only by the document-number counter statement, so it has no value set.
  tables.push_back(table("ledger_sequences", "LedgerSequence", 2)
                       .text("business_id")
                       .text("prefix")
                       .integer("last_value")
                       .primaryKey({"business_id", "prefix"})
                       .withoutValueSet());

  tables.push_back(table("ledger_fiscal_years", "LedgerFiscalYear", 2)
                       .text("id")
                       .text("business_id")
                       .text("name")
                       .text("start_date")
                       .text("end_date")
                       .boolean("is_closed", false)
                       .primaryKey({"id"}));

  // ---- schema version 6: items and invoices ----
  tables.push_back(table("ledger_items", "LedgerItem", 6)
                       .text("id")
                       .text("business_id").references("ledger_businesses")
                       .text("name")
                       .text("kind")
                       .text("unit").nullable()
                       .text("code").nullable()
                       .integer("sale_price_minor").nullable()
                       .text("price_currency_code").nullable()
                       .text("category_id").nullable()
                       .text("default_supplier_id").nullable()
                       .integer("cost_minor").nullable()
                       .boolean("is_active", true)
                       .text("server_row_version").nullable()
                       .dateTime("created_at")
                       .primaryKey({"id"})
                       .withCopyWith());

  tables.push_back(table("ledger_invoices", "LedgerInvoice", 6)
                       .text("transaction_id")
                       .text("business_id").references("ledger_businesses")
                       .integer("subtotal_minor")
                       .integer("discount_minor")
                       .text("tax_rate")
                       .integer("tax_minor")
                       .text("walk_in_name").nullable()
                       .primaryKey({"transaction_id"}));

  tables.push_back(table("ledger_invoice_lines", "LedgerInvoiceLine", 6)
                       .text("id")
                       .text("transaction_id")
                       .text("business_id").references("ledger_businesses")
                       .integer("line_number")
                       .text("item_id").nullable()
                       .text("description")
                       .integer("quantity_minor")
                       .text("unit").nullable()
                       .integer("unit_price_minor")
                       .integer("discount_minor")
                       .integer("amount_minor")
                       .text("category_id")
                       .text("supplier_id").nullable()
                       .integer("cost_minor")
                       .text("passenger").nullable()
                       .text("ticket_number").nullable()
                       .text("travel_date").nullable()
                       .primaryKey({"id"})
                       // The lines of one invoice in their order (details, sales by item).
                       .index("ledger_invoice_lines_transaction",
                              {"transaction_id", "line_number"}, 6));

  return tables;
}
// clang-format on

}  // namespace quenvar::tablegen
