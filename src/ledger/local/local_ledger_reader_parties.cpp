// Customers and suppliers as the views read them: the party list with every balance from one
// grouped query, one party with its linked record, statements of parties and of cash and bank
// accounts with their running balances, and a party's open charges.
//
// A line names a customer through its customer column and a supplier through its supplier
// column; a party's side carries the sign +1 for a customer and -1 for a supplier.
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace quenvar {

namespace {

// The parties of a business, kind and archive flag (?1, ?2, ?3) whose name, code or phone
// matches the pattern ?4 (none matches all; "\" escapes "%" and "_"), each with its balance in its
// own currency and over all its lines in base currency (before the sign); with ?5 (outstanding
// only) those whose own balance is not zero; ordered by name and cut to the first ?6. "total"
// counts the rows before the cut.
//
// The balances come from the stored balances per party and line currency
// (database/derived_tables.h): a few rows per listed party, never the party's lines.
#define QUENVAR_LISTED(p)                                                                    \
  p ".business_id = ?1 AND " p ".kind = ?2 AND " p ".is_archived = ?3 AND (?4 IS NULL OR " p \
    ".name LIKE ?4 ESCAPE '\\' OR " p ".code LIKE ?4 ESCAPE '\\' OR COALESCE(" p             \
    ".phone, '') LIKE ?4 ESCAPE '\\')"
#define QUENVAR_PARTY_LIST(side) \
  "SELECT p.id, p.code, p.name, p.phone, p.email, p.address, p.notes, p.credit_limit_minor, "   \
  "p.currency_code, p.is_archived, p.server_row_version, p.linked_party_id, "                   \
  "COALESCE(SUM(CASE WHEN s.currency_code = p.currency_code THEN s.fx END), 0) AS own, "        \
  "COALESCE(SUM(s.base), 0) AS base, COUNT(*) OVER () AS total "                                \
  "FROM ledger_parties p LEFT JOIN ("                                                           \
  "SELECT b.party_id, b.currency_code, "                                                        \
  "b.foreign_debit_minor - b.foreign_credit_minor AS fx, "                                      \
  "b.debit_minor - b.credit_minor AS base FROM ledger_party_balances b "                        \
  "WHERE b.business_id = ?1 AND b.side = '" side "') s ON s.party_id = p.id "                   \
  "WHERE " QUENVAR_LISTED("p") " GROUP BY p.id HAVING ?5 = 0 OR own <> 0 "                      \
  "ORDER BY p.name, p.rowid LIMIT ?6"

constexpr std::string_view kCustomerList = QUENVAR_PARTY_LIST("customer");
constexpr std::string_view kSupplierList = QUENVAR_PARTY_LIST("supplier");
#undef QUENVAR_PARTY_LIST
#undef QUENVAR_LISTED

constexpr std::string_view kPartyRow =
    "SELECT id, code, name, phone, email, address, notes, credit_limit_minor, currency_code, "
    "is_archived, server_row_version, linked_party_id FROM ledger_parties "
    "WHERE business_id = ? AND kind = ? AND id = ?";

// A supplier's linked record: the first customer whose link points to it.
constexpr std::string_view kLinkedToSupplier =
    "SELECT id, name, currency_code FROM ledger_parties "
    "WHERE business_id = ? AND kind = 'Customer' AND linked_party_id = ? ORDER BY rowid LIMIT 1";
// A customer's linked record: the supplier its link names.
constexpr std::string_view kLinkedSupplier =
    "SELECT id, name, currency_code FROM ledger_parties "
    "WHERE business_id = ? AND kind = 'Supplier' AND id = ?";

// The lines that meet the condition with their transaction's values and ordering columns. The
// statement sorts them itself (oldest transaction first; same date: created first): sorting a few
// keys in memory is several times cheaper than SQLite's sorter over whole rows, which dominated the
// statement of a party with thousands of lines.
#define QUENVAR_STATEMENT(condition)                                           \
  "SELECT t.rowid AS seq, t.id, t.date, t.created_at, t.number, t.type, "      \
  "t.status, t.description, "                                                  \
  "l.foreign_debit_minor AS d, l.foreign_credit_minor AS c "                   \
  "FROM ledger_lines l JOIN ledger_transactions t ON t.id = l.transaction_id " \
  "WHERE l.business_id = ?1 AND " condition " AND t.business_id = ?1"

constexpr std::string_view kCustomerStatement =
    QUENVAR_STATEMENT("l.customer_id = ?2 AND l.currency_code = ?3");
constexpr std::string_view kSupplierStatement =
    QUENVAR_STATEMENT("l.supplier_id = ?2 AND l.currency_code = ?3");
constexpr std::string_view kAccountStatement = QUENVAR_STATEMENT("l.account_id = ?2");
#undef QUENVAR_STATEMENT

// A page of a party's statement, newest first: the transactions of the party's entries on side
// ?2 in currency ?4, each with the sum of its entries ("net"), at most ?8 of them; with
// kPageBefore only those before the key (?5, ?6, ?7) (date, creation time, rowid).
#define QUENVAR_ENTRIES_PAGE(condition)                                                      \
  "SELECT g.net, t.id, t.date, t.number, t.type, t.status, t.description FROM ("             \
  "SELECT e.date, e.created_at, e.seq, SUM(e.net_minor) AS net FROM ledger_party_entries e " \
  "WHERE e.business_id = ?1 AND e.side = ?2 AND e.party_id = ?3 AND e.currency_code = "      \
  "?4" condition                                                                             \
  " GROUP BY e.date, e.created_at, e.seq "                                                   \
  "ORDER BY e.date DESC, e.created_at DESC, e.seq DESC LIMIT ?8) g "                         \
  "JOIN ledger_transactions t ON t.rowid = g.seq "                                           \
  "ORDER BY g.date DESC, g.created_at DESC, g.seq DESC"
constexpr std::string_view kPageNewest = QUENVAR_ENTRIES_PAGE("");
constexpr std::string_view kPageBefore =
    QUENVAR_ENTRIES_PAGE(" AND (e.date, e.created_at, e.seq) < (?5, ?6, ?7)");
#undef QUENVAR_ENTRIES_PAGE

// The key of the statement's line after the ?5 newest (the last line of the page before a page
// asked by offset), and the number of the statement's lines.
#define QUENVAR_PARTY_LINES                                                                \
  "SELECT e.date, e.created_at, e.seq FROM ledger_party_entries e "                        \
  "WHERE e.business_id = ?1 AND e.side = ?2 AND e.party_id = ?3 AND e.currency_code = ?4 " \
  "GROUP BY e.date, e.created_at, e.seq"
constexpr std::string_view kKeyAtOffset =
    QUENVAR_PARTY_LINES " ORDER BY e.date DESC, e.created_at DESC, e.seq DESC LIMIT 1 OFFSET ?5";
constexpr std::string_view kLineCount = "SELECT COUNT(*) AS n FROM (" QUENVAR_PARTY_LINES ")";
#undef QUENVAR_PARTY_LINES

// The key of a statement's transaction (where a later page starts).
constexpr std::string_view kEntryKey =
    "SELECT date, created_at, rowid AS seq FROM ledger_transactions "
    "WHERE business_id = ? AND id = ?";

// The sum of the party's entries from a key on: the lines a later page's running balance takes
// back from the closing balance.
constexpr std::string_view kNetFrom =
    "SELECT COALESCE(SUM(net_minor), 0) AS net FROM ledger_party_entries "
    "WHERE business_id = ?1 AND side = ?2 AND party_id = ?3 AND currency_code = ?4 "
    "AND (date, created_at, seq) >= (?5, ?6, ?7)";

constexpr std::string_view kCashAccountRow =
    "SELECT currency_code, ledger_account_id FROM ledger_cash_accounts "
    "WHERE business_id = ? AND id = ?";

PartyKind oppositeKind(PartyKind kind) {
  return kind == PartyKind::supplier ? PartyKind::customer : PartyKind::supplier;
}

int signOf(PartyKind kind) { return kind == PartyKind::supplier ? -1 : 1; }

// A statement line of a transaction's row (its id, number, type, description and status) on
// `date`, without its amounts.
StatementLine lineOf(const SqlCursor& row, Date date) {
  StatementLine line;
  line.transactionId = row.text("id");
  line.date = date;
  if (auto number = row.optionalText("number")) line.number = std::string(*number);
  line.type = row.text("type");
  if (auto text = row.optionalText("description")) line.description = std::string(*text);
  line.isReversed = row.text("status") == "Reversed";
  return line;
}

LocalLedgerException partyNotFound() {
  return LocalLedgerException("party_not_found", "Record not found.");
}

// The values of the linked record of a party.
struct LinkValues {
  std::optional<Decimal> balance;
  OptionalText currencyCode;
  OptionalText id;
  OptionalText name;
};

Party partyOf(const SqlRow& row, PartyKind kind, std::int64_t balanceMinor,
              std::int64_t baseBalanceMinor, LinkValues link) {
  Party party;
  party.id = row.text("id");
  party.kind = kind;
  party.linkedPartyId = std::move(link.id);
  party.linkedPartyName = std::move(link.name);
  party.linkedPartyCurrencyCode = std::move(link.currencyCode);
  party.linkedBalance = std::move(link.balance);
  party.code = row.text("code");
  party.name = row.text("name");
  party.phone = row.optionalText("phone");
  party.email = row.optionalText("email");
  party.address = row.optionalText("address");
  party.notes = row.optionalText("notes");
  if (auto limit = row.optionalInteger("credit_limit_minor")) {
    party.creditLimit = Minor::toDecimal(*limit);
  }
  party.currencyCode = row.text("currency_code");
  party.isArchived = row.boolean("is_archived");
  party.balance = Minor::toDecimal(balanceMinor);
  party.baseBalance = Minor::toDecimal(baseBalanceMinor);
  party.rowVersion = row.optionalText("server_row_version").value_or("");
  return party;
}

}  // namespace

Party LocalLedgerReader::withLink(Sql& sql, const std::string& businessId, const SqlRow& row,
                                  PartyKind kind, std::int64_t balanceMinor,
                                  std::int64_t baseBalanceMinor) const {
  std::optional<SqlRow> linked;
  if (kind == PartyKind::supplier) {
    linked = sql.selectOptional(kLinkedToSupplier, {businessId, row.text("id")});
  } else if (auto linkedId = row.optionalText("linked_party_id")) {
    linked = sql.selectOptional(kLinkedSupplier, {businessId, *linkedId});
  }
  if (!linked) return partyOf(row, kind, balanceMinor, baseBalanceMinor, {});

  const std::string linkedId = linked->text("id");
  const LocalBalance balance = engine_->partyBalance(sql, businessId, oppositeKind(kind), linkedId,
                                                     linked->text("currency_code"));
  return partyOf(row, kind, balanceMinor, baseBalanceMinor,
                 {Minor::toDecimal(balance.balanceMinor), linked->text("currency_code"), linkedId,
                  linked->text("name")});
}

Paged<Party> LocalLedgerReader::parties(Sql& sql, const std::string& businessId, PartyKind kind,
                                        int pageSize, const PartyListFilter& filter) const {
  SqlValue pattern;
  if (filter.search) {
    const std::string text = trimText(*filter.search);
    if (!text.empty()) pattern = likeContaining(text);
  }
  const int sign = signOf(kind);
  Paged<Party> page;
  page.page = 1;
  page.pageSize = pageSize;
  // The window count needs at least one row to report; a page of none still counts.
  const std::int64_t limit = std::max(pageSize, 1);
  sql.forEach(
      kind == PartyKind::supplier ? kSupplierList : kCustomerList,
      {businessId, partyEntityType(kind), filter.archived, pattern, filter.outstandingOnly, limit},
      [&](const SqlRow& row) {
        page.totalCount = row.integer("total");
        if (static_cast<int>(page.items.size()) >= pageSize) return;
        page.items.push_back(withLink(sql, businessId, row, kind, sign * row.integer("own"),
                                      sign * row.integer("base")));
      });
  return page;
}

Party LocalLedgerReader::party(Sql& sql, const std::string& businessId, PartyKind kind,
                               const std::string& partyId) const {
  auto row = sql.selectOptional(kPartyRow, {businessId, partyEntityType(kind), partyId});
  if (!row) throw partyNotFound();
  const LocalBalance balance =
      engine_->partyBalance(sql, businessId, kind, partyId, row->text("currency_code"));
  return withLink(sql, businessId, *row, kind, balance.balanceMinor, balance.baseBalanceMinor);
}

LedgerData LocalLedgerReader::partyLedger(Sql& sql, const std::string& businessId, PartyKind kind,
                                          const std::string& partyId) const {
  const SqlRow row = sql.selectSingle(kPartyRow, {businessId, partyEntityType(kind), partyId});
  std::string currencyCode = row.text("currency_code");
  return statement(sql, kind == PartyKind::supplier ? kSupplierStatement : kCustomerStatement,
                   {businessId, partyId, currencyCode}, currencyCode, signOf(kind));
}

StatementPage LocalLedgerReader::partyLedgerPage(Sql& sql, const std::string& businessId,
                                                 PartyKind kind, const std::string& partyId,
                                                 const StatementPageQuery& query) const {
  const SqlRow row = sql.selectSingle(kPartyRow, {businessId, partyEntityType(kind), partyId});
  StatementPage page;
  page.currencyCode = row.text("currency_code");
  const int sign = signOf(kind);
  std::int64_t running =
      engine_->partyBalance(sql, businessId, kind, partyId, page.currencyCode).balanceMinor;
  page.closingBalance = Minor::toDecimal(running);

  const std::int64_t pageSize = std::max(query.pageSize, 1);
  SqlArgs args{businessId, kind == PartyKind::supplier ? "supplier" : "customer", partyId,
               page.currencyCode};
  if (query.offset) page.lineCount = sql.selectSingle(kLineCount, args).integer("n");
  const bool after = query.before || (query.offset && *query.offset > 0);
  if (after) {
    SqlArgs at = args;
    at.emplace_back(static_cast<std::int64_t>(query.offset.value_or(0)) - 1);
    const auto key = query.offset ? sql.selectOptional(kKeyAtOffset, at)
                                  : sql.selectOptional(kEntryKey, {businessId, *query.before});
    if (!key) return page;
    args.insert(args.end(), {key->text("date"), key->text("created_at"), key->integer("seq")});
    running = Minor::add(running, -sign * sql.selectSingle(kNetFrom, args).integer("net"));
  } else {
    args.insert(args.end(), {SqlValue(), SqlValue(), SqlValue()});
  }
  args.emplace_back(pageSize + 1);
  sql.forEachInPlace(after ? kPageBefore : kPageNewest, args, [&](const SqlCursor& entry) {
    if (static_cast<std::int64_t>(page.lines.size()) == pageSize) {
      page.hasOlder = true;
      return;
    }
    const std::int64_t net = entry.integer("net");
    StatementLine& line =
        page.lines.emplace_back(lineOf(entry, storedDate(std::string(entry.text("date")))));
    if (net > 0) line.debit = Minor::toDecimal(net);
    if (net < 0) line.credit = Minor::toDecimal(-net);
    line.balance = Minor::toDecimal(running);
    running = Minor::add(running, -sign * net);
  });
  return page;
}

LedgerData LocalLedgerReader::cashLedger(Sql& sql, const std::string& businessId,
                                         const std::string& cashAccountId) const {
  const SqlRow row = sql.selectSingle(kCashAccountRow, {businessId, cashAccountId});
  return statement(sql, kAccountStatement, {businessId, row.text("ledger_account_id")},
                   row.text("currency_code"), 1);
}

LedgerData LocalLedgerReader::statement(Sql& sql, std::string_view query, const SqlArgs& args,
                                        std::string currencyCode, int sign) {
  // Each line's transaction is read once into a statement line as it streams by, with its
  // ordering key beside it; the keys are sorted and the lines put in their order in place. The
  // lines of one transaction (one seq, its rowid) come side by side after the sort (and usually
  // in the stream already) and are summed into one statement line.
  struct Key {
    Date date;
    std::string createdAt;
    std::int64_t seq;
    std::int64_t net;  // foreign debits minus foreign credits
    std::size_t line;  // in data.lines as streamed
  };
  LedgerData data;
  data.currencyCode = std::move(currencyCode);
  std::vector<Key> keys;
  std::vector<StatementLine>& lines = data.lines;
  sql.forEachInPlace(query, args, [&keys, &lines](const SqlCursor& row) {
    const std::int64_t seq = row.integer("seq");
    const std::int64_t net = Minor::add(row.integer("d"), -row.integer("c"));
    if (!keys.empty() && keys.back().seq == seq) {
      keys.back().net = Minor::add(keys.back().net, net);
      return;
    }
    StatementLine& line =
        lines.emplace_back(lineOf(row, storedDate(std::string(row.text("date")))));
    keys.push_back({line.date, std::string(row.text("created_at")), seq, net, lines.size() - 1});
  });
  std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
    return std::tie(x.date, x.createdAt, x.seq) < std::tie(y.date, y.createdAt, y.seq);
  });

  // One key per transaction, its lines' amounts summed (a later line of a transaction that came
  // apart in the stream leaves its statement line unused, at the end).
  std::vector<std::size_t> taken;  // the streamed line at each place
  std::vector<std::int64_t> nets;
  taken.reserve(keys.size());
  nets.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size();) {
    const Key& key = keys[i];
    std::int64_t net = key.net;
    for (++i; i < keys.size() && keys[i].seq == key.seq; ++i) net = Minor::add(net, keys[i].net);
    taken.push_back(key.line);
    nets.push_back(net);
  }
  // Into place by following each cycle of the order: place i takes line taken[i].
  std::vector<std::size_t> at(lines.size());  // where each streamed line is now
  std::vector<std::size_t> holds(lines.size());  // which streamed line each place holds
  for (std::size_t i = 0; i < lines.size(); ++i) at[i] = holds[i] = i;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const std::size_t from = at[taken[i]];
    if (from == i) continue;
    std::swap(lines[i], lines[from]);
    at[holds[i]] = from;
    holds[from] = holds[i];
    at[taken[i]] = i;
    holds[i] = taken[i];
  }
  lines.resize(taken.size());

  std::int64_t running = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    StatementLine& line = lines[i];
    const std::int64_t net = nets[i];
    running = Minor::add(running, sign * net);
    if (net > 0) line.debit = Minor::toDecimal(net);
    if (net < 0) line.credit = Minor::toDecimal(-net);
    line.balance = Minor::toDecimal(running);
  }
  data.closingBalance = Minor::toDecimal(running);
  return data;
}

std::vector<OpenItem> LocalLedgerReader::openItems(Sql& sql, const std::string& businessId,
                                                   PartyKind kind,
                                                   const std::string& partyId) const {
  std::vector<OpenItem> items;
  for (const LocalOpenItem& item : engine_->openItems(sql, businessId, kind, partyId)) {
    items.push_back({item.transactionId, item.number, storedDate(item.date),
                     Minor::toDecimal(item.openMinor())});
  }
  return items;
}

}  // namespace quenvar
