#include "support/fake_server_books.h"

#include "core/decimal_format.h"
#include "database/app_database.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/minor.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>
#include <utility>

namespace quenvar::testing {

using Json = nlohmann::ordered_json;

namespace {

// A payload the server cannot read.
class PayloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- reading payloads --------------------------------------------------------------------------

class Payload {
 public:
  explicit Payload(const Json& data) : data_(data) {}

  const Json* find(std::string_view key) const {
    auto it = data_.find(key);
    if (it == data_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  std::optional<std::string> optText(std::string_view key) const {
    const Json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw PayloadError("\"" + std::string(key) + "\" is not a text");
    return value->get<std::string>();
  }
  std::string text(std::string_view key) const {
    auto value = optText(key);
    if (!value) throw PayloadError("\"" + std::string(key) + "\" is missing");
    return *value;
  }
  std::optional<Decimal> optDecimal(std::string_view key) const {
    const Json* value = find(key);
    if (!value) return std::nullopt;
    try {
      return DecimalFormat::fromApi(*value);
    } catch (const std::exception&) {
      throw PayloadError("\"" + std::string(key) + "\" is not a decimal");
    }
  }
  Decimal decimal(std::string_view key) const {
    auto value = optDecimal(key);
    if (!value) throw PayloadError("\"" + std::string(key) + "\" is missing");
    return *value;
  }
  std::optional<std::chrono::year_month_day> optDate(std::string_view key) const {
    auto value = optText(key);
    if (!value) return std::nullopt;
    std::chrono::year_month_day day;
    if (!parseIsoDate(*value, day)) {
      throw PayloadError("\"" + std::string(key) + "\" is not a date");
    }
    return day;
  }
  std::chrono::year_month_day date(std::string_view key) const {
    auto value = optDate(key);
    if (!value) throw PayloadError("\"" + std::string(key) + "\" is missing");
    return *value;
  }
  bool flag(std::string_view key) const {
    const Json* value = find(key);
    return value && value->is_boolean() && value->get<bool>();
  }
  const Json& list(std::string_view key) const {
    const Json* value = find(key);
    if (!value || !value->is_array()) {
      throw PayloadError("\"" + std::string(key) + "\" is not a list");
    }
    return *value;
  }

 private:
  const Json& data_;
};

PartyInput partyInput(const Payload& p) {
  PartyInput input;
  input.code = p.optText("code");
  input.name = p.text("name");
  input.phone = p.optText("phone");
  input.email = p.optText("email");
  input.address = p.optText("address");
  input.notes = p.optText("notes");
  input.creditLimit = p.optDecimal("creditLimit");
  input.currencyCode = p.text("currencyCode");
  input.openingBalance = p.optDecimal("openingBalance");
  return input;
}

ItemInput itemInput(const Payload& p) {
  ItemInput input;
  input.name = p.text("name");
  input.kind = p.text("kind");
  input.unit = p.optText("unit");
  input.code = p.optText("code");
  input.salePrice = p.optDecimal("salePrice");
  input.priceCurrencyCode = p.optText("priceCurrencyCode");
  input.categoryId = p.optText("categoryId");
  input.defaultSupplierId = p.optText("defaultSupplierId");
  input.cost = p.optDecimal("cost");
  const Json* active = p.find("isActive");
  input.isActive = !active || !active->is_boolean() || active->get<bool>();
  return input;
}

MoneyInput moneyInput(const Payload& p) {
  MoneyInput input;
  input.date = p.date("date");
  input.amount = p.decimal("amount");
  input.categoryId = p.optText("categoryId");
  input.cashAccountId = p.optText("cashAccountId");
  input.customerId = p.optText("customerId");
  input.supplierId = p.optText("supplierId");
  input.exchangeRate = p.optDecimal("exchangeRate");
  input.description = p.optText("description");
  input.reference = p.optText("reference");
  input.clientRequestId = p.optText("clientRequestId");
  input.saleKind = p.optText("saleKind");
  input.supplierShare = p.optDecimal("supplierShare");
  input.fee = p.optDecimal("fee");
  return input;
}

PaymentInput paymentInput(const Payload& p) {
  PaymentInput input;
  input.date = p.date("date");
  input.partyId = p.text("partyId");
  input.cashAccountId = p.text("cashAccountId");
  input.amount = p.decimal("amount");
  for (const Json& element : p.list("allocations")) {
    if (!element.is_object()) throw PayloadError("an allocation is not an object");
    const Payload a(element);
    input.allocations.push_back({a.text("transactionId"), a.decimal("amount")});
  }
  input.description = p.optText("description");
  input.reference = p.optText("reference");
  input.clientRequestId = p.optText("clientRequestId");
  return input;
}

InvoiceInput invoiceInput(const Payload& p) {
  InvoiceInput input;
  input.date = p.date("date");
  for (const Json& element : p.list("lines")) {
    if (!element.is_object()) throw PayloadError("an invoice line is not an object");
    const Payload l(element);
    InvoiceLineInput line;
    line.description = l.text("description");
    line.quantity = l.decimal("quantity");
    line.unitPrice = l.decimal("unitPrice");
    line.itemId = l.optText("itemId");
    line.unit = l.optText("unit");
    line.categoryId = l.optText("categoryId");
    line.supplierId = l.optText("supplierId");
    line.passenger = l.optText("passenger");
    line.ticketNumber = l.optText("ticketNumber");
    line.discount = l.optDecimal("discount");
    line.cost = l.optDecimal("cost");
    line.travelDate = l.optDate("travelDate");
    input.lines.push_back(std::move(line));
  }
  input.customerId = p.optText("customerId");
  input.cashAccountId = p.optText("cashAccountId");
  input.paymentRequestId = p.optText("paymentRequestId");
  input.walkInName = p.optText("walkInName");
  input.description = p.optText("description");
  input.clientRequestId = p.optText("clientRequestId");
  input.discount = p.optDecimal("discount");
  input.taxRate = p.optDecimal("taxRate");
  input.paidAmount = p.optDecimal("paidAmount");
  return input;
}

OffsetBodyArgs offsetInput(const Payload& p) {
  OffsetBodyArgs input;
  input.customerId = p.text("customerId");
  input.date = p.date("date");
  input.amount = p.decimal("amount");
  input.description = p.optText("description");
  input.clientRequestId = p.text("clientRequestId");
  return input;
}

CashMovement cashMovementInput(const Payload& p) {
  CashMovement input;
  input.kind = p.text("kind");
  input.cashAccountId = p.text("cashAccountId");
  input.clientRequestId = p.optText("clientRequestId").value_or("");
  input.date = p.date("date");
  input.amount = p.decimal("amount");
  input.toCashAccountId = p.optText("toCashAccountId");
  input.reason = p.optText("reason");
  input.description = p.optText("description");
  input.reference = p.optText("reference");
  input.increase = p.flag("increase");
  input.exchangeRate = p.optDecimal("exchangeRate");
  return input;
}

// ---- the server's records ----------------------------------------------------------------------

Json money(std::int64_t minor) { return Minor::toDecimal(minor).toString(); }
Json moneyOrNull(const std::optional<std::int64_t>& minor) {
  return minor ? money(*minor) : Json(nullptr);
}
Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

struct Published {
  std::string entityType;
  std::string entityId;
  Json data;
};

Json businessRecord(const SqlRow& row) {
  Json r = Json::object();
  r["id"] = row.text("id");
  r["name"] = row.text("name");
  r["baseCurrencyCode"] = row.text("base_currency_code");
  r["fiscalYearStartMonth"] = row.integer("fiscal_year_start_month");
  return r;
}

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
  if (row.text("kind") == "Customer") {
    r["linkedSupplierId"] = textOrNull(row.optionalText("linked_party_id"));
  }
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
  r["cost"] = moneyOrNull(row.optionalInteger("cost_minor"));
  r["isActive"] = row.boolean("is_active");
  r["rowVersion"] = textOrNull(row.optionalText("server_row_version"));
  return r;
}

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
  for (const SqlRow& l : sql.select(
           "SELECT * FROM ledger_lines WHERE transaction_id = ? ORDER BY line_number", {id})) {
    Json line = Json::object();
    line["lineNumber"] = l.integer("line_number");
    line["accountId"] = l.text("account_id");
    line["debit"] = money(l.integer("debit_minor"));
    line["credit"] = money(l.integer("credit_minor"));
    line["currencyCode"] = l.text("currency_code");
    line["exchangeRate"] = l.text("exchange_rate");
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
  if (!business) return out;
  out.push_back({"Business", businessId, businessRecord(*business)});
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
    out.push_back({"ExchangeRate",
                   businessId + ":" + row.text("currency_code") + ":" + row.text("effective_date"),
                   rateRecord(row, base)});
  }
  for (const SqlRow& row : sql.select(
           "SELECT * FROM ledger_parties WHERE business_id = ? ORDER BY rowid", {businessId})) {
    out.push_back({row.text("kind"), row.text("id"), partyRecord(row)});
  }
  for (const SqlRow& row : sql.select(
           "SELECT * FROM ledger_items WHERE business_id = ? ORDER BY rowid", {businessId})) {
    out.push_back({"Item", row.text("id"), itemRecord(row)});
  }
  for (const SqlRow& row :
       sql.select("SELECT * FROM ledger_transactions WHERE business_id = ? ORDER BY rowid",
                  {businessId})) {
    out.push_back({"FinancialTransaction", row.text("id"), transactionRecord(sql, row)});
  }
  return out;
}

// ---- row versions ------------------------------------------------------------------------------

constexpr std::string_view kBumpParty =
    "UPDATE ledger_parties SET server_row_version = "
    "CAST(COALESCE(CAST(server_row_version AS INTEGER), 0) + 1 AS TEXT) "
    "WHERE business_id = ? AND id = ?";
constexpr std::string_view kBumpItem =
    "UPDATE ledger_items SET server_row_version = "
    "CAST(COALESCE(CAST(server_row_version AS INTEGER), 0) + 1 AS TEXT) "
    "WHERE business_id = ? AND id = ?";

}  // namespace

FakeServerBooks::FakeServerBooks(FakeSyncServer& server, const std::string& path,
                                 const Clock& clock)
    : server_(server), clock_(clock), sql_(std::make_unique<Sql>(path)), engine_(tables_, clock) {
  AppDatabase::migrate(*sql_);
  sql_->execute("PRAGMA foreign_keys = ON");
  server_.setJudge([this](const std::string& businessId, const Json& change) {
    return judge(businessId, change);
  });
  // The judge adds the records of what it applied; nothing else is made.
  server_.setRecordMaker([](FakeSyncServer&, const std::string&, const Json&) {});
}

FakeServerBooks::~FakeServerBooks() {
  server_.setJudge({});
  server_.setRecordMaker({});
}

std::string FakeServerBooks::createBusiness(const std::string& name,
                                            const std::string& baseCurrencyCode,
                                            int fiscalYearStartMonth) {
  std::string id;
  {
    std::lock_guard lock(mutex_);
    id = engine_.createBusiness(*sql_, name, baseCurrencyCode, fiscalYearStartMonth, "en");
  }
  publish(id);
  return id;
}

void FakeServerBooks::write(const std::string& businessId,
                            const std::function<void(Sql&, LocalPostingEngine&)>& work) {
  {
    std::lock_guard lock(mutex_);
    sql_->transaction([&](Sql& s) { work(s, engine_); });
  }
  publish(businessId);
}

std::optional<Json> FakeServerBooks::record(const std::string& businessId,
                                            const std::string& entityType,
                                            const std::string& entityId) {
  std::lock_guard lock(mutex_);
  for (Published& p : allRecords(*sql_, businessId)) {
    if (p.entityType == entityType && p.entityId == entityId) return std::move(p.data);
  }
  return std::nullopt;
}

void FakeServerBooks::publish(const std::string& businessId) {
  std::vector<Published> changed;
  {
    std::lock_guard lock(mutex_);
    for (Published& p : allRecords(*sql_, businessId)) {
      std::string text = p.data.dump();
      std::string& last = published_[p.entityType + "/" + p.entityId];
      if (last == text) continue;
      last = std::move(text);
      changed.push_back(std::move(p));
    }
  }
  for (const Published& p : changed) {
    server_.addChange(businessId, p.entityType, p.entityId, p.data);
  }
}

PushVerdict FakeServerBooks::judge(const std::string& businessId, const Json& change) {
  const std::string operation = change.value("operation", "");
  const std::string entityId = change.value("entityId", "");
  const Payload p(change.at("payload"));
  std::lock_guard lock(mutex_);
  Sql& sql = *sql_;
  const std::string word = operation.substr(0, operation.find('.'));
  const bool isParty = word == "customer" || word == "supplier";
  const LocalPartyKind kind =
      word == "supplier" ? LocalPartyKind::supplier : LocalPartyKind::customer;

  // An edit that started from another version than the server's meets the server's record.
  if ((isParty || word == "item") && operation.ends_with(".update")) {
    // No version (null or blank) means the edit was made before the record reached the device.
    const Json* given = p.find("rowVersion");
    if (given && given->is_string() && given->get<std::string>().empty()) given = nullptr;
    if (given) {
      const std::string type = word == "item" ? "Item" : std::string(storedKind(kind));
      auto current = record(businessId, type, entityId);
      if (current && Json((*current)["rowVersion"]) != *given) {
        return PushVerdict::conflict(*current, "concurrency_conflict",
                                     "The record was changed by someone else.");
      }
    }
  }

  try {
    sql.transaction([&](Sql& s) {
      if (isParty && operation.ends_with(".create")) {
        const bool isNew =
            !s.selectOptional("SELECT 1 FROM ledger_parties WHERE business_id = ? AND id = ?",
                              {businessId, entityId});
        engine_.createParty(s, businessId, kind, entityId, partyInput(p));
        if (isNew) s.execute(kBumpParty, {businessId, entityId});
      } else if (isParty && operation.ends_with(".update")) {
        engine_.updateParty(s, businessId, entityId, partyInput(p));
        s.execute(kBumpParty, {businessId, entityId});
      } else if (isParty && operation.ends_with(".archive")) {
        engine_.archiveParty(s, businessId, entityId);
        s.execute(kBumpParty, {businessId, entityId});
      } else if (operation == "customer.link") {
        engine_.linkParties(s, businessId, entityId, p.optText("supplierId"));
        s.execute(kBumpParty, {businessId, entityId});
      } else if (operation == "item.create") {
        const bool isNew = !s.selectOptional(
            "SELECT 1 FROM ledger_items WHERE business_id = ? AND id = ?", {businessId, entityId});
        engine_.createItem(s, businessId, itemInput(p), entityId);
        if (isNew) s.execute(kBumpItem, {businessId, entityId});
      } else if (operation == "item.update") {
        engine_.updateItem(s, businessId, entityId, itemInput(p));
        s.execute(kBumpItem, {businessId, entityId});
      } else if (operation == "transaction.sale") {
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
        engine_.reverse(s, businessId, entityId, p.optText("reason"));
      } else {
        throw PayloadError("unknown operation \"" + operation + "\"");
      }
    });
  } catch (const LocalLedgerException& refusal) {
    return PushVerdict::rejected(refusal.code(), refusal.message());
  } catch (const PayloadError& error) {
    return PushVerdict::rejected("validation_failed", error.what());
  }
  publish(businessId);
  return PushVerdict::applied();
}

}  // namespace quenvar::testing
