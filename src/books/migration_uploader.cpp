/*
 * Moves a business kept on this device to the server and then makes the device treat it as a cloud
 * business. Functions working on one Sql handle turn the tables into JSON; the run sends that JSON
 * in order: preview, start, status, batches, verify. The local row changes mode only after the
 * server has answered that the totals match, so an error before that point leaves the business in
 * its old mode. MigrationRuns holds the running moves by business id, passes progress and the
 * result on through a shared run object, and after a completed move reloads the business list and
 * starts a sync.
 */
#include "books/migration_uploader.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/sync_providers.h"
#include "core/api_exception.h"
#include "core/log_categories.h"
#include "ledger/local/minor.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/detached_task.h"
#include "platform/json_read.h"
#include "services/shared_providers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace quenvar {

namespace {

using Json = nlohmann::ordered_json;

// Amounts are integers in minor units here and leave as decimal text, so no floating-point number
// can round them on the way.
Json money(std::int64_t minor) { return Minor::toDecimal(minor).toString(); }
// An absent amount goes out as null and a stored zero as a zero amount, so "no price set" and
// "free" stay different.
Json optionalMoney(const std::optional<std::int64_t>& minor) {
  return minor ? money(*minor) : Json(nullptr);
}
// Null stands for a missing value alone; an empty string is sent as an empty string.
Json optionalText(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}
// The stored SQL text is parsed, converted to UTC and written in ISO form, so the server does not
// depend on the time zone of the device.
Json timestamp(const std::string& stored) {
  return toIsoUtc(DateTime::fromSqlText(stored).toUtc().timePoint());
}
// The row is used without a check because a COUNT(*) without GROUP BY gives exactly one row, even
// when nothing matches. A query passed here must name its result n and take the business id as its
// one parameter.
std::int64_t count(Sql& sql, const char* query, const std::string& businessId) {
  return sql.selectOptional(query, {businessId})->integer("n");
}

// The plain text of one value of a difference line; a missing value reads "null".
std::string plainText(const Json* value) {
  // A missing key arrives as a null pointer and a JSON null as a value; both read the same to the
  // user.
  if (value == nullptr || value->is_null()) return "null";
  if (value->is_string()) return value->get<std::string>();
  if (std::optional<std::string> number = json::numberText(*value)) return *number;
  if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
  // Objects and arrays end up here and are shown as compact JSON text.
  return value->dump();
}

// Turns the server's answer to the verify request into lines for the user. A difference with item
// "cash", expected "10.00" and actual "9.50" becomes "cash: 10.00 / 9.50". An answer of another
// shape gives an empty list instead of an error, so a failed move can come without lines.
std::vector<std::string> differenceLines(const Json& answer) {
  std::vector<std::string> lines;
  if (!answer.is_object()) return lines;
  const auto found = answer.find("differences");
  if (found == answer.end() || !found->is_array()) return lines;
  for (const Json& difference : *found) {
    if (!difference.is_object()) continue;
    // Gives a pointer into the answer, not a copy, so it is valid just as long as the answer is;
    // it is used up at once in the line below.
    const auto field = [&](const char* key) -> const Json* {
      const auto it = difference.find(key);
      return it == difference.end() ? nullptr : &*it;
    };
    lines.push_back(plainText(field("item")) + ": " + plainText(field("expected")) + " / " +
                    plainText(field("actual")));
  }
  return lines;
}

// {"businessId": id} and, when given, one more key.
Json withBusiness(const std::string& businessId, const std::string& key = {}, Json value = {}) {
  // With the default empty key the body holds the id alone, as the retry request needs. With a
  // key, the value is added even if it is null.
  Json body = Json::object();
  body["businessId"] = businessId;
  if (!key.empty()) body[key] = std::move(value);
  return body;
}

QueryParams businessQuery(const std::string& businessId) {
  QueryParams query;
  query.emplace_back("businessId", businessId);
  return query;
}

// A missing key, a null, a value that is not text and an answer that is not an object all give
// nullopt. Comparing that with a literal is simply false, so the run needs no separate checks.
std::optional<std::string> textField(const Json& answer, const char* key) {
  if (!answer.is_object()) return std::nullopt;
  const auto found = answer.find(key);
  if (found == answer.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Strict on purpose of the switch that hangs on it: the text "true" or the number 1 counts as
// false, and so does a missing key.
bool isTrue(const Json& answer, const char* key) {
  if (!answer.is_object()) return false;
  const auto found = answer.find(key);
  return found != answer.end() && found->is_boolean() && found->get<bool>();
}

// Raised after the preview and before the start request, so at that point no records have been
// sent and the local business is unchanged.
ApiException businessExists() {
  return ApiException("business_exists", std::nullopt,
                      "A cloud business with this identifier already exists.");
}

MigrationOutcome completedOutcome() { return MigrationOutcome{MigrationStage::completed, {}}; }
// A mismatch found by the server is a normal result with its lines; failed requests and database
// errors leave the run as exceptions instead.
MigrationOutcome failedOutcome(std::vector<std::string> differences) {
  return MigrationOutcome{MigrationStage::failed, std::move(differences)};
}

// One request's records: a slice of at most the batch size of one kind.
struct Batch {
  // Also the key under which the records stand in the request body, so it must be a name the
  // server expects.
  std::string kind;
  Json records;
  // The number of records in this slice, added to the progress count once the server has accepted
  // it.
  int size = 0;
};

// The master kinds in their order, then the transactions, each cut into consecutive slices.
std::vector<Batch> batchesOf(const Json& masters, const Json& transactions, std::size_t batchSize) {
  // Holds pointers into the two arguments, which must outlive this call; the finished batches own
  // copies. The lookup with at() throws on a missing key, so masterRecords has to write all five
  // names, even for empty lists.
  std::vector<std::pair<std::string, const Json*>> kinds;
  // The order matters because later kinds carry ids of earlier ones: an item names a category and
  // a supplier, and a transaction names parties, categories and a cash account.
  for (const char* kind : {"rates", "cashAccounts", "categories", "parties", "items"}) {
    kinds.emplace_back(kind, &masters.at(kind));
  }
  kinds.emplace_back("transactions", &transactions);
  std::vector<Batch> batches;
  for (const auto& [kind, list] : kinds) {
    // Five records with a batch size of 2 give the slices 0 to 2, 2 to 4 and 4 to 5, the end not
    // included. An empty list gives no batch. A batch size of zero would never advance, which is
    // why the constructor refuses it.
    for (std::size_t from = 0; from < list->size(); from += batchSize) {
      const std::size_t to = std::min(list->size(), from + batchSize);
      Batch batch;
      batch.kind = kind;
      // Building a Json from two iterators of one array gives a new array with copies of that
      // range.
      batch.records = Json(list->begin() + static_cast<std::ptrdiff_t>(from),
                           list->begin() + static_cast<std::ptrdiff_t>(to));
      batch.size = static_cast<int>(to - from);
      batches.push_back(std::move(batch));
    }
  }
  return batches;
}

// The callback may be empty. Outside the uploading stage the two counts stay at zero, so they say
// nothing about progress there.
void report(const MigrationUploader::ProgressCallback& onProgress, MigrationStage stage,
            int done = 0, int total = 0) {
  if (onProgress) onProgress(MigrationProgress{stage, done, total});
}

// The business becomes a server business whose next sync pulls its whole history.
void switchCloud(Sql& sql, const std::string& businessId) {
  // Changing the mode and resetting the sync position belong together: a cloud business with an
  // old position would skip history in its next pull. The caller therefore has to run this inside
  // a transaction.
  sql.execute("UPDATE ledger_businesses SET mode = 'cloud' WHERE id = ?", {businessId});
  // A row left from before is set back to zero rather than causing a conflict, so running the
  // switch twice ends in the same state.
  sql.execute(
      "INSERT INTO sync_metadata (business_id, last_pulled_sequence) VALUES (?, 0) "
      "ON CONFLICT (business_id) DO UPDATE SET last_pulled_sequence = 0",
      {businessId});
}

// The id is captured by value because the work may run after this function has returned.
QCoro::Task<void> switchedToCloud(const std::shared_ptr<AppDatabase>& db, std::string businessId) {
  return db->transaction([businessId](Sql& sql) { switchCloud(sql, businessId); });
}

// Takes its arguments by value so that the coroutine itself owns the client, the path and the body
// until the answer is there; references could outlive what the caller passed.
QCoro::Task<Json> post(ApiClient client, std::string path, Json body) {
  QCoro::Task<Json> sending = client.post(std::move(path), std::move(body));
  co_return co_await std::move(sending);
}

}  // namespace

// ---- the bodies
// ----------------------------------------------------------------------------------

Json MigrationUploader::localTotals(Sql& sql, const std::string& businessId) {
  // These totals are what the server is asked to compare its own books with, so what is counted
  // here has to follow the same rules as the records that are uploaded. A new rule in one place
  // needs the same change in the other.
  Json totals = Json::object();
  totals["accounts"] =
      count(sql, "SELECT COUNT(*) AS n FROM ledger_accounts WHERE business_id = ?", businessId);
  totals["customers"] = count(
      sql, "SELECT COUNT(*) AS n FROM ledger_parties WHERE business_id = ? AND kind = 'Customer'",
      businessId);
  totals["suppliers"] = count(
      sql, "SELECT COUNT(*) AS n FROM ledger_parties WHERE business_id = ? AND kind = 'Supplier'",
      businessId);
  totals["cashAccounts"] = count(
      sql, "SELECT COUNT(*) AS n FROM ledger_cash_accounts WHERE business_id = ?", businessId);
  totals["categories"] =
      count(sql, "SELECT COUNT(*) AS n FROM ledger_categories WHERE business_id = ?", businessId);
  // Drafts are left out here just as in transactionRecords: with ten rows of which two are drafts,
  // eight are counted and eight are sent.
  totals["transactions"] = count(
      sql,
      "SELECT COUNT(*) AS n FROM ledger_transactions WHERE business_id = ? AND status <> 'Draft'",
      businessId);
  totals["payments"] =
      count(sql, "SELECT COUNT(*) AS n FROM ledger_payments WHERE business_id = ?", businessId);
  // The business of an allocation is found through its payment, and the upload selects allocations
  // by the same join.
  totals["allocations"] = count(sql,
                                "SELECT COUNT(*) AS n FROM ledger_allocations a JOIN "
                                "ledger_payments p ON p.id = a.payment_id WHERE p.business_id = ?",
                                businessId);
  Json trial = Json::array();
  for (const SqlRow& row :
       // The sums per account as the database keeps them with the lines (one row per account
       // that has lines), not summed from the lines again.
       sql.select("SELECT account_id, debit_minor AS debit, credit_minor AS credit FROM "
                  "ledger_account_balances WHERE business_id = ? ORDER BY account_id",
                  {businessId})) {
    trial.push_back(Json{{"accountId", row.text("account_id")},
                         {"debit", money(row.integer("debit"))},
                         {"credit", money(row.integer("credit"))}});
  }
  totals["trialBalance"] = std::move(trial);
  Json balances = Json::array();
  // Customers come first, then suppliers, each group sorted by id. A balance is debit minus
  // credit: 50000 debited and 20000 credited gives 30000 minor units, and a party with more credit
  // than debit has a negative balance. A party whose lines cancel out is still listed, with zero;
  // one without lines is not.
  for (const char* column : {"customer_id", "supplier_id"}) {
    // The column is one of the two names above, never outside text.
    const std::string query = std::string("SELECT ") + column +
                              " AS party, SUM(debit_minor - credit_minor) AS balance FROM "
                              "ledger_lines WHERE business_id = ? AND " +
                              column + " IS NOT NULL GROUP BY " + column + " ORDER BY " + column;
    for (const SqlRow& row : sql.select(query, {businessId})) {
      balances.push_back(
          Json{{"partyId", row.text("party")}, {"balance", money(row.integer("balance"))}});
    }
  }
  totals["partyBalances"] = std::move(balances);
  return totals;
}

Json MigrationUploader::startRequest(Sql& sql, const std::string& businessId) {
  const std::optional<SqlRow> business = sql.selectOptional(
      "SELECT id, name, base_currency_code, fiscal_year_start_month, created_at FROM "
      "ledger_businesses WHERE id = ?",
      {businessId});
  // Without the business row there is nothing to describe. The exception passes through the
  // database task to the caller of the run.
  if (!business) throw std::out_of_range("No business on this device has the id " + businessId);
  const std::string base = business->text("base_currency_code");
  Json body = Json::object();
  body["business"] = Json{{"id", business->text("id")},
                          {"name", business->text("name")},
                          {"baseCurrencyCode", base},
                          {"fiscalYearStartMonth", business->integer("fiscal_year_start_month")},
                          {"createdAt", timestamp(business->text("created_at"))}};
  // Accounts and fiscal years travel whole in the start request and not in batches, so they are
  // with the server before the records that name account ids. Rowid order is normally the order in
  // which the rows were inserted.
  Json accounts = Json::array();
  for (const SqlRow& row : sql.select(
           "SELECT id, code, name, type, parent_id, is_group, is_system, is_active, currency_code "
           "FROM ledger_accounts WHERE business_id = ? ORDER BY rowid",
           {businessId})) {
    accounts.push_back(Json{{"id", row.text("id")},
                            {"code", row.text("code")},
                            {"name", row.text("name")},
                            {"type", row.text("type")},
                            {"parentId", optionalText(row.optionalText("parent_id"))},
                            {"isGroup", row.boolean("is_group")},
                            {"isSystem", row.boolean("is_system")},
                            {"isActive", row.boolean("is_active")},
                            {"currencyCode", optionalText(row.optionalText("currency_code"))}});
  }
  body["accounts"] = std::move(accounts);
  Json years = Json::array();
  for (const SqlRow& row :
       sql.select("SELECT id, name, start_date, end_date, is_closed FROM ledger_fiscal_years WHERE "
                  "business_id = ? ORDER BY rowid",
                  {businessId})) {
    years.push_back(Json{{"id", row.text("id")},
                         {"name", row.text("name")},
                         {"startDate", row.text("start_date")},
                         {"endDate", row.text("end_date")},
                         {"isClosed", row.boolean("is_closed")}});
  }
  body["fiscalYears"] = std::move(years);
  // The base currency is put in first, so it leads the list and is present even when no record
  // uses it.
  std::vector<std::string> codes{base};
  // UNION removes codes that occur in several tables, and ?1 lets the one bound id serve all six
  // parts. The accounts part filters out nulls because an account may have no currency of its own.
  // With base USD and the result EUR, USD the list becomes USD, EUR.
  for (const SqlRow& row : sql.select(
           "SELECT currency_code AS code FROM ledger_parties WHERE business_id = ?1 UNION "
           "SELECT currency_code FROM ledger_cash_accounts WHERE business_id = ?1 UNION "
           "SELECT currency_code FROM ledger_transactions WHERE business_id = ?1 UNION "
           "SELECT currency_code FROM ledger_lines WHERE business_id = ?1 UNION "
           "SELECT currency_code FROM ledger_rates WHERE business_id = ?1 UNION "
           "SELECT currency_code FROM ledger_accounts WHERE business_id = ?1 AND currency_code "
           "IS NOT NULL ORDER BY 1",
           {businessId})) {
    const std::string code = row.text("code");
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  body["currencies"] = codes;
  Json definitions = Json::array();
  // A code without a row in the currencies table stays in the list of codes but gets no
  // definition, so the two lists can differ in length.
  for (const std::string& code : codes) {
    if (const std::optional<SqlRow> row = sql.selectOptional(
            "SELECT code, name, symbol, decimal_places FROM currencies WHERE code = ?", {code})) {
      definitions.push_back(Json{{"code", row->text("code")},
                                 {"name", row->text("name")},
                                 {"symbol", row->text("symbol")},
                                 {"decimalPlaces", row->integer("decimal_places")}});
    }
  }
  body["currencyDefinitions"] = std::move(definitions);
  return body;
}

// Collects the kinds that are sent before the transactions. The five keys written here are the
// ones batchesOf looks up, so renaming or dropping one makes the run throw.
Json MigrationUploader::masterRecords(Sql& sql, const std::string& businessId) {
  Json records = Json::object();
  Json rates = Json::array();
  for (const SqlRow& row :
       sql.select("SELECT currency_code, effective_date, rate FROM ledger_rates "
                  "WHERE business_id = ? ORDER BY rowid",
                  {businessId})) {
    // The rate is stored as text and passed on as it stands, so no digit is lost in a conversion.
    rates.push_back(Json{{"currencyCode", row.text("currency_code")},
                         {"effectiveDate", row.text("effective_date")},
                         {"rate", row.text("rate")}});
  }
  records["rates"] = std::move(rates);
  Json cash = Json::array();
  for (const SqlRow& row : sql.select(
           "SELECT id, name, kind, currency_code, ledger_account_id, bank_name, "
           "bank_account_reference, is_active FROM ledger_cash_accounts WHERE business_id = ? "
           "ORDER BY rowid",
           {businessId})) {
    cash.push_back(
        Json{{"id", row.text("id")},
             {"name", row.text("name")},
             {"kind", row.text("kind")},
             {"currencyCode", row.text("currency_code")},
             {"ledgerAccountId", row.text("ledger_account_id")},
             {"bankName", optionalText(row.optionalText("bank_name"))},
             {"bankAccountReference", optionalText(row.optionalText("bank_account_reference"))},
             {"isActive", row.boolean("is_active")}});
  }
  records["cashAccounts"] = std::move(cash);
  Json categories = Json::array();
  for (const SqlRow& row : sql.select("SELECT id, name, kind, ledger_account_id, is_active FROM "
                                      "ledger_categories WHERE business_id = ? ORDER BY rowid",
                                      {businessId})) {
    categories.push_back(Json{{"id", row.text("id")},
                              {"name", row.text("name")},
                              {"kind", row.text("kind")},
                              {"ledgerAccountId", row.text("ledger_account_id")},
                              {"isActive", row.boolean("is_active")}});
  }
  records["categories"] = std::move(categories);
  // The rows are kept in a list because they are gone through twice: first to collect the links,
  // then to build the records.
  const std::vector<SqlRow> partyRows = sql.select(
      "SELECT id, kind, code, name, phone, email, address, notes, credit_limit_minor, "
      "currency_code, is_archived, created_at, linked_party_id FROM ledger_parties WHERE "
      "business_id = ? ORDER BY rowid",
      {businessId});
  // A link stored on one side only reaches the server on both: the first party that names this
  // one stands in for an empty column.
  std::unordered_map<std::string, std::string> namedBy;
  for (const SqlRow& row : partyRows) {
    if (std::optional<std::string> linked = row.optionalText("linked_party_id");
        linked && !linked->empty()) {
      // emplace does not replace an existing entry, so the first party in rowid order wins. If A
      // and later C both name B, the entry for B stays A.
      namedBy.emplace(*linked, row.text("id"));
    }
  }
  Json parties = Json::array();
  for (const SqlRow& row : partyRows) {
    const std::string id = row.text("id");
    std::optional<std::string> linked = row.optionalText("linked_party_id");
    // A party's own link has priority. If A names B and B has no link, B is sent with A; if B
    // names C, it is sent with C.
    if (!linked || linked->empty()) {
      const auto found = namedBy.find(id);
      linked = found == namedBy.end() ? std::nullopt : std::optional(found->second);
    }
    parties.push_back(
        Json{{"id", id},
             {"kind", row.text("kind")},
             {"code", row.text("code")},
             {"name", row.text("name")},
             {"phone", optionalText(row.optionalText("phone"))},
             {"email", optionalText(row.optionalText("email"))},
             {"address", optionalText(row.optionalText("address"))},
             {"notes", optionalText(row.optionalText("notes"))},
             {"creditLimit", optionalMoney(row.optionalInteger("credit_limit_minor"))},
             {"currencyCode", row.text("currency_code")},
             {"isArchived", row.boolean("is_archived")},
             {"createdAt", timestamp(row.text("created_at"))},
             {"linkedPartyId", optionalText(linked)}});
  }
  records["parties"] = std::move(parties);
  Json items = Json::array();
  for (const SqlRow& row : sql.select(
           "SELECT id, name, kind, unit, code, sale_price_minor, price_currency_code, category_id, "
           "default_supplier_id, cost_minor, is_active FROM ledger_items WHERE business_id = ? "
           "ORDER BY rowid",
           {businessId})) {
    items.push_back(
        Json{{"id", row.text("id")},
             {"name", row.text("name")},
             {"kind", row.text("kind")},
             {"unit", optionalText(row.optionalText("unit"))},
             {"code", optionalText(row.optionalText("code"))},
             {"salePrice", optionalMoney(row.optionalInteger("sale_price_minor"))},
             {"priceCurrencyCode", optionalText(row.optionalText("price_currency_code"))},
             {"categoryId", optionalText(row.optionalText("category_id"))},
             {"defaultSupplierId", optionalText(row.optionalText("default_supplier_id"))},
             {"cost", optionalMoney(row.optionalInteger("cost_minor"))},
             {"isActive", row.boolean("is_active")},
             {"rowVersion", ""}});
  }
  records["items"] = std::move(items);
  return records;
}

// Reads each child table once, groups its rows in memory by the id of their owner and joins them
// at the end, instead of querying again for each transaction. Inner parts must be ready first
// because they are copied into the outer ones: invoice lines before invoices, allocations before
// payments.
Json MigrationUploader::transactionRecords(Sql& sql, const std::string& businessId) {
  std::unordered_map<std::string, Json> lines;
  for (const SqlRow& row : sql.select(
           "SELECT transaction_id, line_number, account_id, debit_minor, credit_minor, "
           "currency_code, exchange_rate, foreign_debit_minor, foreign_credit_minor, description, "
           "customer_id, supplier_id FROM ledger_lines WHERE business_id = ? ORDER BY "
           "transaction_id, line_number",
           {businessId})) {
    // The first access creates a null value, and push_back turns a null into an array, so no
    // set-up is needed. The query's sorting gives the lines of a transaction in line number order.
    lines[row.text("transaction_id")].push_back(
        Json{{"lineNumber", row.integer("line_number")},
             {"accountId", row.text("account_id")},
             {"debit", money(row.integer("debit_minor"))},
             {"credit", money(row.integer("credit_minor"))},
             {"currencyCode", row.text("currency_code")},
             {"exchangeRate", row.text("exchange_rate")},
             {"foreignDebit", money(row.integer("foreign_debit_minor"))},
             {"foreignCredit", money(row.integer("foreign_credit_minor"))},
             {"description", optionalText(row.optionalText("description"))},
             {"customerId", optionalText(row.optionalText("customer_id"))},
             {"supplierId", optionalText(row.optionalText("supplier_id"))}});
  }
  std::unordered_map<std::string, Json> invoiceLines;
  for (const SqlRow& row : sql.select(
           "SELECT transaction_id, line_number, item_id, description, quantity_minor, unit, "
           "unit_price_minor, discount_minor, amount_minor, category_id, supplier_id, cost_minor, "
           "passenger, ticket_number, travel_date FROM ledger_invoice_lines WHERE business_id = ? "
           "ORDER BY transaction_id, line_number",
           {businessId})) {
    // The quantity is held in minor units like the amounts and therefore takes the same path to
    // decimal text.
    invoiceLines[row.text("transaction_id")].push_back(
        Json{{"lineNumber", row.integer("line_number")},
             {"itemId", optionalText(row.optionalText("item_id"))},
             {"description", row.text("description")},
             {"quantity", money(row.integer("quantity_minor"))},
             {"unit", optionalText(row.optionalText("unit"))},
             {"unitPrice", money(row.integer("unit_price_minor"))},
             {"discount", money(row.integer("discount_minor"))},
             {"amount", money(row.integer("amount_minor"))},
             {"categoryId", row.text("category_id")},
             {"supplierId", optionalText(row.optionalText("supplier_id"))},
             {"cost", money(row.integer("cost_minor"))},
             {"passenger", optionalText(row.optionalText("passenger"))},
             {"ticketNumber", optionalText(row.optionalText("ticket_number"))},
             {"travelDate", optionalText(row.optionalText("travel_date"))}});
  }
  std::unordered_map<std::string, Json> invoices;
  for (const SqlRow& row :
       sql.select("SELECT transaction_id, subtotal_minor, discount_minor, tax_rate, tax_minor, "
                  "walk_in_name FROM ledger_invoices WHERE business_id = ?",
                  {businessId})) {
    const std::string id = row.text("transaction_id");
    const auto found = invoiceLines.find(id);
    // An invoice without lines gets an empty array, not null, so the key always holds a list.
    invoices[id] = Json{{"subtotal", money(row.integer("subtotal_minor"))},
                        {"discount", money(row.integer("discount_minor"))},
                        {"taxRate", row.text("tax_rate")},
                        {"taxAmount", money(row.integer("tax_minor"))},
                        {"walkInName", optionalText(row.optionalText("walk_in_name"))},
                        {"lines", found == invoiceLines.end() ? Json::array() : found->second}};
  }
  std::unordered_map<std::string, Json> allocations;
  for (const SqlRow& row : sql.select(
           "SELECT a.payment_id, a.target_transaction_id, a.amount_minor FROM ledger_allocations "
           "a JOIN ledger_payments p ON p.id = a.payment_id WHERE p.business_id = ? ORDER BY "
           "a.rowid",
           {businessId})) {
    // Grouped by payment id, since the payment is what picks them up below.
    allocations[row.text("payment_id")].push_back(
        Json{{"targetTransactionId", row.text("target_transaction_id")},
             {"amount", money(row.integer("amount_minor"))}});
  }
  std::unordered_map<std::string, Json> payments;
  for (const SqlRow& row : sql.select(
           "SELECT id, transaction_id, amount_minor FROM ledger_payments WHERE business_id = ?",
           {businessId})) {
    const std::string id = row.text("id");
    const auto found = allocations.find(id);
    // Stored under the transaction id, not the payment's own id, because the final loop looks
    // payments up by transaction. The map holds one payment for a transaction.
    payments[row.text("transaction_id")] =
        Json{{"id", id},
             {"amount", money(row.integer("amount_minor"))},
             {"allocations", found == allocations.end() ? Json::array() : found->second}};
  }
  // Drafts are filtered out here, and the maps above are read by the ids of this query alone, so
  // child rows that belong to a draft are not sent. Rowid order normally puts a reversal after the
  // transaction it names.
  Json records = Json::array();
  for (const SqlRow& row : sql.select(
           "SELECT id, type, number, date, description, reference, currency_code, exchange_rate, "
           "amount_minor, customer_id, supplier_id, category_id, cash_account_id, reversal_of_id, "
           "sale_kind, created_at FROM ledger_transactions WHERE business_id = ? AND status <> "
           "'Draft' ORDER BY rowid",
           {businessId})) {
    const std::string id = row.text("id");
    const auto invoice = invoices.find(id);
    const auto payment = payments.find(id);
    const auto ownLines = lines.find(id);
    Json record = Json::object();
    // Null means that the transaction has no invoice. The Json type keeps the order of insertion,
    // so this key comes first in the object that is sent.
    record["invoice"] = invoice == invoices.end() ? Json(nullptr) : invoice->second;
    record["id"] = id;
    record["type"] = row.text("type");
    record["number"] = optionalText(row.optionalText("number"));
    record["date"] = row.text("date");
    record["description"] = optionalText(row.optionalText("description"));
    record["reference"] = optionalText(row.optionalText("reference"));
    record["currencyCode"] = row.text("currency_code");
    record["exchangeRate"] = row.text("exchange_rate");
    record["amount"] = money(row.integer("amount_minor"));
    record["customerId"] = optionalText(row.optionalText("customer_id"));
    record["supplierId"] = optionalText(row.optionalText("supplier_id"));
    record["categoryId"] = optionalText(row.optionalText("category_id"));
    record["cashAccountId"] = optionalText(row.optionalText("cash_account_id"));
    record["reversalOfId"] = optionalText(row.optionalText("reversal_of_id"));
    record["saleKind"] = optionalText(row.optionalText("sale_kind"));
    record["createdAt"] = timestamp(row.text("created_at"));
    // Missing lines become an empty array while a missing payment below becomes null: the one is a
    // list, the other a single object that may not exist.
    record["lines"] = ownLines == lines.end() ? Json::array() : ownLines->second;
    record["payment"] = payment == payments.end() ? Json(nullptr) : payment->second;
    records.push_back(std::move(record));
  }
  return records;
}

// ---- the run
// -------------------------------------------------------------------------------------

MigrationUploader::MigrationUploader(std::shared_ptr<AppDatabase> db, ApiClient client,
                                     int batchSize)
    : db_(std::move(db)), client_(std::move(client)), batchSize_(batchSize) {
  if (!db_) throw std::invalid_argument("MigrationUploader needs a database");
  // Below 1 the slicing would not work: zero never moves forward, and a negative value would turn
  // into a huge one when the run converts it to an unsigned size.
  if (batchSize_ < 1) throw std::invalid_argument("The batch size must be at least 1");
}

// Not coroutines: each hands the database's task on as it is.
QCoro::Task<MigrationUploader::Json> MigrationUploader::localTotals(std::string businessId) {
  // The call with two arguments picks the overload that works on a Sql handle. The lambda holds
  // its own copy of the id and not the uploader, so the read does not depend on either staying
  // alive.
  return db_->run([businessId](Sql& sql) { return localTotals(sql, businessId); });
}
QCoro::Task<MigrationUploader::Json> MigrationUploader::startRequest(std::string businessId) {
  return db_->run([businessId](Sql& sql) { return startRequest(sql, businessId); });
}
QCoro::Task<MigrationUploader::Json> MigrationUploader::masterRecords(std::string businessId) {
  return db_->run([businessId](Sql& sql) { return masterRecords(sql, businessId); });
}
QCoro::Task<MigrationUploader::Json> MigrationUploader::transactionRecords(std::string businessId) {
  return db_->run([businessId](Sql& sql) { return transactionRecords(sql, businessId); });
}

// Carries out the whole move and ends in one of three ways: a completed outcome after the switch,
// a failed outcome with the differences, or an exception from a request or the database. In the
// last two the business normally keeps its mode, because the switch is the final change.
QCoro::Task<MigrationOutcome> MigrationUploader::run(std::string businessId,
                                                     ProgressCallback onProgress) {
  // The database and the client stay with the run even if the uploader goes. Every awaited task
  // is named first and bodies are made by plain functions: temporaries inside a co_await
  // expression trip this compiler.
  const std::shared_ptr<AppDatabase> db = db_;
  const ApiClient client = client_;
  const std::size_t batchSize = static_cast<std::size_t>(batchSize_);

  report(onProgress, MigrationStage::starting);
  // Counted once, before the upload. The same figures go into the preview and the verification.
  QCoro::Task<Json> counting = localTotals(businessId);
  const Json totals = co_await std::move(counting);
  QCoro::Task<Json> previewing =
      post(client, "/migration/preview", withBusiness(businessId, "totals", totals));
  const Json preview = co_await std::move(previewing);
  const std::optional<std::string> blocker = textField(preview, "blocker");
  // An optional without a value is unequal to any text, so an answer without a blocker passes both
  // tests and goes on to the upload.
  if (blocker == "business_exists") throw businessExists();
  // A move the server already reports as completed skips the upload and goes straight to
  // verification. So a device that stopped before its own switch can still finish it.
  if (blocker != "migration_completed") {
    QCoro::Task<Json> building = startRequest(businessId);
    Json start = co_await std::move(building);
    QCoro::Task<Json> starting = post(client, "/migration/start", std::move(start));
    co_await std::move(starting);
    // Asked after the start request because an earlier attempt may have left the migration marked
    // as failed; in that case the retry request has to come before the first batch.
    QCoro::Task<Json> asking = client.get("/migration/status", businessQuery(businessId));
    const Json status = co_await std::move(asking);
    if (textField(status, "status") == "Failed") {
      QCoro::Task<Json> retrying = post(client, "/migration/retry", withBusiness(businessId));
      co_await std::move(retrying);
    }
    // Everything is read before the first batch is sent, so the total for the progress display is
    // known from the start. The price is that all records are in memory at once.
    QCoro::Task<Json> readingMasters = masterRecords(businessId);
    const Json masters = co_await std::move(readingMasters);
    QCoro::Task<Json> readingTransactions = transactionRecords(businessId);
    const Json transactions = co_await std::move(readingTransactions);
    const std::vector<Batch> batches = batchesOf(masters, transactions, batchSize);
    int total = 0;
    for (const Batch& batch : batches) total += batch.size;
    int done = 0;
    // Reports zero first so that a display can show the total at once. With batches of 200, 200
    // and 50 records the reports read 0, 200, 400 and 450 of 450.
    report(onProgress, MigrationStage::uploading, done, total);
    // One batch is awaited before the next is sent, which keeps the order of the kinds. An
    // exception ends the loop, and the count then stands at the last accepted batch.
    for (const Batch& batch : batches) {
      QCoro::Task<Json> sending =
          post(client, "/migration/batch", withBusiness(businessId, batch.kind, batch.records));
      co_await std::move(sending);
      done += batch.size;
      report(onProgress, MigrationStage::uploading, done, total);
    }
  }
  report(onProgress, MigrationStage::verifying);
  QCoro::Task<Json> verifying =
      post(client, "/migration/verify", withBusiness(businessId, "expected", totals));
  const Json verdict = co_await std::move(verifying);
  // Completion is reported after the local transaction has ended; if the switch throws, nobody is
  // told that the move is complete.
  if (isTrue(verdict, "verified")) {
    QCoro::Task<void> switching = switchedToCloud(db, businessId);
    co_await std::move(switching);
    report(onProgress, MigrationStage::completed);
    co_return completedOutcome();
  }
  // No progress report goes with a failure; the caller learns of it from the returned outcome.
  co_return failedOutcome(differenceLines(verdict));
}

// Makes the local switch alone, without asking the server, so the caller has to know that the
// server holds the business.
QCoro::Task<void> MigrationUploader::switchToCloud(std::string businessId) {
  return switchedToCloud(db_, std::move(businessId));
}

// ---- one move per business
// -----------------------------------------------------------------------

std::shared_ptr<MigrationRun> MigrationRuns::running(const std::string& businessId) const {
  // A finished run is no longer in the map, so null means "none running" and not "never started".
  const auto found = running_.find(businessId);
  return found == running_.end() ? nullptr : found->second;
}

// A second call for the same business returns the run already under way, and the uploader passed
// with it is not used.
std::shared_ptr<MigrationRun> MigrationRuns::start(std::shared_ptr<MigrationUploader> uploader,
                                                   std::string businessId) {
  if (std::shared_ptr<MigrationRun> joined = running(businessId)) return joined;
  auto run = std::make_shared<MigrationRun>(businessId);
  // Entered before the work begins, because a QCoro task starts running when it is called. If it
  // ended at once and the entry came later, the finished run would stay in the map and block a new
  // one.
  running_[businessId] = run;
  // shared_from_this needs this object to be owned by a shared_ptr. The work receives it as a weak
  // pointer, so a long move does not keep it alive.
  auto self = std::static_pointer_cast<MigrationRuns>(shared_from_this());
  startDetached(booksLog(), "drive in migration uploader", drive(self, run, std::move(uploader)));
  return run;
}

// Owns the run and the uploader for as long as the move lasts, so both survive when the caller
// lets go of them. Errors of the move are stored in the run for whoever watches it.
QCoro::Task<void> MigrationRuns::drive(std::weak_ptr<MigrationRuns> self,
                                       std::shared_ptr<MigrationRun> run,
                                       std::shared_ptr<MigrationUploader> uploader) {
  // The progress callback holds the run weakly, so a copy of the callback cannot prolong its life.
  // While the move is awaited, the run parameter keeps it alive and the lock succeeds.
  std::weak_ptr<MigrationRun> watched = run;
  try {
    QCoro::Task<MigrationOutcome> moving =
        uploader->run(run->businessId(), [watched](const MigrationProgress& progress) {
          if (auto r = watched.lock()) {
            // Stored before the signal, so a listener that reads the progress in its handler sees
            // the new value.
            r->progress_ = progress;
            Q_EMIT r->changed();
          }
        });
    run->outcome_ = co_await std::move(moving);
  } catch (...) {
    run->error_ = std::current_exception();
  }
  // The order from here on matters to listeners: finished is set, the entry is removed, and the
  // last signal comes at the end. A listener that starts the same business again in its handler
  // gets a new run instead of joining this one.
  run->finished_ = true;
  if (auto runs = self.lock()) {
    runs->running_.erase(run->businessId());
    // The entry is removed in any case, but the state may be touched only while the provider is
    // still mounted.
    if (runs->mounted()) {
      // The state is a counter: one more for a move that ended, whether it succeeded or not, so
      // watchers see a changed value.
      runs->setState(runs->state() + 1);
      // After a failure or an exception the outcome is not completed, and the business list and
      // the ledger are left as they are.
      if (run->outcome_ && run->outcome_->stage == MigrationStage::completed) {
        runs->afterCompletedMove(run->businessId());
      }
    }
  }
  Q_EMIT run->changed();
}

namespace {

// The steps build on each other: the list is marked stale and awaited, then the ledger data is
// dropped, then the sync starts. Ref and id are taken by value because the coroutine outlives the
// call that started it.
QCoro::Task<void> reloadAndSync(Ref ref, std::string businessId) {
  ref.read(localBusinessesRevisionProvider.notifier())->update([](int v) { return v + 1; });
  ref.invalidate(businessListProvider);
  try {
    QCoro::Task<BusinessList> reloading = ref.read(businessListProvider.future());
    co_await std::move(reloading);
  } catch (...) {
    // A failed list shows its own error; the move itself is complete.
  }
  // The provider may have been disposed of during the wait, and its ref must not be used after
  // that.
  if (!ref.mounted()) co_return;
  invalidateLedger(ref, businessId);
  startSync(ref, businessId);
}

}  // namespace

// Detached, so the run sends its last signal without waiting for the reload; a listener may still
// see the old list at that moment.
void MigrationRuns::afterCompletedMove(const std::string& businessId) {
  startDetached(booksLog(), "reloadAndSync in migration uploader",
                reloadAndSync(ref(), businessId));
}

namespace migration_builders {

// Watches both sources, so another database or API client gives a new uploader. A move in progress
// keeps the uploader it started with. The batch size is left to the default of the constructor.
std::shared_ptr<MigrationUploader> migrationUploader(Ref& ref) {
  return std::make_shared<MigrationUploader>(ref.watch(databaseProvider),
                                             ref.watch(apiClientProvider));
}

}  // namespace migration_builders

}  // namespace quenvar
