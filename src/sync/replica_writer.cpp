#include "sync/replica_writer.h"

#include "core/decimal_format.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"
#include "platform/clock.h"
#include "sync/sync_queue_repository.h"
#include "sync/sync_status.h"

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quenvar {
namespace {

using Json = nlohmann::ordered_json;

// A value of a record that breaks its rule; the caller names the change.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// ---- the value rules ---------------------------------------------------------------------------

// Reads one record object by the rules of the column maps.
class Record {
 public:
  explicit Record(const Json& data) : data_(data) {}

  const Json* find(std::string_view key) const {
    auto it = data_.find(key);
    if (it == data_.end() || it->is_null()) return nullptr;
    return &*it;
  }

  // required text: a JSON string; missing or null fails.
  std::string text(std::string_view key) const {
    const Json* value = find(key);
    if (!value) throw FieldError(quoted(key) + " is missing");
    if (!value->is_string()) throw FieldError(quoted(key) + " is not a text");
    return value->get<std::string>();
  }
  // optional text: a JSON string or null; missing counts as null.
  std::optional<std::string> optionalText(std::string_view key) const {
    const Json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw FieldError(quoted(key) + " is not a text");
    return value->get<std::string>();
  }
  bool boolean(std::string_view key) const {
    const Json* value = find(key);
    if (!value || !value->is_boolean()) throw FieldError(quoted(key) + " is not a boolean");
    return value->get<bool>();
  }
  std::int64_t integer(std::string_view key) const {
    const Json* value = find(key);
    if (!value) throw FieldError(quoted(key) + " is missing");
    if (value->is_number_integer() && !value->is_number_unsigned()) {
      return value->get<std::int64_t>();
    }
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
      return static_cast<std::int64_t>(value->get<std::uint64_t>());
    }
    throw FieldError(quoted(key) + " is not an integer");
  }
  // money: the decimal in minor units; missing or null gives 0.
  std::int64_t money(std::string_view key) const { return moneyOrEmpty(key).value_or(0); }
  // money or empty: as money, but missing or null gives none. A size above the engine's largest
  // amount is refused as the engine refuses it: sums of such amounts would leave 64 bits.
  std::optional<std::int64_t> moneyOrEmpty(std::string_view key) const {
    const Json* value = find(key);
    if (!value) return std::nullopt;
    std::int64_t minor = 0;
    try {
      minor = Minor::fromDecimal(DecimalFormat::fromApi(*value));
    } catch (const std::exception& e) {
      throw FieldError(quoted(key) + ": " + e.what());
    }
    if (minor > Minor::maxAmountMinor || minor < -Minor::maxAmountMinor) {
      throw FieldError(quoted(key) + " is above the largest amount");
    }
    return minor;
  }
  // rate: required; rounded half away from zero to 8 places, as text.
  std::string rate(std::string_view key) const {
    const Json* value = find(key);
    if (!value) throw FieldError(quoted(key) + " is missing");
    try {
      return Minor::rateText(DecimalFormat::fromApi(*value));
    } catch (const std::exception& e) {
      throw FieldError(quoted(key) + ": " + e.what());
    }
  }
  // An ISO-8601 time, converted to UTC; one that the book could not store and read back (past
  // the year 9999 or before 0000 in some zone) is refused with the others.
  DateTime time(std::string_view key) const {
    const std::string value = text(key);
    try {
      return DateTime::parseIso(value).toUtc();
    } catch (const DateTimeFormatError& e) {
      throw FieldError(quoted(key) + " is not an ISO-8601 time: " + e.what());
    }
  }
  // A calendar date "YYYY-MM-DD", as the ledger reader reads it back.
  std::string date(std::string_view key) const {
    std::string value = text(key);
    std::chrono::year_month_day day;
    if (!parseIsoDate(value, day)) {
      throw FieldError(quoted(key) + " is not a date (YYYY-MM-DD): \"" + value + "\"");
    }
    return value;
  }
  // The elements of a required array, each an object.
  const Json& objects(std::string_view key) const {
    const Json* value = find(key);
    if (!value || !value->is_array()) throw FieldError(quoted(key) + " is not an array");
    for (const Json& element : *value) {
      if (!element.is_object()) throw FieldError(quoted(key) + " holds a value that is no object");
    }
    return *value;
  }
  // An object member, or null when it is missing, null or of another type.
  const Json* object(std::string_view key) const {
    const Json* value = find(key);
    return value && value->is_object() ? value : nullptr;
  }

 private:
  const Json& data_;
};

// ---- the upserts --------------------------------------------------------------------------------

// A page writes hundreds of rows of a few tables, each table's rows with the same given columns.
// Each table's insert and upsert is composed once per set of given columns and kept with the
// connection (which keeps the statement of each text prepared), so a row only checks and binds
// its values. The statements are the table layer's (TypedTable::insert, and upsert on the primary
// key): a conflicting row takes every given column but the key and those named in `kept`.
class ReplicaStatements {
 public:
  using Kept = std::initializer_list<std::string_view>;

  template <typename Table>
  void insert(Sql& sql, const Table& table, const typename Table::CompanionType& row) {
    write(sql, table.spec(), row, false, {});
  }
  template <typename Table>
  void upsert(Sql& sql, const Table& table, const typename Table::CompanionType& row,
              Kept kept = {}) {
    write(sql, table.spec(), row, true, kept);
  }

 private:
  template <typename Companion>
  void write(Sql& sql, const TableSpec& spec, const Companion& row, bool upsert, Kept kept) {
    ColumnMap columns = row.toColumns();
    if (auto failures = validateColumns(spec, columns, true); !failures.empty()) {
      throw InvalidDataError(row.toString(), std::move(failures));
    }
    const std::string& statement = text(spec, columns, upsert, kept);
    SqlArgs args;
    args.reserve(columns.size());
    for (auto& entry : columns.entries) args.push_back(std::move(entry.second));
    sql.execute(statement, args);
  }

  // The statement for these columns: the table's name, the kind of write, the columns' positions
  // and the kept columns are its key.
  const std::string& text(const TableSpec& spec, const ColumnMap& columns, bool upsert, Kept kept) {
    std::string key = spec.sqlName + (upsert ? "+" : "-");
    // A value set gives its columns in the table's order: each is looked for after the one before.
    auto from = spec.columns.begin();
    for (const auto& entry : columns.entries) {
      const auto named = [&](const ColumnSpec& c) { return c.sqlName == entry.first; };
      auto at = std::find_if(from, spec.columns.end(), named);
      if (at == spec.columns.end()) {
        at = std::find_if(spec.columns.begin(), from, named);
        if (at == from) spec.requireColumn(entry.first);  // throws: no such column
      }
      key += static_cast<char>('0' + (at - spec.columns.begin()));
      from = std::next(at);
    }
    for (const std::string_view name : kept) (key += '|') += name;
    auto known = texts_.find(key);
    if (known != texts_.end()) return known->second;

    std::string names, marks, sets;
    for (const auto& [name, value] : columns.entries) {
      names += (names.empty() ? "" : ", ") + quoteIdentifier(name);
      marks += marks.empty() ? "?" : ", ?";
    }
    std::string statement =
        "INSERT INTO " + quoteIdentifier(spec.sqlName) + " (" + names + ") VALUES (" + marks + ")";
    if (upsert) {
      const auto among = [](const auto& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
      };
      for (const auto& [name, value] : columns.entries) {
        if (among(spec.primaryKey, name) || among(kept, name) || name == "rowid") continue;
        sets += (sets.empty() ? "" : ", ") + quoteIdentifier(name) + " = \"excluded\"." +
                quoteIdentifier(name);
      }
      std::string target;
      for (const auto& name : spec.primaryKey) {
        target += (target.empty() ? "" : ", ") + quoteIdentifier(name);
      }
      statement += " ON CONFLICT (" + target + ")" +
                   (sets.empty() ? " DO NOTHING" : " DO UPDATE SET " + sets);
    }
    return texts_.emplace(std::move(key), std::move(statement)).first->second;
  }

  std::unordered_map<std::string, std::string> texts_;
};

// ---- the rows of a transaction -----------------------------------------------------------------

void deleteTransactionChildren(Sql& sql, const std::string& transactionId) {
  sql.execute(
      "DELETE FROM ledger_allocations WHERE payment_id IN "
      "(SELECT id FROM ledger_payments WHERE transaction_id = ?)",
      {transactionId});
  sql.execute("DELETE FROM ledger_payments WHERE transaction_id = ?", {transactionId});
  sql.execute("DELETE FROM ledger_lines WHERE transaction_id = ?", {transactionId});
  sql.execute("DELETE FROM ledger_invoice_lines WHERE transaction_id = ?", {transactionId});
  sql.execute("DELETE FROM ledger_invoices WHERE transaction_id = ?", {transactionId});
}

void removeTransaction(Sql& sql, const std::string& transactionId) {
  deleteTransactionChildren(sql, transactionId);
  sql.execute("DELETE FROM ledger_transactions WHERE id = ?", {transactionId});
}

// ---- ownership ---------------------------------------------------------------------------------

// The statements that find the business of a replica row, per entity type: of one row by its id,
// and the rows among a list of ids (a JSON array) that belong to another business.
struct OwnerStatements {
  std::string one;
  std::string foreignAmong;
};

const OwnerStatements* ownerStatements(std::string_view entityType) {
  // Never destroyed, like the other constant tables of the program.
  static const auto* const byType = [] {
    auto* made = new std::unordered_map<std::string_view, OwnerStatements>();
    const auto add = [made](std::string_view type, const std::string& table) {
      (*made)[type] = {"SELECT business_id FROM " + table + " WHERE id = ?",
                       "SELECT t.id AS id FROM json_each(?) AS j CROSS JOIN " + table +
                           " AS t ON t.id = j.value WHERE t.business_id <> ?"};
    };
    add("Account", "ledger_accounts");
    add("CashAccount", "ledger_cash_accounts");
    add("Item", "ledger_items");
    add("Category", "ledger_categories");
    add("Customer", "ledger_parties");
    add("Supplier", "ledger_parties");
    add("FiscalYear", "ledger_fiscal_years");
    add("FinancialTransaction", "ledger_transactions");
    return made;
  }();
  auto found = byType->find(entityType);
  return found == byType->end() ? nullptr : &found->second;
}

// The rows of another business that a page's changes name, found before the page is applied
// with one query per table instead of one per change. A page writes its own business into every
// row it writes, so a change whose row is not among them names no row of another business when
// its turn comes either; one whose row is among them is asked about again then (a change before
// it may have removed the row).
class ForeignCandidates {
 public:
  ForeignCandidates(Sql& sql, const std::string& businessId, const Json& changes) {
    std::unordered_map<const OwnerStatements*, Json> idsByStatement;
    for (const Json& change : changes) {
      if (!change.is_object()) continue;
      auto type = change.find("entityType");
      auto id = change.find("entityId");
      if (type == change.end() || !type->is_string() || id == change.end() || !id->is_string()) {
        continue;
      }
      if (const OwnerStatements* statements =
              ownerStatements(type->get_ref<const std::string&>())) {
        auto& ids = idsByStatement[statements];
        if (ids.is_null()) ids = Json::array();
        ids.push_back(*id);
      }
    }
    for (const auto& [statements, ids] : idsByStatement) {
      sql.forEachInPlace(statements->foreignAmong, {ids.dump(), businessId},
                         [&](const SqlCursor& row) { ids_.emplace(row.text("id")); });
    }
  }
  // Whether the row may belong to another business (rows of two tables may share an id).
  bool mayBeForeign(const std::string& entityId) const { return ids_.count(entityId) != 0; }

 private:
  std::unordered_set<std::string> ids_;
};

// The business of one row, when another than `businessId`; the row is read in place, not copied.
std::optional<std::string> otherOwner(Sql& sql, std::string_view statement, const std::string& id,
                                      const std::string& businessId) {
  std::optional<std::string> owner;
  sql.forEachInPlace(statement, {id}, [&](const SqlCursor& row) {
    if (const std::string_view found = row.text("business_id"); found != businessId) {
      owner = std::string(found);
    }
  });
  return owner;
}

// The business that owns the row a change names, when that is not `businessId`.
// `candidates`, when given, holds every row of another business the change may name.
std::optional<std::string> foreignOwner(Sql& sql, const std::string& businessId,
                                        const std::string& entityType, const std::string& entityId,
                                        const Json& data,
                                        const ForeignCandidates* candidates = nullptr) {
  if (entityType == "Business") {
    if (entityId != businessId) return entityId;
    return std::nullopt;
  }
  const OwnerStatements* statements = ownerStatements(entityType);
  if (!statements) return std::nullopt;
  if (!candidates || candidates->mayBeForeign(entityId)) {
    if (auto owner = otherOwner(sql, statements->one, entityId, businessId)) return owner;
  }
  if (entityType != "FinancialTransaction" || !data.is_object()) return std::nullopt;
  auto payment = data.find("payment");
  if (payment == data.end() || !payment->is_object()) return std::nullopt;
  const auto text = [](const Json& object, std::string_view key) -> std::optional<std::string> {
    auto value = object.find(key);
    if (value == object.end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  };
  // A payment keeps the id the server gave it: it must not take over another business's payment.
  if (auto id = text(*payment, "id")) {
    if (auto owner = otherOwner(sql, "SELECT business_id FROM ledger_payments WHERE id = ?", *id,
                                businessId)) {
      return owner;
    }
  }
  // Nor may it pay a party, or settle a charge, of another business: the open items and the
  // reversal check of that business would count it.
  if (auto party = text(*payment, "partyId")) {
    if (auto owner = otherOwner(sql, "SELECT business_id FROM ledger_parties WHERE id = ?", *party,
                                businessId)) {
      return owner;
    }
  }
  auto allocations = payment->find("allocations");
  if (allocations == payment->end() || !allocations->is_array()) return std::nullopt;
  for (const Json& allocation : *allocations) {
    if (!allocation.is_object()) continue;
    if (auto target = text(allocation, "targetTransactionId")) {
      if (auto owner = otherOwner(sql, "SELECT business_id FROM ledger_transactions WHERE id = ?",
                                  *target, businessId)) {
        return owner;
      }
    }
  }
  return std::nullopt;
}

// ---- applying one record -----------------------------------------------------------------------

class Applier {
 public:
  Applier(Sql& sql, std::string businessId, DateTime now)
      : sql_(sql),
        writes_(sql.attachment<ReplicaStatements>()),
        businessId_(std::move(businessId)),
        now_(now) {}

  // Writes one record (data may be null); throws FieldError, SqlError and the like.
  void apply(const std::string& entityType, const std::string& entityId, const Json& data) {
    if (entityType == "FinancialTransaction") return applyTransaction(entityId, data);
    if (data.is_null()) return;
    const Record r(data);
    if (entityType == "Business") return business(entityId, r);
    if (entityType == "Account") return account(entityId, r);
    if (entityType == "CashAccount") return cashAccount(entityId, r);
    if (entityType == "Item") return item(entityId, r);
    if (entityType == "Category") return category(entityId, r);
    if (entityType == "Customer" || entityType == "Supplier") return party(entityId, r);
    if (entityType == "ExchangeRate") return exchangeRate(r);
    if (entityType == "FiscalYear") return fiscalYear(entityId, r);
    // Any other entity type is not kept in the replica.
  }

 private:
  void business(const std::string& id, const Record& r) {
    LedgerBusinessesCompanion row;
    row.id = id;
    row.name = r.text("name");
    row.baseCurrencyCode = r.text("baseCurrencyCode");
    row.fiscalYearStartMonth = r.integer("fiscalYearStartMonth");
    row.mode = std::string("cloud");
    row.createdAt = now_;
    // An existing replica keeps its mode and created_at.
    writes_.upsert(sql_, LedgerBusinesses(), row, {"mode", "created_at"});
  }

  void account(const std::string& id, const Record& r) {
    LedgerAccountsCompanion row;
    row.id = id;
    row.businessId = businessId_;
    row.code = r.text("code");
    row.name = r.text("name");
    row.type = r.text("type");
    row.parentId = r.optionalText("parentAccountId");
    row.isGroup = r.boolean("isGroup");
    row.isSystem = r.boolean("isSystem");
    row.isActive = r.boolean("isActive");
    row.currencyCode = r.optionalText("currencyCode");
    writes_.upsert(sql_, LedgerAccounts(), row);
  }

  void cashAccount(const std::string& id, const Record& r) {
    LedgerCashAccountsCompanion row;
    row.id = id;
    row.businessId = businessId_;
    row.name = r.text("name");
    row.kind = r.text("kind");
    row.currencyCode = r.text("currencyCode");
    row.ledgerAccountId = r.text("ledgerAccountId");
    row.bankName = r.optionalText("bankName");
    row.bankAccountReference = r.optionalText("bankAccountReference");
    row.isActive = r.boolean("isActive");
    writes_.upsert(sql_, LedgerCashAccounts(), row);
  }

  void item(const std::string& id, const Record& r) {
    LedgerItemsCompanion row;
    row.id = id;
    row.businessId = businessId_;
    row.name = r.text("name");
    row.kind = r.text("kind");
    row.unit = r.optionalText("unit");
    row.code = r.optionalText("code");
    row.salePriceMinor = r.moneyOrEmpty("salePrice");
    row.priceCurrencyCode = r.optionalText("priceCurrencyCode");
    row.categoryId = r.optionalText("categoryId");
    row.defaultSupplierId = r.optionalText("defaultSupplierId");
    row.costMinor = r.moneyOrEmpty("cost");
    row.isActive = r.boolean("isActive");
    row.serverRowVersion = r.optionalText("rowVersion");
    row.createdAt = now_;  // written on every upsert
    writes_.upsert(sql_, LedgerItems(), row);
  }

  void category(const std::string& id, const Record& r) {
    // A category without a ledger account cannot be posted to; it is not kept.
    std::optional<std::string> ledgerAccountId = r.optionalText("ledgerAccountId");
    if (!ledgerAccountId) return;
    LedgerCategoriesCompanion row;
    row.id = id;
    row.businessId = businessId_;
    row.name = r.text("name");
    row.kind = r.text("kind");
    row.ledgerAccountId = *ledgerAccountId;
    row.isActive = r.boolean("isActive");
    writes_.upsert(sql_, LedgerCategories(), row);
  }

  void party(const std::string& id, const Record& r) {
    LedgerPartiesCompanion row;
    row.id = id;
    row.businessId = businessId_;
    row.kind = r.text("kind");
    row.code = r.text("code");
    row.name = r.text("name");
    row.phone = r.optionalText("phone");
    row.email = r.optionalText("email");
    row.address = r.optionalText("address");
    row.notes = r.optionalText("notes");
    row.creditLimitMinor = r.moneyOrEmpty("creditLimit");
    row.currencyCode = r.text("currencyCode");
    row.isArchived = r.boolean("isArchived");
    row.serverRowVersion = r.optionalText("rowVersion");
    row.createdAt = now_;
    row.updatedAt = now_;
    const bool isCustomer = row.kind.value() == "Customer";
    row.linkedPartyId = isCustomer ? r.optionalText("linkedSupplierId") : std::nullopt;
    // A party that is there keeps its business, kind and creation time; a supplier's link is
    // kept by its customer, so the supplier's own change leaves it alone.
    if (isCustomer) {
      writes_.upsert(sql_, LedgerParties(), row, {"business_id", "kind", "created_at"});
    } else {
      writes_.upsert(sql_, LedgerParties(), row,
                     {"business_id", "kind", "created_at", "linked_party_id"});
    }
  }

  void exchangeRate(const Record& r) {
    auto business = sql_.selectOptional(
        "SELECT base_currency_code FROM ledger_businesses WHERE id = ?", {businessId_});
    if (!business) return;
    // Only rates into the base currency are kept.
    if (r.optionalText("toCurrencyCode") != business->text("base_currency_code")) return;
    LedgerRatesCompanion row;
    row.businessId = businessId_;
    row.currencyCode = r.text("fromCurrencyCode");
    row.effectiveDate = r.date("effectiveDate");
    row.rate = r.rate("rate");
    writes_.upsert(sql_, LedgerRates(), row);
  }

  void fiscalYear(const std::string& id, const Record& r) {
    LedgerFiscalYearsCompanion row;
    row.id = id;
    row.businessId = businessId_;
    row.name = r.text("name");
    row.startDate = r.date("startDate");
    row.endDate = r.date("endDate");
    row.isClosed = r.boolean("isClosed");
    // A posting made offline opens the year of its date on this device under an id of its own;
    // the server's year takes its place, or every later posting in that span would find two.
    sql_.execute(
        "DELETE FROM ledger_fiscal_years WHERE business_id = ? AND id <> ? AND start_date <= ? "
        "AND end_date >= ?",
        {businessId_, id, row.endDate.value(), row.startDate.value()});
    writes_.upsert(sql_, LedgerFiscalYears(), row);
  }

  void applyTransaction(const std::string& id, const Json& data) {
    if (data.is_null() || Record(data).text("status") == "Draft") {
      // Gone from the server, or not posted there: not in the replica, unless a payment of this
      // device is allocated to it.
      if (sql_.selectOptional(
              "SELECT 1 AS found FROM ledger_allocations WHERE target_transaction_id = ? LIMIT 1",
              {id})) {
        return;
      }
      removeTransaction(sql_, id);
      return;
    }
    const Record r(data);

    LedgerTransactionsCompanion row;
    row.id = id;
    row.businessId = businessId_;
    row.type = r.text("type");
    row.status = r.text("status");
    row.number = r.optionalText("number");
    row.date = r.date("date");
    row.description = r.optionalText("description");
    row.reference = r.optionalText("reference");
    row.currencyCode = r.text("currencyCode");
    row.exchangeRate = r.rate("exchangeRate");
    row.amountMinor = r.money("amount");
    row.customerId = r.optionalText("customerId");
    row.supplierId = r.optionalText("supplierId");
    row.categoryId = r.optionalText("categoryId");
    row.cashAccountId = r.optionalText("cashAccountId");
    row.reversalOfId = r.optionalText("reversalOfTransactionId");
    row.reversedById = r.optionalText("reversedByTransactionId");
    row.saleKind = r.optionalText("saleKind");
    row.clientRequestId = r.optionalText("clientRequestId");
    row.createdAt = r.time("createdAt");

    std::vector<LedgerLinesCompanion> lines;
    for (const Json& element : r.objects("lines")) lines.push_back(line(id, Record(element)));

    // The reversal the server posted replaces the ones this device posted offline (those have
    // no number yet).
    if (const auto reversed = row.reversalOfId.value()) {
      for (const SqlRow& placeholder : sql_.select(
               "SELECT id FROM ledger_transactions WHERE business_id = ? AND reversal_of_id = ? "
               "AND id <> ? AND (number IS NULL OR number = '')",
               {businessId_, *reversed, id})) {
        removeTransaction(sql_, placeholder.text("id"));
      }
    }

    writes_.upsert(sql_, LedgerTransactions(), row);
    deleteTransactionChildren(sql_, id);
    for (const auto& lineRow : lines) writes_.insert(sql_, LedgerLines(), lineRow);
    if (const Json* invoice = r.object("invoice")) writeInvoice(id, Record(*invoice));
    if (const Json* payment = r.object("payment")) {
      writePayment(id, r.text("type") == "Offset", Record(*payment));
    }
  }

  LedgerLinesCompanion line(const std::string& transactionId, const Record& r) const {
    LedgerLinesCompanion row;
    const std::int64_t number = r.integer("lineNumber");
    row.id = transactionId + ":" + std::to_string(number);
    row.transactionId = transactionId;
    row.businessId = businessId_;
    row.lineNumber = number;
    row.accountId = r.text("accountId");
    row.debitMinor = r.money("debit");
    row.creditMinor = r.money("credit");
    row.currencyCode = r.text("currencyCode");
    row.exchangeRate = r.rate("exchangeRate");
    row.foreignDebitMinor = r.money("foreignDebit");
    row.foreignCreditMinor = r.money("foreignCredit");
    row.description = r.optionalText("description");
    row.customerId = r.optionalText("customerId");
    row.supplierId = r.optionalText("supplierId");
    return row;
  }

  static std::string taxRateText(const Record& r) {
    const Json* value = r.find("taxRate");
    if (!value) return "0";
    try {
      DecimalFormat::fromApi(*value);  // must be a decimal; kept as received
    } catch (const std::exception& e) {
      throw FieldError(std::string("\"taxRate\": ") + e.what());
    }
    return value->is_string() ? value->get<std::string>() : value->dump();
  }

  void writeInvoice(const std::string& transactionId, const Record& r) {
    LedgerInvoicesCompanion invoice;
    invoice.transactionId = transactionId;
    invoice.businessId = businessId_;
    invoice.subtotalMinor = r.money("subtotal");
    invoice.discountMinor = r.money("discount");
    invoice.taxRate = taxRateText(r);
    invoice.taxMinor = r.money("taxAmount");
    invoice.walkInName = r.optionalText("walkInName");
    writes_.insert(sql_, LedgerInvoices(), invoice);
    for (const Json& element : r.objects("lines")) {
      const Record l(element);
      LedgerInvoiceLinesCompanion row;
      const std::int64_t number = l.integer("lineNumber");
      row.id = transactionId + ":item:" + std::to_string(number);
      row.transactionId = transactionId;
      row.businessId = businessId_;
      row.lineNumber = number;
      row.itemId = l.optionalText("itemId");
      row.description = l.text("description");
      row.quantityMinor = l.money("quantity");
      row.unit = l.optionalText("unit");
      row.unitPriceMinor = l.money("unitPrice");
      row.discountMinor = l.money("discount");
      row.amountMinor = l.money("amount");
      row.categoryId = l.text("categoryId");
      row.supplierId = l.optionalText("supplierId");
      row.costMinor = l.money("cost");
      row.passenger = l.optionalText("passenger");
      row.ticketNumber = l.optionalText("ticketNumber");
      row.travelDate = l.optionalText("travelDate");
      writes_.insert(sql_, LedgerInvoiceLines(), row);
    }
  }

  // An offset settles the charges of its supplier record first, then those of its customer
  // (the order its allocations come in): a charge named twice is a sale owed by the customer
  // with a share owed to that supplier, settled on both sides, and its two rows take the ids
  // that tell the sides apart. Any other charge named twice is refused.
  void writePayment(const std::string& transactionId, bool offset, const Record& r) {
    LedgerPaymentsCompanion payment;
    const std::string paymentId = r.text("id");
    payment.id = paymentId;
    payment.businessId = businessId_;
    payment.transactionId = transactionId;
    payment.partyId = r.text("partyId");
    payment.amountMinor = r.money("amount");
    writes_.insert(sql_, LedgerPayments(), payment);
    const Json& elements = r.objects("allocations");
    std::unordered_map<std::string, int> named;
    for (const Json& element : elements) ++named[Record(element).text("targetTransactionId")];
    std::unordered_set<std::string> seen;
    for (const Json& element : elements) {
      const Record a(element);
      LedgerAllocationsCompanion row;
      const std::string target = a.text("targetTransactionId");
      const bool first = seen.insert(target).second;
      if (named[target] == 1) {
        row.id = paymentId + ":" + target;
      } else if (offset && named[target] == 2) {
        row.id = offsetAllocationId(
            paymentId, first ? LocalPartyKind::supplier : LocalPartyKind::customer, target);
      } else {
        throw FieldError("\"allocations\" name the charge " + target + " more than once");
      }
      row.paymentId = paymentId;
      row.targetTransactionId = target;
      row.amountMinor = a.money("amount");
      writes_.insert(sql_, LedgerAllocations(), row);
    }
  }

  Sql& sql_;
  ReplicaStatements& writes_;
  std::string businessId_;
  DateTime now_;
};

// Runs `apply`, turning any failure into ReplicaApplyError for this change.
template <typename F>
void asChange(const std::string& entityType, const std::string& entityId, F&& apply) {
  try {
    apply();
  } catch (const ReplicaApplyError&) {
    throw;
  } catch (const std::exception& e) {
    throw ReplicaApplyError(entityType, entityId, e.what());
  }
}

bool foreignKeysUnresolved(Sql& sql) {
  int current = 0;
  int highwater = 0;
  sqlite3_db_status(sql.handle(), SQLITE_DBSTATUS_DEFERRED_FKS, &current, &highwater, 0);
  return current != 0;
}

PageResult applyPageWith(Sql& sql, const Clock& clock, const std::string& businessId,
                         const Json& changes) {
  if (!changes.is_array()) {
    throw ReplicaApplyError("page", businessId, "the changes are not a list");
  }
  return sql.transaction([&](Sql& s) {
    s.deferForeignKeys();
    const auto pendingList = ReplicaWriter::pendingEntityIds(s, businessId);
    const std::unordered_set<std::string> pending(pendingList.begin(), pendingList.end());
    const ForeignCandidates candidates(s, businessId, changes);
    Applier applier(s, businessId, syncTimestamp(clock));
    PageResult result;
    result.received = changes.size();
    std::size_t index = 0;
    for (const Json& change : changes) {
      const std::string position = std::to_string(index++);
      std::string entityId;
      std::string entityType;
      asChange("change", position, [&] {
        if (!change.is_object()) throw FieldError("not an object");
        entityId = Record(change).text("entityId");
      });
      if (pending.count(entityId)) {
        ++result.skipped;
        continue;
      }
      asChange("change", entityId, [&] {
        entityType = Record(change).text("entityType");
        auto data = change.find("data");
        if (data == change.end()) throw FieldError("\"data\" is missing");
        if (!data->is_null() && !data->is_object()) throw FieldError("\"data\" is not an object");
      });
      const Json& data = change.at("data");
      asChange(entityType, entityId, [&] {
        if (auto owner = foreignOwner(s, businessId, entityType, entityId, data, &candidates)) {
          result.foreign.push_back({entityType, entityId, *owner});
          return;
        }
        applier.apply(entityType, entityId, data);
        ++result.applied;
      });
    }
    return result;
  });
}

bool applyOneWith(Sql& sql, const Clock& clock, const std::string& businessId,
                  const std::string& entityType, const std::string& entityId, const Json& record) {
  const bool nested = sql.inTransaction();
  return sql.transaction([&](Sql& s) {
    s.deferForeignKeys();
    const bool unresolvedBefore = nested && foreignKeysUnresolved(s);
    bool applied = false;
    asChange(entityType, entityId, [&] {
      if (!record.is_null() && !record.is_object()) throw FieldError("the record is no object");
      if (foreignOwner(s, businessId, entityType, entityId, record)) return;
      Applier(s, businessId, syncTimestamp(clock)).apply(entityType, entityId, record);
      applied = true;
    });
    // Inside the caller's transaction the commit that checks the deferred keys is the caller's;
    // a record that leaves a key pointing nowhere must fail here, in its own savepoint.
    if (nested && !unresolvedBefore && foreignKeysUnresolved(s)) {
      throw ReplicaApplyError(entityType, entityId, "a foreign key points to no row");
    }
    return applied;
  });
}

}  // namespace

ReplicaApplyError::ReplicaApplyError(std::string entityType, std::string entityId,
                                     const std::string& reason)
    : std::runtime_error("Cannot apply " + entityType + " " + entityId + ": " + reason),
      entityType_(std::move(entityType)),
      entityId_(std::move(entityId)) {}

ReplicaWriter::ReplicaWriter(AppDatabase& db, const Clock& clock) : db_(&db), clock_(&clock) {}

AppDatabase& ReplicaWriter::database() const {
  if (!db_) throw DatabaseClosedError();
  return *db_;
}

std::vector<std::string> ReplicaWriter::pendingEntityIds(Sql& sql, const std::string& businessId) {
  SqlArgs args{businessId};
  for (SyncStatus status : kUnsentLocalChangeStatuses) {
    args.emplace_back(std::string(enumValueName(status)));
  }
  std::vector<std::string> ids;
  for (const SqlRow& row :
       sql.select("SELECT DISTINCT entity_id FROM sync_queue WHERE business_id = ? AND status IN "
                  "(?, ?, ?, ?, ?)",
                  args)) {
    ids.push_back(row.text("entity_id"));
  }
  return ids;
}

PageResult ReplicaWriter::applyPage(Sql& sql, const std::string& businessId,
                                    const nlohmann::ordered_json& changes) const {
  return applyPageWith(sql, *clock_, businessId, changes);
}

bool ReplicaWriter::applyOne(Sql& sql, const std::string& businessId, const std::string& entityType,
                             const std::string& entityId,
                             const nlohmann::ordered_json& record) const {
  return applyOneWith(sql, *clock_, businessId, entityType, entityId, record);
}

void ReplicaWriter::removeLocalTransaction(Sql& sql, const std::string& transactionId) {
  sql.transaction([&](Sql& s) { removeTransaction(s, transactionId); });
}

QCoro::Task<PageResult> ReplicaWriter::applyPage(std::string businessId,
                                                 nlohmann::ordered_json changes) const {
  return database().run(
      [clock = clock_, businessId = std::move(businessId), changes = std::move(changes)](Sql& sql) {
        return applyPageWith(sql, *clock, businessId, changes);
      });
}

QCoro::Task<bool> ReplicaWriter::applyOne(std::string businessId, std::string entityType,
                                          std::string entityId,
                                          nlohmann::ordered_json record) const {
  return database().run([clock = clock_, businessId = std::move(businessId),
                         entityType = std::move(entityType), entityId = std::move(entityId),
                         record = std::move(record)](Sql& sql) {
    return applyOneWith(sql, *clock, businessId, entityType, entityId, record);
  });
}

QCoro::Task<void> ReplicaWriter::removeLocalTransaction(std::string transactionId) const {
  return database().run([transactionId = std::move(transactionId)](Sql& sql) {
    removeLocalTransaction(sql, transactionId);
  });
}

}  // namespace quenvar
