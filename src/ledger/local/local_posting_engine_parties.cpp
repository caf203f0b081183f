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

// A code is unique within one business and kind, so a customer and a supplier may share one. The
// last condition leaves out the party itself, so its own row does not count as a clash.
constexpr std::string_view kCodeTaken =
    "SELECT id FROM ledger_parties WHERE business_id = ? AND kind = ? AND code = ? AND id <> ? "
    "LIMIT 1";

// The archive flag, the version and the link are not listed, so a new row takes the table's
// defaults for them.
constexpr std::string_view kInsertParty =
    "INSERT INTO ledger_parties (id, business_id, kind, code, name, phone, email, address, notes, "
    "credit_limit_minor, currency_code, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The kind is not among the columns set: a customer stays a customer. The archive flag and the
// link are left as they are too.
constexpr std::string_view kUpdateParty =
    "UPDATE ledger_parties SET code = ?, name = ?, phone = ?, email = ?, address = ?, notes = ?, "
    "credit_limit_minor = ?, currency_code = ?, version = version + 1, updated_at = ? "
    "WHERE id = ? AND business_id = ?";

constexpr std::string_view kSetArchived =
    "UPDATE ledger_parties SET is_archived = ?, version = version + 1, updated_at = ? "
    "WHERE id = ? AND business_id = ?";

// The link is kept on the customer's row alone, and a null supplier id clears it.
constexpr std::string_view kSetLink =
    "UPDATE ledger_parties SET linked_party_id = ? WHERE id = ? AND business_id = ?";

// Searches the link from the supplier's end: finds a party other than the given one that already
// points to this supplier.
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
// For a party kept in EUR with a debit of 500 and a credit of 200 in EUR plus a debit in USD, own
// is 300 while base covers all three. COALESCE turns the null sum of a party without rows into 0.
constexpr std::string_view kCustomerBalance = QUENVAR_PARTY_BALANCE("customer");
constexpr std::string_view kSupplierBalance = QUENVAR_PARTY_BALANCE("supplier");
#undef QUENVAR_PARTY_BALANCE
#undef QUENVAR_PARTY_LINES

// The open charges of a party (?3) on a side (?2) of a business (?1), oldest first, and one of
// them (?4), from the stored open charges (database/derived_tables.h): what each charged and
// what posted payments of that party allocated to it, for each charge not settled in full. A
// party's settled charges and other lines are not read.
// The payment form's list reads only what it shows, each charge's open amount as one integer.
#define QUENVAR_OPEN_CHARGES(columns) \
  "SELECT transaction_id AS id, number, date, " columns " FROM ledger_open_charges WHERE " \
  "business_id = ?1 AND side = ?2 AND party_id = ?3"
#define QUENVAR_CHARGED_AND_PAID "exchange_rate, charged_minor AS charged, paid_minor AS paid"
// Charges of the same day follow their creation time and then seq, so the order does not vary
// between reads.
#define QUENVAR_OLDEST_FIRST " ORDER BY date, created_at, seq"
// These statements use numbered parameters, so the arguments must be given as business, side,
// party and, for kOpenItem alone, transaction.
constexpr std::string_view kOpenItems =
    QUENVAR_OPEN_CHARGES(QUENVAR_CHARGED_AND_PAID) QUENVAR_OLDEST_FIRST;
constexpr std::string_view kOpenItem =
    QUENVAR_OPEN_CHARGES(QUENVAR_CHARGED_AND_PAID) " AND transaction_id = ?4";
constexpr std::string_view kOpenItemRecords =
    QUENVAR_OPEN_CHARGES("charged_minor - paid_minor AS open_minor") QUENVAR_OLDEST_FIRST;
#undef QUENVAR_OLDEST_FIRST
#undef QUENVAR_CHARGED_AND_PAID
#undef QUENVAR_OPEN_CHARGES

// The side of a party's open charges.
const char* sideOf(LocalPartyKind kind) {
  // These words must match the side values stored in ledger_open_charges, as they are bound
  // straight into the query.
  return kind == LocalPartyKind::customer ? "customer" : "supplier";
}

LocalLedgerException notFound() {
  return LocalLedgerException("party_not_found", "Record not found.");
}

