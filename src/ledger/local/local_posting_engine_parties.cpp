// Customers and suppliers of the books the device keeps: creating them (with an opening balance
// posted as a journal entry in mode "local"), changing, archiving, restoring and linking them,
// and the two lookups the postings and the reader rest on: a party's balance and its open items.
//
// Every lookup by id names the business: a party of another business is "Record not found.".
#include "core/validators.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/local/chart_of_accounts.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"
#include "ledger/local/open_charge.h"

#include <cstdlib>

namespace quenvar {

namespace {

constexpr std::string_view kCodeTaken =
    "SELECT id FROM ledger_parties WHERE business_id = ? AND kind = ? AND code = ? AND id <> ? "
    "LIMIT 1";

constexpr std::string_view kInsertParty =
    "INSERT INTO ledger_parties (id, business_id, kind, code, name, phone, email, address, notes, "
    "credit_limit_minor, currency_code, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr std::string_view kUpdateParty =
    "UPDATE ledger_parties SET code = ?, name = ?, phone = ?, email = ?, address = ?, notes = ?, "
    "credit_limit_minor = ?, currency_code = ?, version = version + 1, updated_at = ? "
    "WHERE id = ? AND business_id = ?";

constexpr std::string_view kSetArchived =
    "UPDATE ledger_parties SET is_archived = ?, version = version + 1, updated_at = ? "
    "WHERE id = ? AND business_id = ?";

constexpr std::string_view kSetLink =
    "UPDATE ledger_parties SET linked_party_id = ? WHERE id = ? AND business_id = ?";

constexpr std::string_view kLinkedFrom =
    "SELECT id FROM ledger_parties WHERE business_id = ? AND linked_party_id = ? AND id <> ? "
    "LIMIT 1";

// Whether a party has lines; and its debits less its credits in its own currency (the first
// argument) and over all its lines in base currency.
#define QUENVAR_PARTY_LINES(column) \
  "SELECT 1 FROM ledger_lines WHERE business_id = ? AND " column " = ? LIMIT 1"
// From the stored balances per party and line currency (database/derived_tables.h).
#define QUENVAR_PARTY_BALANCE(side)                                                            \
  "SELECT COALESCE(SUM(CASE WHEN currency_code = ? THEN foreign_debit_minor - "                \
  "foreign_credit_minor ELSE 0 END), 0) AS own, COALESCE(SUM(debit_minor - credit_minor), 0) " \
  "AS base FROM ledger_party_balances WHERE business_id = ? AND side = '" side "' AND party_id = ?"

constexpr std::string_view kCustomerLines = QUENVAR_PARTY_LINES("customer_id");
constexpr std::string_view kSupplierLines = QUENVAR_PARTY_LINES("supplier_id");
constexpr std::string_view kCustomerBalance = QUENVAR_PARTY_BALANCE("customer");
constexpr std::string_view kSupplierBalance = QUENVAR_PARTY_BALANCE("supplier");
#undef QUENVAR_PARTY_BALANCE
#undef QUENVAR_PARTY_LINES

// The charges of a party (?1) of a business (?2) with what posted payments of that party
// allocated to them, oldest first. A sale can be a charge of two parties at once (the customer
// owes the whole, a supplier is owed its share), so only the allocations of payments made with
// this party count: a payment record of the party (a customer's receipt, a supplier's payment),
// or an offset that names the party on its own side. An offset between a customer and its linked
// supplier record may settle one such sale on both sides under its one payment record: an
// allocation whose id names the other side (offsetAllocationId) is that side's and does not
// count here. Payments of another business never count.
//
// It starts from the party's own lines (the index on the party column), never from every posted
// transaction of the business: the CROSS JOIN fixes that order whatever SQLite guesses of the
// book's sizes (left to itself, it started from the business's transactions and looked each up
// among the party's lines). Only the lines on the charged side are looked up with their
// transaction: a line with nothing on that side adds nothing to a charge.
//
// The same for one charge (?3): from the transaction to its own lines (the "+" keeps SQLite from
// reading them among all the party's lines), whatever else the party has.
// clang-format off
#define QUENVAR_CHARGES(column, side, otherSide)                                         \
  "SELECT t.id, t.number, t.date, t.exchange_rate, SUM(l." side ") AS charged, "         \
  "(SELECT COALESCE(SUM(a.amount_minor), 0) FROM ledger_allocations a "                  \
  " JOIN ledger_payments p ON p.id = a.payment_id "                                      \
  " JOIN ledger_transactions pt ON pt.id = p.transaction_id "                            \
  " WHERE a.target_transaction_id = t.id AND pt.status = 'Posted' "                      \
  " AND p.business_id = ?2 AND pt.business_id = ?2 "                                     \
  " AND (p.party_id = ?1 OR pt." column " = ?1) "                                        \
  " AND a.id <> p.id || ':" otherSide ":' || t.id) AS paid "
#define QUENVAR_OPEN_ITEMS(column, side, otherSide, types)                               \
  QUENVAR_CHARGES(column, side, otherSide)                                               \
  "FROM ledger_lines l CROSS JOIN ledger_transactions t ON t.id = l.transaction_id "     \
  "WHERE l.business_id = ?2 AND l." column " = ?1 AND l." side " > 0 "                   \
  "AND t.business_id = ?2 "                                                              \
  "AND t.status = 'Posted' AND t.type IN " types " "                                     \
  "GROUP BY t.id ORDER BY t.date, t.created_at, t.rowid"
#define QUENVAR_OPEN_ITEM(column, side, otherSide, types)                                \
  QUENVAR_CHARGES(column, side, otherSide)                                               \
  "FROM ledger_transactions t CROSS JOIN ledger_lines l ON l.transaction_id = t.id "     \
  "WHERE t.id = ?3 AND t.business_id = ?2 AND t.status = 'Posted' "                      \
  "AND t.type IN " types " AND +l.business_id = ?2 AND +l." column " = ?1 "              \
  "AND l." side " > 0 GROUP BY t.id"
// clang-format on

constexpr std::string_view kCustomerItems = QUENVAR_OPEN_ITEMS(
    "customer_id", "foreign_debit_minor", "supplier", "('Sale', 'OpeningBalance')");
constexpr std::string_view kSupplierItems = QUENVAR_OPEN_ITEMS(
    "supplier_id", "foreign_credit_minor", "customer", "('Purchase', 'OpeningBalance', 'Sale')");
constexpr std::string_view kCustomerItem = QUENVAR_OPEN_ITEM(
    "customer_id", "foreign_debit_minor", "supplier", "('Sale', 'OpeningBalance')");
constexpr std::string_view kSupplierItem = QUENVAR_OPEN_ITEM(
    "supplier_id", "foreign_credit_minor", "customer", "('Purchase', 'OpeningBalance', 'Sale')");
#undef QUENVAR_OPEN_ITEM
#undef QUENVAR_OPEN_ITEMS
#undef QUENVAR_CHARGES

LocalLedgerException notFound() {
  return LocalLedgerException("party_not_found", "Record not found.");
}

// The phone of a party of the stored kind: a customer needs a mobile number.
std::optional<std::string> phoneOf(std::string_view kind, const std::optional<std::string>& phone) {
  if (kind == storedKind(LocalPartyKind::customer)) {
    std::optional<std::string> mobile;
    if (phone) mobile = Validators::normalizeMobile(*phone);
    if (!mobile) throw LocalLedgerException::validation("Enter a valid mobile number.", "phone");
    return mobile;
  }
  if (!phone) return std::nullopt;
  return Validators::normalizeOptionalPhone(std::string_view(*phone));
}

std::optional<std::int64_t> limitOf(const std::optional<Decimal>& limit) {
  if (!limit) return std::nullopt;
  if (limit->sign() < 0 || *limit > Minor::maxAmount()) {
    throw LocalLedgerException::validation("The amount must be within the supported range.",
                                           "creditLimit");
  }
  return Minor::fromDecimal(*limit);
}

// The charges among the rows of an open-item statement that are not settled in full.
std::vector<LocalOpenItem> openAmong(Sql& sql, std::string_view statement, const SqlArgs& args) {
  std::vector<LocalOpenItem> items;
  sql.forEach(statement, args, [&items](const SqlRow& row) {
    const std::int64_t charged = row.integer("charged");
    const std::int64_t paid = row.integer("paid");
    if (charged <= 0 || charged - paid <= 0) return;
    items.push_back({row.text("id"), row.optionalText("number"), row.text("date"), charged, paid,
                     Decimal::parse(row.text("exchange_rate"))});
  });
  return items;
}

std::string upperTail(const std::string& id) {
  std::string tail = id.size() > 8 ? id.substr(id.size() - 8) : id;
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tail;
}

}  // namespace

LedgerParty LocalPostingEngine::partyById(Sql& sql, const std::string& businessId,
                                          const std::string& id) const {
  auto row = tables_.ledgerParties().selectOptional(
      sql, Where{"business_id = ? AND id = ?", {businessId, id}});
  if (!row) throw notFound();
  return std::move(*row);
}

std::string LocalPostingEngine::createParty(Sql& sql, const std::string& businessId,
                                            LocalPartyKind kind, const std::string& id,
                                            const PartyInput& input) {
  const std::string name = required(input.name, "Enter the name.");
  const std::optional<std::string> phone = phoneOf(storedKind(kind), input.phone);
  const std::string currencyCode = currency(input.currencyCode);

  if (createdBefore(sql, tables_.ledgerParties(), businessId, id)) return id;
  const LedgerBusiness row = business(sql, businessId);
  const std::optional<std::int64_t> limit = limitOf(input.creditLimit);
  const std::int64_t opening = openingMinor(input.openingBalance);

  return sql.transaction([&]() -> std::string {
    std::string code = trimText(input.code.value_or(""));
    const bool typed = !code.empty();
    if (!typed) {
      code = row.mode == "local" ? nextNumber(sql, businessId, codePrefix(kind))
                                 : "LOCAL-" + upperTail(id);
    }
    // An automatic number that a code typed by hand took already is passed over: refusing it
    // would roll the counter back with the refusal and refuse every later party the same way.
    while (sql.selectOptional(kCodeTaken, {businessId, storedKind(kind), code, id})) {
      if (typed || row.mode != "local") {
        throw LocalLedgerException("code_taken", "Another record already uses this code.", "code");
      }
      code = nextNumber(sql, businessId, codePrefix(kind));
    }
    const std::string stamp = now().toSqlText();
    sql.execute(kInsertParty,
                {id, businessId, storedKind(kind), code, name, phone, clean(input.email),
                 clean(input.address), clean(input.notes), limit, currencyCode, stamp, stamp});

    if (opening != 0 && row.mode == "local") {
      // openingMinor keeps the size within Minor::maxAmountMinor.
      const std::int64_t size = std::llabs(opening);
      JournalDraft d = openingDraft(sql, row, currencyCode, name, size, std::nullopt);
      const bool customer = kind == LocalPartyKind::customer;
      LineOptions named;
      if (customer) {
        d.customerId = id;
        named.customerId = id;
      } else {
        d.supplierId = id;
        named.supplierId = id;
      }
      const LedgerAccount own = systemAccount(
          sql, businessId, customer ? account_code::receivable : account_code::payable);
      const LedgerAccount equity =
          systemAccount(sql, businessId, account_code::openingBalanceEquity);
      if ((customer && opening > 0) || (!customer && opening < 0)) {
        d.add(own.id, size, 0, named);
        d.add(equity.id, 0, size);
      } else {
        d.add(equity.id, size, 0);
        d.add(own.id, 0, size, named);
      }
      persist(sql, row, std::move(d), std::nullopt);
    }
    return id;
  });
}

void LocalPostingEngine::updateParty(Sql& sql, const std::string& businessId, const std::string& id,
                                     const PartyInput& input) {
  const LedgerParty stored = partyById(sql, businessId, id);
  const std::string name = required(input.name, "Enter the name.");
  const std::optional<std::string> phone = phoneOf(stored.kind, input.phone);
  const std::string currencyCode = currency(input.currencyCode);
  const std::optional<std::int64_t> limit = limitOf(input.creditLimit);
  if (currencyCode != stored.currencyCode) {
    const bool customer = stored.kind == storedKind(LocalPartyKind::customer);
    if (sql.selectOptional(customer ? kCustomerLines : kSupplierLines, {businessId, id})) {
      throw LocalLedgerException("currency_locked",
                                 "The currency cannot change after transactions were recorded.",
                                 "currencyCode");
    }
  }
  std::string code = trimText(input.code.value_or(""));
  if (code.empty()) code = stored.code;
  if (code != stored.code && sql.selectOptional(kCodeTaken, {businessId, stored.kind, code, id})) {
    throw LocalLedgerException("code_taken", "Another record already uses this code.", "code");
  }
  sql.execute(kUpdateParty,
              {code, name, phone, clean(input.email), clean(input.address), clean(input.notes),
               limit, currencyCode, now().toSqlText(), id, businessId});
}

void LocalPostingEngine::archiveParty(Sql& sql, const std::string& businessId,
                                      const std::string& id) {
  const LedgerParty stored = partyById(sql, businessId, id);
  const LocalPartyKind kind = stored.kind == storedKind(LocalPartyKind::customer)
                                  ? LocalPartyKind::customer
                                  : LocalPartyKind::supplier;
  if (partyBalance(sql, businessId, kind, id, stored.currencyCode).balanceMinor != 0) {
    throw LocalLedgerException("balance_not_zero",
                               "Settle the outstanding balance before archiving.");
  }
  sql.execute(kSetArchived, {true, now().toSqlText(), id, businessId});
}

void LocalPostingEngine::restoreParty(Sql& sql, const std::string& businessId,
                                      const std::string& id) {
  const LedgerParty stored = partyById(sql, businessId, id);
  if (!stored.isArchived) return;
  sql.transaction([&] {
    business(sql, businessId);
    sql.execute(kSetArchived, {false, now().toSqlText(), id, businessId});
  });
}

void LocalPostingEngine::linkParties(Sql& sql, const std::string& businessId,
                                     const std::string& customerId,
                                     const std::optional<std::string>& supplierId) {
  sql.transaction([&] {
    const LedgerParty customer = party(sql, businessId, LocalPartyKind::customer, customerId);
    if (!supplierId) {
      sql.execute(kSetLink, {std::nullopt, customer.id, businessId});
      return;
    }
    if (customer.linkedPartyId == supplierId) return;
    if (customer.linkedPartyId) {
      throw LocalLedgerException(
          "already_linked",
          "This customer is already linked to another supplier. Remove that link first.");
    }
    const LedgerParty supplier = party(sql, businessId, LocalPartyKind::supplier, supplierId);
    if (sql.selectOptional(kLinkedFrom, {businessId, supplier.id, customer.id})) {
      throw LocalLedgerException("supplier_already_linked",
                                 "This supplier is already linked to another customer.");
    }
    sql.execute(kSetLink, {supplier.id, customer.id, businessId});
  });
}

LocalBalance LocalPostingEngine::partyBalance(Sql& sql, const std::string& businessId,
                                              LocalPartyKind kind,
                                              const std::string& partyId) const {
  return partyBalance(sql, businessId, kind, partyId,
                      partyById(sql, businessId, partyId).currencyCode);
}

LocalBalance LocalPostingEngine::partyBalance(Sql& sql, const std::string& businessId,
                                              LocalPartyKind kind, const std::string& partyId,
                                              const std::string& currencyCode) const {
  const bool customer = kind == LocalPartyKind::customer;
  auto sums = sql.selectSingle(customer ? kCustomerBalance : kSupplierBalance,
                               {currencyCode, businessId, partyId});
  LocalBalance balance{sums.integer("own"), sums.integer("base")};
  if (!customer) balance = {-balance.balanceMinor, -balance.baseBalanceMinor};
  return balance;
}

std::vector<LocalOpenItem> LocalPostingEngine::openItems(Sql& sql, const std::string& businessId,
                                                         LocalPartyKind kind,
                                                         const std::string& partyId) const {
  partyById(sql, businessId, partyId);
  return openAmong(sql, kind == LocalPartyKind::customer ? kCustomerItems : kSupplierItems,
                   {partyId, businessId});
}

std::optional<LocalOpenItem> openCharge(Sql& sql, const std::string& businessId,
                                        LocalPartyKind kind, const std::string& partyId,
                                        const std::string& transactionId) {
  std::vector<LocalOpenItem> items =
      openAmong(sql, kind == LocalPartyKind::customer ? kCustomerItem : kSupplierItem,
                {partyId, businessId, transactionId});
  if (items.empty()) return std::nullopt;
  return std::move(items.front());
}

}  // namespace quenvar
