/*
 * Keeps real books in an SQL database and lets them stand behind a FakeSyncServer. A pushed change
 * reaches judge(), which reads its payload into the engine's input types, applies it in a
 * transaction and answers applied, rejected or conflict. A test can also write directly through
 * createBusiness() and write(). Each of these paths ends in publish(), which rebuilds the JSON
 * records of the business from the tables and adds those that differ from the last ones sent to
 * the server's changes. The database is thus the one source of what clients pull, and published_
 * remembers what was sent.
 */
#include "support/fake_server_books.h"

#include "core/decimal_format.h"
#include "database/app_database.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/minor.h"
#include "platform/json_read.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>
#include <utility>

namespace quenvar::testing {

using Json = nlohmann::ordered_json;

namespace {

// A payload the server cannot read: of a kind with the errors of the JSON readers.
class PayloadError : public json::JsonReadError {
 public:
  using json::JsonReadError::JsonReadError;
};

// ---- reading payloads --------------------------------------------------------------------------
// Texts and lists are read with the JSON readers, which throw json::JsonReadError; decimals and
// dates on top of them here.

std::optional<Decimal> optDecimal(const Json& p, std::string_view key) {
  // A field that is not there gives none, while one that is there but unreadable throws. Callers
  // can therefore tell "not given" from "wrong".
  const Json* value = json::optionalField(p, key);
  if (!value) return std::nullopt;
  try {
    // Whatever fromApi throws is turned into a PayloadError, because judge() catches JsonReadError
    // and answers "validation_failed". Another exception type would pass through judge() instead
    // of becoming a verdict.
    return DecimalFormat::fromApi(*value);
  } catch (const std::exception&) {
    throw PayloadError("\"" + std::string(key) + "\" is not a decimal");
  }
}
// The required form of optDecimal: the same reading, but an absent field is an error as well.
Decimal decimal(const Json& p, std::string_view key) {
  auto value = optDecimal(p, key);
  if (!value) throw PayloadError("\"" + std::string(key) + "\" is missing");
  return *value;
}
std::optional<std::chrono::year_month_day> optDate(const Json& p, std::string_view key) {
  auto value = json::optionalString(p, key);
  if (!value) return std::nullopt;
  std::chrono::year_month_day day;
  // The text must pass parseIsoDate; the field name goes into the message, so a test sees which
  // date was refused.
  if (!parseIsoDate(*value, day)) {
    throw PayloadError("\"" + std::string(key) + "\" is not a date");
  }
  return day;
}
std::chrono::year_month_day date(const Json& p, std::string_view key) {
  auto value = optDate(p, key);
  if (!value) throw PayloadError("\"" + std::string(key) + "\" is missing");
  return *value;
}

// Serves both create and update of customers and suppliers. Name and currency must be present; the
// other fields stay empty when absent. The kind is not read from the payload, as judge() takes it
// from the operation.
PartyInput partyInput(const Json& p) {
  PartyInput input;
  input.code = json::optionalString(p, "code");
  input.name = json::requireString(p, "name");
  input.phone = json::optionalString(p, "phone");
  input.email = json::optionalString(p, "email");
  input.address = json::optionalString(p, "address");
  input.notes = json::optionalString(p, "notes");
  input.creditLimit = optDecimal(p, "creditLimit");
  input.currencyCode = json::requireString(p, "currencyCode");
  input.openingBalance = optDecimal(p, "openingBalance");
  return input;
}

ItemInput itemInput(const Json& p) {
  ItemInput input;
  input.name = json::requireString(p, "name");
  input.kind = json::requireString(p, "kind");
  input.unit = json::optionalString(p, "unit");
  input.code = json::optionalString(p, "code");
  input.salePrice = optDecimal(p, "salePrice");
  input.priceCurrencyCode = json::optionalString(p, "priceCurrencyCode");
  input.categoryId = json::optionalString(p, "categoryId");
  input.defaultSupplierId = json::optionalString(p, "defaultSupplierId");
  input.cost = optDecimal(p, "cost");
  const Json* active = json::optionalField(p, "isActive");
  // An item is active unless the payload says false outright: a missing field or one that is not a
  // boolean gives true. Compare `increase` in cashMovementInput, which falls the other way.
  input.isActive = !active || !active->is_boolean() || active->get<bool>();
  return input;
}

// Shared by sale, purchase, income and expense, so what only some of them need is optional here.
// Only date and amount are demanded; judging the rest is left to the engine.
MoneyInput moneyInput(const Json& p) {
  MoneyInput input;
  input.date = date(p, "date");
  input.amount = decimal(p, "amount");
  input.categoryId = json::optionalString(p, "categoryId");
  input.cashAccountId = json::optionalString(p, "cashAccountId");
  input.customerId = json::optionalString(p, "customerId");
  input.supplierId = json::optionalString(p, "supplierId");
  input.exchangeRate = optDecimal(p, "exchangeRate");
  input.description = json::optionalString(p, "description");
  input.reference = json::optionalString(p, "reference");
  input.clientRequestId = json::optionalString(p, "clientRequestId");
  input.saleKind = json::optionalString(p, "saleKind");
  input.supplierShare = optDecimal(p, "supplierShare");
  input.fee = optDecimal(p, "fee");
  return input;
}

PaymentInput paymentInput(const Json& p) {
  PaymentInput input;
  input.date = date(p, "date");
  input.partyId = json::requireString(p, "partyId");
  input.cashAccountId = json::requireString(p, "cashAccountId");
  input.amount = decimal(p, "amount");
  // The list itself is required, and each entry must be an object with a transaction and an
  // amount. One bad entry refuses the whole payment, since the exception leaves before the engine
  // is called.
  for (const Json& a : json::requireArray(p, "allocations")) {
    if (!a.is_object()) throw PayloadError("an allocation is not an object");
    input.allocations.push_back({json::requireString(a, "transactionId"), decimal(a, "amount")});
  }
  input.description = json::optionalString(p, "description");
  input.reference = json::optionalString(p, "reference");
  input.clientRequestId = json::optionalString(p, "clientRequestId");
  return input;
}

InvoiceInput invoiceInput(const Json& p) {
  InvoiceInput input;
  input.date = date(p, "date");
  for (const Json& l : json::requireArray(p, "lines")) {
    // Checked first so that a text or number in the list is reported as a bad line and not as a
    // missing field of one.
    if (!l.is_object()) throw PayloadError("an invoice line is not an object");
    InvoiceLineInput line;
    // A line needs description, quantity and unit price. Item, supplier, discount, cost and the
    // travel fields may be left out.
    line.description = json::requireString(l, "description");
    line.quantity = decimal(l, "quantity");
    line.unitPrice = decimal(l, "unitPrice");
    line.itemId = json::optionalString(l, "itemId");
    line.unit = json::optionalString(l, "unit");
    line.categoryId = json::optionalString(l, "categoryId");
    line.supplierId = json::optionalString(l, "supplierId");
    line.passenger = json::optionalString(l, "passenger");
    line.ticketNumber = json::optionalString(l, "ticketNumber");
    line.discount = optDecimal(l, "discount");
    line.cost = optDecimal(l, "cost");
    line.travelDate = optDate(l, "travelDate");
    input.lines.push_back(std::move(line));
  }
  input.customerId = json::optionalString(p, "customerId");
  input.cashAccountId = json::optionalString(p, "cashAccountId");
  input.paymentRequestId = json::optionalString(p, "paymentRequestId");
  input.walkInName = json::optionalString(p, "walkInName");
  input.description = json::optionalString(p, "description");
  input.clientRequestId = json::optionalString(p, "clientRequestId");
  input.discount = optDecimal(p, "discount");
  input.taxRate = optDecimal(p, "taxRate");
  // Paid amount, cash account and payment request id are read independently; whether they fit
  // together is not checked here.
  input.paidAmount = optDecimal(p, "paidAmount");
  return input;
}

OffsetBodyArgs offsetInput(const Json& p) {
  OffsetBodyArgs input;
  input.customerId = json::requireString(p, "customerId");
  input.date = date(p, "date");
  input.amount = decimal(p, "amount");
  input.description = json::optionalString(p, "description");
  // An offset must bring its request id, unlike the other transactions here, where it may be
  // missing.
  input.clientRequestId = json::requireString(p, "clientRequestId");
  return input;
}

CashMovement cashMovementInput(const Json& p) {
  CashMovement input;
  input.kind = json::requireString(p, "kind");
  input.cashAccountId = json::requireString(p, "cashAccountId");
  // A missing request id is not refused here; it goes on as an empty text.
  input.clientRequestId = json::optionalString(p, "clientRequestId").value_or("");
  input.date = date(p, "date");
  input.amount = decimal(p, "amount");
  input.toCashAccountId = json::optionalString(p, "toCashAccountId");
  input.reason = json::optionalString(p, "reason");
  input.description = json::optionalString(p, "description");
  input.reference = json::optionalString(p, "reference");
  const Json* increase = json::optionalField(p, "increase");
  // True only for an explicit true. A missing or non-boolean field means no increase.
  input.increase = increase && increase->is_boolean() && increase->get<bool>();
  input.exchangeRate = optDecimal(p, "exchangeRate");
  return input;
}

// ---- the server's records ----------------------------------------------------------------------

Json money(std::int64_t minor) { return Minor::toDecimal(minor).toString(); }
// An amount that is not set goes out as null and not as zero, so a client can tell "no credit
// limit" from a limit of nothing.
Json moneyOrNull(const std::optional<std::int64_t>& minor) {
  return minor ? money(*minor) : Json(nullptr);
}
// A default-constructed Json is null, so the key is still written when there is no text.
Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

// One record as the feed carries it. Type and id together name it, and publish() uses them as its
// key for the last text sent.
struct Published {
  std::string entityType;
  std::string entityId;
  Json data;
};

// The record functions write their keys in a fixed order, and ordered_json keeps that order in
// dump(). publish() compares these dumps, so a function whose key order varied would make
// unchanged records look changed.
Json businessRecord(const SqlRow& row) {
  Json r = Json::object();
  r["id"] = row.text("id");
  r["name"] = row.text("name");
  r["baseCurrencyCode"] = row.text("base_currency_code");
  r["fiscalYearStartMonth"] = row.integer("fiscal_year_start_month");
  return r;
}

// Parent and currency are null when the row has none; the keys stay, so the records of all
// accounts have the same shape.
Json accountRecord(const SqlRow& row) {
  Json r = Json::object();
  r["id"] = row.text("id");
  r["code"] = row.text("code");
  r["name"] = row.text("name");
  r["type"] = row.text("type");
  r["parentAccountId"] = textOrNull(row.optionalText("parent_id"));
  r["isGroup"] = row.boolean("is_group");
  r["isSystem"] = row.boolean("is_system");
  r["isActive"] = row.boolean("is_active");
  r["currencyCode"] = textOrNull(row.optionalText("currency_code"));
  return r;
}

Json cashAccountRecord(const SqlRow& row) {
  Json r = Json::object();
  r["id"] = row.text("id");
  r["name"] = row.text("name");
  r["kind"] = row.text("kind");
  r["currencyCode"] = row.text("currency_code");
  r["ledgerAccountId"] = row.text("ledger_account_id");
  r["bankName"] = textOrNull(row.optionalText("bank_name"));
  r["bankAccountReference"] = textOrNull(row.optionalText("bank_account_reference"));
  r["isActive"] = row.boolean("is_active");
  return r;
}

Json categoryRecord(const SqlRow& row) {
  Json r = Json::object();
  r["id"] = row.text("id");
  r["name"] = row.text("name");
  r["kind"] = row.text("kind");
  r["ledgerAccountId"] = row.text("ledger_account_id");
  r["isActive"] = row.boolean("is_active");
  return r;
}

Json fiscalYearRecord(const SqlRow& row) {
  Json r = Json::object();
  r["id"] = row.text("id");
  r["name"] = row.text("name");
  r["startDate"] = row.text("start_date");
  r["endDate"] = row.text("end_date");
  r["isClosed"] = row.boolean("is_closed");
  return r;
}

// The row names just the foreign currency. The other side of the rate is the base currency of the
// business, which the caller has to pass in.
Json rateRecord(const SqlRow& row, const std::string& base) {
  Json r = Json::object();
  r["fromCurrencyCode"] = row.text("currency_code");
  r["toCurrencyCode"] = base;
  r["effectiveDate"] = row.text("effective_date");
  r["rate"] = row.text("rate");
  return r;
}

Json partyRecord(const SqlRow& row) {
  Json r = Json::object();
  r["id"] = row.text("id");
  r["kind"] = row.text("kind");
  r["code"] = row.text("code");
  r["name"] = row.text("name");
  r["phone"] = textOrNull(row.optionalText("phone"));
  r["email"] = textOrNull(row.optionalText("email"));
  r["address"] = textOrNull(row.optionalText("address"));
  r["notes"] = textOrNull(row.optionalText("notes"));
  r["creditLimit"] = moneyOrNull(row.optionalInteger("credit_limit_minor"));
  r["currencyCode"] = row.text("currency_code");
  r["isArchived"] = row.boolean("is_archived");
  // The link is shown on the customer's side only. A supplier's record has no such key, so linking
  // a customer does not alter the supplier's record through this field.
  if (row.text("kind") == "Customer") {
    r["linkedSupplierId"] = textOrNull(row.optionalText("linked_party_id"));
  }
  // Has to be written for every party, even as null: judge() reads it from a const Json, where
  // operator[] must not be used on a missing key.
  r["rowVersion"] = textOrNull(row.optionalText("server_row_version"));
  return r;
}

Json itemRecord(const SqlRow& row) {
  Json r = Json::object();
  r["id"] = row.text("id");
  r["name"] = row.text("name");
  r["kind"] = row.text("kind");
  r["unit"] = textOrNull(row.optionalText("unit"));
  r["code"] = textOrNull(row.optionalText("code"));
  r["salePrice"] = moneyOrNull(row.optionalInteger("sale_price_minor"));
  r["priceCurrencyCode"] = textOrNull(row.optionalText("price_currency_code"));
  r["categoryId"] = textOrNull(row.optionalText("category_id"));
  r["defaultSupplierId"] = textOrNull(row.optionalText("default_supplier_id"));
  // The prices of an item follow moneyOrNull, so an item without a cost is told apart from one
  // that costs zero.
  r["cost"] = moneyOrNull(row.optionalInteger("cost_minor"));
  r["isActive"] = row.boolean("is_active");
  // The version is text, as bumpRowVersion stores it, and judge() compares it as a JSON value. The
  // number 3 would not equal the text "3".
  r["rowVersion"] = textOrNull(row.optionalText("server_row_version"));
  return r;
}

// Builds the whole transaction as one record: its own row, its ledger lines and, where they exist,
// its invoice and payment. A change in any of these tables therefore changes the dumped text, and
// publish() sends the full transaction again.
Json transactionRecord(Sql& sql, const SqlRow& row) {
  const std::string id = row.text("id");
  Json r = Json::object();
  r["id"] = id;
  r["type"] = row.text("type");
  r["status"] = row.text("status");
  r["number"] = textOrNull(row.optionalText("number"));
  r["date"] = row.text("date");
  r["description"] = textOrNull(row.optionalText("description"));
  r["reference"] = textOrNull(row.optionalText("reference"));
  r["currencyCode"] = row.text("currency_code");
  r["exchangeRate"] = row.text("exchange_rate");
  r["amount"] = money(row.integer("amount_minor"));
  // Both party fields are always present, and the one that does not apply is null.
  r["customerId"] = textOrNull(row.optionalText("customer_id"));
  r["supplierId"] = textOrNull(row.optionalText("supplier_id"));
  r["categoryId"] = textOrNull(row.optionalText("category_id"));
  r["cashAccountId"] = textOrNull(row.optionalText("cash_account_id"));
  r["reversalOfTransactionId"] = textOrNull(row.optionalText("reversal_of_id"));
  r["reversedByTransactionId"] = textOrNull(row.optionalText("reversed_by_id"));
  r["saleKind"] = textOrNull(row.optionalText("sale_kind"));
  r["clientRequestId"] = textOrNull(row.optionalText("client_request_id"));
  r["createdAt"] = row.text("created_at");

  Json lines = Json::array();
  // Ordered by line number, so the same lines give the same text each time. Without a fixed order
  // publish() could send a transaction that did not change.
  for (const SqlRow& l : sql.select(
           "SELECT * FROM ledger_lines WHERE transaction_id = ? ORDER BY line_number", {id})) {
    Json line = Json::object();
    line["lineNumber"] = l.integer("line_number");
    line["accountId"] = l.text("account_id");
    line["debit"] = money(l.integer("debit_minor"));
    line["credit"] = money(l.integer("credit_minor"));
    line["currencyCode"] = l.text("currency_code");
    line["exchangeRate"] = l.text("exchange_rate");
    // The line carries its amounts twice: debit and credit above, and the foreign pair here, which
    // belongs with the line's currency and rate.
    line["foreignDebit"] = money(l.integer("foreign_debit_minor"));
    line["foreignCredit"] = money(l.integer("foreign_credit_minor"));
    line["description"] = textOrNull(l.optionalText("description"));
    line["customerId"] = textOrNull(l.optionalText("customer_id"));
    line["supplierId"] = textOrNull(l.optionalText("supplier_id"));
    lines.push_back(std::move(line));
  }
  r["lines"] = std::move(lines);

  if (auto invoice =
          sql.selectOptional("SELECT * FROM ledger_invoices WHERE transaction_id = ?", {id})) {
    Json i = Json::object();
    i["subtotal"] = money(invoice->integer("subtotal_minor"));
    i["discount"] = money(invoice->integer("discount_minor"));
    i["taxRate"] = invoice->text("tax_rate");
    i["taxAmount"] = money(invoice->integer("tax_minor"));
    i["walkInName"] = textOrNull(invoice->optionalText("walk_in_name"));
    Json items = Json::array();
    for (const SqlRow& l :
         sql.select("SELECT * FROM ledger_invoice_lines WHERE transaction_id = ? ORDER BY "
                    "line_number",
                    {id})) {
      Json line = Json::object();
      line["lineNumber"] = l.integer("line_number");
      line["itemId"] = textOrNull(l.optionalText("item_id"));
      line["description"] = l.text("description");
      // Quantities are stored scaled like amounts, so the same conversion from minor units gives
      // their decimal text.
      line["quantity"] = money(l.integer("quantity_minor"));
      line["unit"] = textOrNull(l.optionalText("unit"));
      line["unitPrice"] = money(l.integer("unit_price_minor"));
      line["discount"] = money(l.integer("discount_minor"));
      line["amount"] = money(l.integer("amount_minor"));
      line["categoryId"] = l.text("category_id");
      line["supplierId"] = textOrNull(l.optionalText("supplier_id"));
      line["cost"] = money(l.integer("cost_minor"));
      line["passenger"] = textOrNull(l.optionalText("passenger"));
      line["ticketNumber"] = textOrNull(l.optionalText("ticket_number"));
      line["travelDate"] = textOrNull(l.optionalText("travel_date"));
      items.push_back(std::move(line));
    }
    i["lines"] = std::move(items);
    r["invoice"] = std::move(i);
  } else {
    // "invoice" and "payment" are written as null when there is none, so each transaction record
    // has both keys.
    r["invoice"] = nullptr;
  }

  if (auto payment =
          sql.selectOptional("SELECT * FROM ledger_payments WHERE transaction_id = ?", {id})) {
    Json p = Json::object();
    p["id"] = payment->text("id");
    p["partyId"] = payment->text("party_id");
    p["amount"] = money(payment->integer("amount_minor"));
    Json allocations = Json::array();
    for (const SqlRow& a :
         sql.select("SELECT * FROM ledger_allocations WHERE payment_id = ? ORDER BY rowid",
                    {payment->text("id")})) {
      // Allocations hang on the payment's own id and not on the transaction's id, which is why the
      // payment row is read first.
      Json allocation = Json::object();
      allocation["targetTransactionId"] = a.text("target_transaction_id");
      allocation["amount"] = money(a.integer("amount_minor"));
      allocations.push_back(std::move(allocation));
    }
    p["allocations"] = std::move(allocations);
    r["payment"] = std::move(p);
  } else {
    r["payment"] = nullptr;
  }
  return r;
}

// Every record of the business in feed order: what others refer to comes first.
std::vector<Published> allRecords(Sql& sql, const std::string& businessId) {
  std::vector<Published> out;
  auto business = sql.selectOptional("SELECT * FROM ledger_businesses WHERE id = ?", {businessId});
  // An unknown business gives an empty list. publish() then sends nothing and record() finds
  // nothing.
  if (!business) return out;
  out.push_back({"Business", businessId, businessRecord(*business)});
  // Every query here has an ORDER BY, so the feed order does not depend on how the database
  // happens to return rows. Accounts come before the cash accounts and categories that name them
  // by "ledgerAccountId".
  for (const SqlRow& row : sql.select(
           "SELECT * FROM ledger_accounts WHERE business_id = ? ORDER BY code", {businessId})) {
    out.push_back({"Account", row.text("id"), accountRecord(row)});
  }
  for (const SqlRow& row :
       sql.select("SELECT * FROM ledger_cash_accounts WHERE business_id = ? ORDER BY rowid",
                  {businessId})) {
    out.push_back({"CashAccount", row.text("id"), cashAccountRecord(row)});
  }
  for (const SqlRow& row : sql.select(
           "SELECT * FROM ledger_categories WHERE business_id = ? ORDER BY rowid", {businessId})) {
    out.push_back({"Category", row.text("id"), categoryRecord(row)});
  }
  for (const SqlRow& row :
       sql.select("SELECT * FROM ledger_fiscal_years WHERE business_id = ? ORDER BY start_date",
                  {businessId})) {
    out.push_back({"FiscalYear", row.text("id"), fiscalYearRecord(row)});
  }
  const std::string base = business->text("base_currency_code");
  for (const SqlRow& row :
       sql.select("SELECT * FROM ledger_rates WHERE business_id = ? ORDER BY currency_code, "
                  "effective_date",
                  {businessId})) {
    // A rate is identified here by business, currency and date, for example "b-1:USD:2024-01-31".
    // A new rate for the same day is thus a change of the same entity, and another day makes a new
    // one.
    out.push_back({"ExchangeRate",
                   businessId + ":" + row.text("currency_code") + ":" + row.text("effective_date"),
                   rateRecord(row, base)});
  }
  for (const SqlRow& row : sql.select(
           "SELECT * FROM ledger_parties WHERE business_id = ? ORDER BY rowid", {businessId})) {
    // The stored kind doubles as the entity type, so customers and suppliers come from one table
    // but go out as different types.
    out.push_back({row.text("kind"), row.text("id"), partyRecord(row)});
  }
  for (const SqlRow& row : sql.select(
           "SELECT * FROM ledger_items WHERE business_id = ? ORDER BY rowid", {businessId})) {
    out.push_back({"Item", row.text("id"), itemRecord(row)});
  }
  // Last, because transactions refer to the accounts, categories, cash accounts, parties and items
  // listed before them.
  for (const SqlRow& row :
       sql.select("SELECT * FROM ledger_transactions WHERE business_id = ? ORDER BY rowid",
                  {businessId})) {
    out.push_back({"FinancialTransaction", row.text("id"), transactionRecord(sql, row)});
  }
  return out;
}

// ---- row versions ------------------------------------------------------------------------------

// Parties and items carry the server's row version; every change of one raises it by one.
void bumpRowVersion(Sql& sql, std::string_view table, const std::string& businessId,
                    const std::string& id) {
  // A version that is NULL counts as 0, so the first bump stores "1"; "9" becomes "10", since the
  // sum is made on integers and then stored as text. A table name cannot be a bound parameter, so
  // it is joined in; judge() passes one of two fixed names. If no row matches, nothing changes.
  sql.execute("UPDATE " + std::string(table) +
                  " SET server_row_version = "
                  "CAST(COALESCE(CAST(server_row_version AS INTEGER), 0) + 1 AS TEXT) "
                  "WHERE business_id = ? AND id = ?",
              {businessId, id});
}

// Creates a party or an item through `create`; only one the server did not hold gets a new row
// version (a repeated create changes nothing).
template <typename Create>
void createVersioned(Sql& sql, std::string_view table, const std::string& businessId,
                     const std::string& id, Create create) {
  // Asked before create() runs, because afterwards the row would be there in both cases and a
  // repeated create would raise the version. Raising it would turn the next edit of a client with
  // the old version into a conflict.
  const bool isNew = !sql.selectOptional(
      "SELECT 1 FROM " + std::string(table) + " WHERE business_id = ? AND id = ?",
      {businessId, id});
  create();
  if (isNew) bumpRowVersion(sql, table, businessId, id);
}

}  // namespace

FakeServerBooks::FakeServerBooks(FakeSyncServer& server, const std::string& path,
                                 const Clock& clock)
    : server_(server), clock_(clock), sql_(std::make_unique<Sql>(path)), engine_(tables_, clock) {
  AppDatabase::migrate(*sql_);
  sql_->execute("PRAGMA foreign_keys = ON");
  // The judge captures `this`, so the server must not call it once this object is gone; the
  // destructor takes it out again.
  server_.setJudge([this](const std::string& businessId, const Json& change) {
    return judge(businessId, change);
  });
  // The judge adds the records of what it applied; nothing else is made.
  server_.setRecordMaker([](FakeSyncServer&, const std::string&, const Json&) {});
}

FakeServerBooks::~FakeServerBooks() {
  // Has to happen while the members still exist, as the judge uses the database and the engine.
  // The server must therefore outlive this object.
  server_.setJudge({});
  server_.setRecordMaker({});
}

std::string FakeServerBooks::createBusiness(const std::string& name,
                                            const std::string& baseCurrencyCode,
                                            int fiscalYearStartMonth) {
  std::string id;
  {
    // The lock covers just the engine's work. Its scope ends before publish(), which takes mutex_
    // itself.
    std::lock_guard lock(mutex_);
    id = engine_.createBusiness(*sql_, name, baseCurrencyCode, fiscalYearStartMonth, "en");
  }
  // For a new business no record was sent before, so this sends everything the engine created
  // along with it.
  publish(id);
  return id;
}

void FakeServerBooks::write(const std::string& businessId,
                            const std::function<void(Sql&, LocalPostingEngine&)>& work) {
  {
    std::lock_guard lock(mutex_);
    // All of `work` runs in one transaction. If it throws, the exception goes to the caller and
    // publish() is not reached. Work should use the Sql it is handed, which is the one the
    // transaction belongs to.
    sql_->transaction([&](Sql& s) { work(s, engine_); });
  }
  publish(businessId);
}

std::optional<Json> FakeServerBooks::record(const std::string& businessId,
                                            const std::string& entityType,
                                            const std::string& entityId) {
  std::lock_guard lock(mutex_);
  // Rebuilds the records from the tables instead of reading published_, so the answer is the
  // current state. It sends nothing and leaves the memory of sent records alone. Moving the data
  // out is fine because the list is a temporary.
  for (Published& p : allRecords(*sql_, businessId)) {
    if (p.entityType == entityType && p.entityId == entityId) return std::move(p.data);
  }
  return std::nullopt;
}

// Sends what differs from the last publish. If a customer is renamed, its dumped text changes and
// "Customer/c-1" goes out, while untouched accounts compare equal and are skipped. Only records
// that exist now are walked, so a vanished row would not be announced.
void FakeServerBooks::publish(const std::string& businessId) {
  std::vector<Published> changed;
  {
    std::lock_guard lock(mutex_);
    for (Published& p : allRecords(*sql_, businessId)) {
      std::string text = p.data.dump();
      // operator[] makes an empty entry for a record not seen before. A dumped object is never
      // empty, so a new record always counts as changed.
      std::string& last = published_[p.entityType + "/" + p.entityId];
      if (last == text) continue;
      last = std::move(text);
      changed.push_back(std::move(p));
    }
  }
  // Keeps the order of allRecords(), so a changed customer reaches the feed before a changed
  // transaction that names it.
  for (const Published& p : changed) {
    server_.addChange(businessId, p.entityType, p.entityId, p.data);
  }
}

// Decides one pushed change. Edits of parties and items are first checked against the server's
// version, then the operation is applied by the engine, and finally the outcome is published. A
// conflict or a refusal returns before publishing, so it adds nothing to the feed.
PushVerdict FakeServerBooks::judge(const std::string& businessId, const Json& change) {
  const std::string operation = change.value("operation", "");
  const std::string entityId = change.value("entityId", "");
  const Json& p = change.at("payload");
  std::lock_guard lock(mutex_);
  Sql& sql = *sql_;
  // The part before the dot names what is changed: "customer.update" gives "customer". Without a
  // dot find() returns npos and the whole text is the word, which no branch below accepts.
  const std::string word = operation.substr(0, operation.find('.'));
  const bool isParty = word == "customer" || word == "supplier";
  // For operations on items and transactions this value has no meaning; only the party branches
  // and the kind check read it.
  const LocalPartyKind kind =
      word == "supplier" ? LocalPartyKind::supplier : LocalPartyKind::customer;
  // Transactions also get "ledger_items" here, but their branches do not use the table.
  const std::string_view table = isParty ? "ledger_parties" : "ledger_items";

  // An edit that started from another version than the server's meets the server's record.
  if ((isParty || word == "item") && operation.ends_with(".update")) {
    // No version (null or blank) means the edit was made before the record reached the device.
    const Json* given = json::optionalField(p, "rowVersion");
    if (given && given->is_string() && given->get<std::string>().empty()) given = nullptr;
    if (given) {
      // If the record is not found, no conflict is raised; the change goes on to the engine, which
      // has the say about an unknown id.
      auto row = sql.selectOptional(
          "SELECT * FROM " + std::string(table) + " WHERE business_id = ? AND id = ?",
          {businessId, entityId});
      // A party of the other kind is not the record edited.
      if (row && (!isParty || row->text("kind") == storedKind(kind))) {
        const Json current = isParty ? partyRecord(*row) : itemRecord(*row);
        // An edit based on version "3" while the server holds "4" is a conflict. The server's
        // record goes back with the verdict and nothing is written. Archive and link are not
        // compared, as this check covers ".update" alone.
        if (current["rowVersion"] != *given) {
          return PushVerdict::conflict(current, "concurrency_conflict",
                                       "The record was changed by someone else.");
        }
      }
    }
  }

  try {
    // The engine's write and the version bump share one transaction, so they stand or fall
    // together. Anything thrown inside ends the operation before publish().
    sql.transaction([&](Sql& s) {
      if (isParty && operation.ends_with(".create")) {
        // The id comes from the client, so a create pushed twice names the same row.
        // createVersioned then leaves the version as it was.
        createVersioned(s, table, businessId, entityId,
                        [&] { engine_.createParty(s, businessId, kind, entityId, partyInput(p)); });
      } else if (isParty && operation.ends_with(".update")) {
        engine_.updateParty(s, businessId, entityId, partyInput(p));
        // Bumped after the engine has accepted the edit. The new version makes the record differ,
        // so publish() sends it even when the edit repeated the old values.
        bumpRowVersion(s, table, businessId, entityId);
      } else if (isParty && operation.ends_with(".archive")) {
        engine_.archiveParty(s, businessId, entityId);
        bumpRowVersion(s, table, businessId, entityId);
      } else if (operation == "customer.link") {
        // A missing "supplierId" is passed on as none and not refused. Only the customer's version
        // rises, as the link shows in the customer's record.
        engine_.linkParties(s, businessId, entityId, json::optionalString(p, "supplierId"));
        bumpRowVersion(s, table, businessId, entityId);
      } else if (operation == "item.create") {
        createVersioned(s, table, businessId, entityId,
                        [&] { engine_.createItem(s, businessId, itemInput(p), entityId); });
      } else if (operation == "item.update") {
        engine_.updateItem(s, businessId, entityId, itemInput(p));
        bumpRowVersion(s, table, businessId, entityId);
      } else if (operation == "transaction.sale") {
        // Transactions carry no row version, so no bump follows in the branches from here on. The
        // results of the engine are not used; publish() finds the new rows by comparing.
        engine_.recordSale(s, businessId, moneyInput(p));
      } else if (operation == "transaction.purchase") {
        engine_.recordPurchase(s, businessId, moneyInput(p));
      } else if (operation == "transaction.income") {
        engine_.recordIncome(s, businessId, moneyInput(p));
      } else if (operation == "transaction.expense") {
        engine_.recordExpense(s, businessId, moneyInput(p));
      } else if (operation == "transaction.customerPayment") {
        engine_.recordCustomerPayment(s, businessId, paymentInput(p));
      } else if (operation == "transaction.supplierPayment") {
        engine_.recordSupplierPayment(s, businessId, paymentInput(p));
      } else if (operation == "transaction.invoice") {
        engine_.recordInvoice(s, businessId, invoiceInput(p));
      } else if (operation == "transaction.offset") {
        engine_.recordOffset(s, businessId, offsetInput(p));
      } else if (operation == "transaction.cashMovement") {
        engine_.recordCashMovement(s, businessId, cashMovementInput(p));
      } else if (operation == "transaction.reverse") {
        // Here entityId names the transaction to reverse, and the payload adds no more than the
        // reason.
        engine_.reverse(s, businessId, entityId, json::optionalString(p, "reason"));
      } else {
        // Also reached by a known word with an unknown action, such as "item.archive".
        // PayloadError is a JsonReadError, so it ends as a "validation_failed" rejection below.
        throw PayloadError("unknown operation \"" + operation + "\"");
      }
    });
  } catch (const LocalLedgerException& refusal) {
    // A refusal by the ledger's own rules keeps its code and message, so a client sees the same
    // code the engine gave.
    return PushVerdict::rejected(refusal.code(), refusal.message());
  } catch (const json::JsonReadError& error) {
    // Covers unreadable payloads from the input readers as well as the unknown operation above.
    // Exceptions of other types are not turned into verdicts.
    return PushVerdict::rejected("validation_failed", error.what());
  }
  // Comes after the transaction has ended, so the records are built from what was written, and
  // they are added before the applied verdict is returned.
  publish(businessId);
  return PushVerdict::applied();
}

}  // namespace quenvar::testing