// The phone of a party of the stored kind: a customer needs a mobile number.
std::optional<std::string> phoneOf(std::string_view kind, const std::optional<std::string>& phone) {
  // For a customer, a missing number and one that cannot be normalized get the same refusal. A
  // supplier may have no phone at all, which is stored as null.
  if (kind == storedKind(LocalPartyKind::customer)) {
    std::optional<std::string> mobile;
    if (phone) mobile = Validators::normalizeMobile(*phone);
    if (!mobile) throw LocalLedgerException::validation("Enter a valid mobile number.", "phone");
    return mobile;
  }
  if (!phone) return std::nullopt;
  return Validators::normalizeOptionalPhone(std::string_view(*phone));
}

// No limit stays null and is distinct from a limit of zero, which is accepted.
std::optional<std::int64_t> limitOf(const std::optional<Decimal>& limit) {
  if (!limit) return std::nullopt;
  // The range is tested on the decimal, before the conversion to minor units, so an oversized
  // limit is refused with its field name instead of reaching fromDecimal.
  if (limit->sign() < 0 || *limit > Minor::maxAmount()) {
    throw LocalLedgerException::validation("The amount must be within the supported range.",
                                           "creditLimit");
  }
  return Minor::fromDecimal(*limit);
}

// The charges of an open-item statement, each row read in place (a busy party has thousands);
// a rate is parsed once while the rows repeat it.
std::vector<LocalOpenItem> openAmong(Sql& sql, std::string_view statement, const SqlArgs& args) {
  std::vector<LocalOpenItem> items;
  std::string rateText;
  Decimal rate;
  sql.forEachInPlace(statement, args, [&](const SqlCursor& row) {
    // The test for an empty list makes the first row parse its rate whatever its text is; later
    // rows parse again only when the text changes.
    if (const std::string_view text = row.text("exchange_rate"); text != rateText || items.empty()) {
      rateText = text;
      rate = Decimal::parse(rateText);
    }
    const std::optional<std::string_view> number = row.optionalText("number");
    // The texts are copied into strings because the items outlive the row being read. A charge
    // without a number keeps it absent rather than empty.
    items.push_back({std::string(row.text("id")),
                     number ? std::optional<std::string>(*number) : std::nullopt,
                     std::string(row.text("date")), row.integer("charged"), row.integer("paid"),
                     rate});
  });
  return items;
}

// Takes the last eight characters, or the whole id if it is shorter, and raises ASCII letters
// only: "3f9a-77c0de12" gives "77C0DE12".
std::string upperTail(const std::string& id) {
  std::string tail = id.size() > 8 ? id.substr(id.size() - 8) : id;
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tail;
}

}  // namespace

// Finds parties of either kind, archived ones included, so a caller that needs a certain kind or
// an active party must check that itself.
LedgerParty LocalPostingEngine::partyById(Sql& sql, const std::string& businessId,
                                          const std::string& id) const {
  auto row = tables_.ledgerParties().selectOptional(
      sql, Where{"business_id = ? AND id = ?", {businessId, id}});
  if (!row) throw notFound();
  return std::move(*row);
}

// The caller supplies the id, and that makes a repeated request harmless: if the party was created
// before, the id is returned with no second row or opening entry. Otherwise the code, the row and
// the opening entry are made in one transaction.
std::string LocalPostingEngine::createParty(Sql& sql, const std::string& businessId,
                                            LocalPartyKind kind, const std::string& id,
                                            const PartyInput& input) {
  const std::string name = required(input.name, "Enter the name.");
  const std::optional<std::string> phone = phoneOf(storedKind(kind), input.phone);
  const std::string currencyCode = currency(input.currencyCode);

  // The checks of name, phone and currency above run for a repeat as well; those of the credit
  // limit and opening balance run only for a new party.
  if (createdBefore(sql, tables_.ledgerParties(), businessId, id)) return id;
  const LedgerBusiness row = business(sql, businessId);
  const std::optional<std::int64_t> limit = limitOf(input.creditLimit);
  const std::int64_t opening = openingMinor(input.openingBalance);

  // If posting the opening entry fails, the party's row and any number drawn for its code are
  // undone with it.
  return sql.transaction([&]() -> std::string {
    std::string code = trimText(input.code.value_or(""));
    const bool typed = !code.empty();
    // A code of blanks counts as none. In mode "local" the next number is drawn from the counter
    // of the kind; in other modes the code is built from the id, such as "LOCAL-77C0DE12".
    if (!typed) {
      code = row.mode == "local" ? nextNumber(sql, businessId, codePrefix(kind))
                                 : "LOCAL-" + upperTail(id);
    }
    // An automatic number that a code typed by hand took already is passed over: refusing it
    // would roll the counter back with the refusal and refuse every later party the same way.
    while (sql.selectOptional(kCodeTaken, {businessId, storedKind(kind), code, id})) {
      // Only a counter can offer another candidate. A code built from the id would come out the
      // same each time and the loop would not end, so it is refused just like a typed one.
      if (typed || row.mode != "local") {
        throw LocalLedgerException("code_taken", "Another record already uses this code.", "code");
      }
      code = nextNumber(sql, businessId, codePrefix(kind));
    }
    const std::string stamp = now().toSqlText();
    sql.execute(kInsertParty,
                {id, businessId, storedKind(kind), code, name, phone, clean(input.email),
                 clean(input.address), clean(input.notes), limit, currencyCode, stamp, stamp});

    // In other modes an opening balance is converted but not posted here. A zero balance needs no
    // entry.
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
      // Just the line on this account carries the party's id. Were the equity line to carry it as
      // well, the two would cancel out in the party's balance.
      const LedgerAccount own = systemAccount(
          sql, businessId, customer ? account_code::receivable : account_code::payable);
      const LedgerAccount equity =
          systemAccount(sql, businessId, account_code::openingBalanceEquity);
      // A positive opening balance means the customer owes the business, or the business owes the
      // supplier. A customer at 500 debits receivable 500 and credits equity; a supplier at 500
      // debits equity and credits payable 500; a supplier at -500 debits payable 500 and credits
      // equity. partyBalance uses the same signs, so the opening figure reads back unchanged.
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

// The phone rule follows the stored kind, since the input cannot change it. The input replaces the
// stored fields rather than being merged with them: an absent credit limit removes the old one.
// The code is the exception.
void LocalPostingEngine::updateParty(Sql& sql, const std::string& businessId, const std::string& id,
                                     const PartyInput& input) {
  const LedgerParty stored = partyById(sql, businessId, id);
  const std::string name = required(input.name, "Enter the name.");
  const std::optional<std::string> phone = phoneOf(stored.kind, input.phone);
  const std::string currencyCode = currency(input.currencyCode);
  const std::optional<std::int64_t> limit = limitOf(input.creditLimit);
  // The party's balance counts only lines in its own currency. Changing the currency once lines
  // exist would drop the old ones from that figure, so one line is enough to lock it.
  if (currencyCode != stored.currencyCode) {
    const bool customer = stored.kind == storedKind(LocalPartyKind::customer);
    if (sql.selectOptional(customer ? kCustomerLines : kSupplierLines, {businessId, id})) {
      throw LocalLedgerException("currency_locked",
                                 "The currency cannot change after transactions were recorded.",
                                 "currencyCode");
    }
  }
  std::string code = trimText(input.code.value_or(""));
  // A blank code keeps the stored one, and an unchanged code skips the search for a clash.
  if (code.empty()) code = stored.code;
  if (code != stored.code && sql.selectOptional(kCodeTaken, {businessId, stored.kind, code, id})) {
    throw LocalLedgerException("code_taken", "Another record already uses this code.", "code");
  }
  sql.execute(kUpdateParty,
              {code, name, phone, clean(input.email), clean(input.address), clean(input.notes),
               limit, currencyCode, now().toSqlText(), id, businessId});
}

// Refuses while the balance in the party's own currency is not zero, whichever side owes. The base
// currency figure is not looked at, so a remainder left there by differing rates does not block
// archiving.
void LocalPostingEngine::archiveParty(Sql& sql, const std::string& businessId,
                                      const std::string& id) {
  const LedgerParty stored = partyById(sql, businessId, id);
  const LocalPartyKind kind = stored.kind == storedKind(LocalPartyKind::customer)
                                  ? LocalPartyKind::customer
                                  : LocalPartyKind::supplier;
  // Passing the currency already read picks the overload that does not load the party a second
  // time.
  if (partyBalance(sql, businessId, kind, id, stored.currencyCode).balanceMinor != 0) {
    throw LocalLedgerException("balance_not_zero",
                               "Settle the outstanding balance before archiving.");
  }
  sql.execute(kSetArchived, {true, now().toSqlText(), id, businessId});
}

void LocalPostingEngine::restoreParty(Sql& sql, const std::string& businessId,
                                      const std::string& id) {
  const LedgerParty stored = partyById(sql, businessId, id);
  // A party that is not archived is left untouched, so a repeated restore does not raise its
  // version.
  if (!stored.isArchived) return;
  sql.transaction([&] {
    business(sql, businessId);
    sql.execute(kSetArchived, {false, now().toSqlText(), id, businessId});
  });
}

// Keeps links one to one: a customer has at most one supplier, and a supplier is linked from at
// most one customer. The transaction holds the checks and the write together, so no link can slip
// in between them.
void LocalPostingEngine::linkParties(Sql& sql, const std::string& businessId,
                                     const std::string& customerId,
                                     const std::optional<std::string>& supplierId) {
  sql.transaction([&] {
    const LedgerParty customer = party(sql, businessId, LocalPartyKind::customer, customerId);
    // Removing a link needs no supplier and also succeeds when there is none to remove.
    if (!supplierId) {
      sql.execute(kSetLink, {std::nullopt, customer.id, businessId});
      return;
    }
    // This has to come before the next check: asking again for the link that exists is accepted
    // without a write, and only a different supplier is refused.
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

// Reads the party for its currency first, so an unknown id is refused here.
LocalBalance LocalPostingEngine::partyBalance(Sql& sql, const std::string& businessId,
                                              LocalPartyKind kind,
                                              const std::string& partyId) const {
  return partyBalance(sql, businessId, kind, partyId,
                      partyById(sql, businessId, partyId).currencyCode);
}

// Does not check that the party exists: an unknown id simply yields zeros. The caller must pass
// the party's own currency, because the first figure sums only lines in it.
LocalBalance LocalPostingEngine::partyBalance(Sql& sql, const std::string& businessId,
                                              LocalPartyKind kind, const std::string& partyId,
                                              const std::string& currencyCode) const {
  const bool customer = kind == LocalPartyKind::customer;
  auto sums = sql.selectSingle(customer ? kCustomerBalance : kSupplierBalance,
                               {currencyCode, businessId, partyId});
  LocalBalance balance{sums.integer("own"), sums.integer("base")};
  // The query gives debits less credits, which is negative for a supplier who is owed money. With
  // 1200 credited and 200 debited it returns -1000, turned here into 1000 owed.
  if (!customer) balance = {-balance.balanceMinor, -balance.baseBalanceMinor};
  return balance;
}

std::vector<LocalOpenItem> LocalPostingEngine::openItems(Sql& sql, const std::string& businessId,
                                                         LocalPartyKind kind,
                                                         const std::string& partyId) const {
  // Called for its refusal alone: without it an unknown party would look like one with nothing
  // open.
  partyById(sql, businessId, partyId);
  return openAmong(sql, kOpenItems, {businessId, sideOf(kind), partyId});
}

// Gives the same charges in the same order as openItems, but with the open amount already worked
// out and without the rate.
std::vector<OpenItem> LocalPostingEngine::openItemRecords(Sql& sql, const std::string& businessId,
                                                          LocalPartyKind kind,
                                                          const std::string& partyId) const {
  partyById(sql, businessId, partyId);
  std::vector<OpenItem> items;
  sql.forEachInPlace(kOpenItemRecords, {businessId, sideOf(kind), partyId},
                     [&](const SqlCursor& row) {
                       OpenItem& item = items.emplace_back();
                       item.transactionId = row.text("id");
                       if (const auto number = row.optionalText("number")) item.number.emplace(*number);
                       const std::string date(row.text("date"));  // short: kept in place
                       // One unreadable date fails the whole list, so a charge is never silently
                       // left out of it.
                       if (!parseIsoDate(date, item.date)) {
                         throw RowReadError("unreadable stored date \"" + date + "\"");
                       }
                       // The query has already subtracted what was paid: a charge of 1000 with 250
                       // paid arrives as 750 minor units and leaves as a decimal.
                       item.outstanding = Minor::toDecimal(row.integer("open_minor"));
                     });
  return items;
}

// Empty when the charge is settled in full, belongs to another party or side, or does not exist;
// the caller cannot tell these apart. The party itself is not checked here.
std::optional<LocalOpenItem> openCharge(Sql& sql, const std::string& businessId,
                                        LocalPartyKind kind, const std::string& partyId,
                                        const std::string& transactionId) {
  std::vector<LocalOpenItem> items =
      openAmong(sql, kOpenItem, {businessId, sideOf(kind), partyId, transactionId});
  if (items.empty()) return std::nullopt;
  return std::move(items.front());
}

}  // namespace quenvar
