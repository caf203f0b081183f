// Customers and suppliers as the views read them: the party list with every balance from one
// grouped query, one party with its linked record, statements of parties and of cash and bank
// accounts with their running balances, and a party's open charges.
//
// A line names a customer through its customer column and a supplier through its supplier
// column; a party's side carries the sign +1 for a customer and -1 for a supplier.
#include "core/date_display.h"
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quenvar {

namespace {

// The parties of a business, kind and archive flag (?1, ?2, ?3) whose name, code or phone
// matches the pattern ?4 (none matches all; "\" escapes "%" and "_"; its digits ASCII, as the
// texts' digits of every script are read), each with its balance in its own currency and over
// all its lines in base currency (before the sign); with ?5 (outstanding only) those whose own
// balance is not zero; ordered by name as readers of the language do (name_order) and cut to the
// first ?6. "total" counts the rows before the cut. (database/reading_functions.h)
//
// The balances come from the stored balances per party and line currency
// (database/derived_tables.h): a few rows per listed party, never the party's lines.
#define QUENVAR_LISTED(p)                                             \
  p ".business_id = ?1 AND " p ".kind = ?2 AND " p                    \
    ".is_archived = ?3 AND (?4 IS NULL OR "                           \
    "latin_digits(" p ".name) LIKE ?4 ESCAPE '\\' OR latin_digits(" p \
    ".code) LIKE ?4 ESCAPE '\\' OR latin_digits(COALESCE(" p ".phone, '')) LIKE ?4 ESCAPE '\\')"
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
  "ORDER BY p.name COLLATE name_order, p.rowid LIMIT ?6"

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

// The keys of an account's statement: per journal line of the account its transaction's rowid,
// date and creation time and the line's foreign debit minus credit; the order is made in memory,
// once per state of the book (AccountStatementKeys). Two ways to the same rows:
//  - kAccountKeys, for an account in few of the business's transactions: its lines from the index
//    of the lines by business and account, each transaction looked up in the statement index of
//    the transactions (one step into it at a random place per line);
//  - kAccountKeysByScan, for a busy account (a cash box in most transactions): the statement
//    index read through in id order, each transaction's lines looked up by the lines' unique key
//    (transaction, line number), which follows the same order; at 1,000,000 transactions and
//    450,000 lines of the box about three times faster than the random steps.
constexpr std::string_view kAccountKeys =
    "SELECT t.rowid AS seq, t.date, t.created_at, "
    "l.foreign_debit_minor - l.foreign_credit_minor AS net "
    "FROM ledger_lines l JOIN ledger_transactions t ON t.id = l.transaction_id "
    "WHERE l.business_id = ?1 AND l.account_id = ?2 AND t.business_id = ?1";
constexpr std::string_view kAccountKeysByScan =
    "SELECT t.rowid AS seq, t.date, t.created_at, "
    "l.foreign_debit_minor - l.foreign_credit_minor AS net "
    "FROM ledger_transactions t INDEXED BY ledger_transactions_statement "
    "CROSS JOIN ledger_lines l ON l.transaction_id = t.id "
    "WHERE t.business_id = ?1 AND +l.account_id = ?2 AND +l.business_id = ?1";
// The account's lines and the business's transactions, from the stored figures.
constexpr std::string_view kAccountShare =
    "SELECT (SELECT COALESCE(SUM(line_count), 0) FROM ledger_account_balances "
    "WHERE business_id = ?1 AND account_id = ?2) AS lines, "
    "(SELECT COALESCE(SUM(transaction_count), 0) FROM ledger_transaction_days "
    "WHERE business_id = ?1) AS transactions";

// The same for the lines added after the line ?3 (by rowid): read from the end of the lines' table
// (the "+" keeps SQLite from reading them through the account's index, the CROSS JOIN from
// reading every transaction of the business first).
constexpr std::string_view kAccountKeysAfter =
    "SELECT t.rowid AS seq, t.date, t.created_at, "
    "l.foreign_debit_minor - l.foreign_credit_minor AS net "
    "FROM ledger_lines l CROSS JOIN ledger_transactions t ON t.id = l.transaction_id "
    "WHERE l.rowid > ?3 AND +l.business_id = ?1 AND +l.account_id = ?2 AND t.business_id = ?1";

// The ordering columns of a transaction by its rowid.
constexpr std::string_view kOrderOfSeq =
    "SELECT date, created_at FROM ledger_transactions WHERE rowid = ?";

// A statement line's transaction by its rowid.
constexpr std::string_view kTransactionBySeq =
    "SELECT id, date, number, type, status, description FROM ledger_transactions "
    "WHERE rowid = ?";

constexpr std::string_view kCashAccountRow =
    "SELECT currency_code, ledger_account_id FROM ledger_cash_accounts "
    "WHERE business_id = ? AND id = ?";

// The order of a cash or bank account's statement, newest transaction first: per transaction its
// rowid and the running balance after it. Kept with the connection (Sql::attachment) for the few
// accounts read last, under a stamp of the book's state: a page far down a busy account is then
// read by its keys alone, without ordering the account's lines again. The stamp changes with
// every change of the lines or the transactions: a row added (the highest rowid), updated or
// deleted by this connection (Sql::rowsRewritten; every change of the connection without the
// row hook), or a commit of another connection (PRAGMA data_version). When rows were only added
// by this connection (a posting), the order takes in the account's new lines, each put in its
// place by a binary search over the transactions' dates; any other change makes it anew.
struct StatementKey {
  std::int64_t seq;
  std::int64_t balance;  // after the transaction
};
using StatementKeys = std::vector<StatementKey>;

struct BookStamp {
  std::int64_t dataVersion = 0;
  std::int64_t lastLine = 0;
  std::int64_t lastTransaction = 0;
  std::uint64_t linesRewritten = 0;
  std::uint64_t transactionsRewritten = 0;
  std::int64_t changes = 0;
  bool operator==(const BookStamp&) const = default;
  // Whether `now` differs from this stamp only by rows added after it.
  bool onlyAddedBy(const BookStamp& now) const {
    return Sql::tracksRowChanges() && now.dataVersion == dataVersion &&
           now.linesRewritten == linesRewritten &&
           now.transactionsRewritten == transactionsRewritten && now.lastLine >= lastLine &&
           now.lastTransaction >= lastTransaction;
  }
};

constexpr std::string_view kLastRows =
    "SELECT (SELECT COALESCE(MAX(rowid), 0) FROM ledger_lines) AS lines, "
    "(SELECT COALESCE(MAX(rowid), 0) FROM ledger_transactions) AS transactions";

BookStamp stampOf(Sql& sql) {
  BookStamp stamp;
  stamp.dataVersion = sql.selectSingle("PRAGMA data_version").integer("data_version");
  const SqlRow last = sql.selectSingle(kLastRows);
  stamp.lastLine = last.integer("lines");
  stamp.lastTransaction = last.integer("transactions");
  if (Sql::tracksRowChanges()) {
    stamp.linesRewritten = sql.rowsRewritten("ledger_lines");
    stamp.transactionsRewritten = sql.rowsRewritten("ledger_transactions");
  } else {
    stamp.changes = sql.totalChanges();
  }
  return stamp;
}

struct AccountStatementKeys {
  static constexpr std::size_t kAccountsKept = 4;
  struct Held {
    std::string businessId;
    std::string accountId;
    BookStamp stamp;
    std::shared_ptr<const StatementKeys> keys;
  };
  std::vector<Held> held;  // the account read last first
};

// A line of the account with its transaction's ordering columns.
struct KeyedLine {
  std::string date;
  std::string createdAt;
  std::int64_t seq;
  std::int64_t net;
  bool operator<(const KeyedLine& other) const {
    return std::tie(date, createdAt, seq) < std::tie(other.date, other.createdAt, other.seq);
  }
};

std::vector<KeyedLine> keyedLines(Sql& sql, std::string_view query, const SqlArgs& args) {
  std::vector<KeyedLine> lines;
  sql.forEachInPlace(query, args, [&lines](const SqlCursor& row) {
    lines.push_back({std::string(row.text("date")), std::string(row.text("created_at")),
                     row.integer("seq"), row.integer("net")});
  });
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Reads the account's lines with their transactions' ordering columns, orders them (oldest first;
// same date: created first, then by rowid), sums the lines of one transaction and gives the keys
// newest first. Sorting the keys in memory is several times cheaper than SQLite's sorter.
StatementKeys readStatementKeys(Sql& sql, const std::string& businessId,
                                const std::string& accountId) {
  // In a sixth of the transactions or more, reading every transaction in order costs less than a
  // random step per line.
  const SqlRow share = sql.selectSingle(kAccountShare, {businessId, accountId});
  const bool busy = share.integer("lines") * 6 >= share.integer("transactions");
  const std::vector<KeyedLine> lines =
      keyedLines(sql, busy ? kAccountKeysByScan : kAccountKeys, {businessId, accountId});
  StatementKeys keys;
  keys.reserve(lines.size());
  std::int64_t running = 0;
  for (std::size_t i = 0; i < lines.size();) {
    const std::int64_t seq = lines[i].seq;
    for (; i < lines.size() && lines[i].seq == seq; ++i)
      running = Minor::add(running, lines[i].net);
    keys.push_back({seq, running});
  }
  std::reverse(keys.begin(), keys.end());
  return keys;
}

// The keys with the account's lines added after the line `lastLine` put in their places, or none
// when a new line belongs to a transaction the keys hold already (made anew then).
std::optional<StatementKeys> withAddedLines(Sql& sql, const StatementKeys& kept,
                                            const std::string& businessId,
                                            const std::string& accountId, std::int64_t lastLine) {
  const std::vector<KeyedLine> added =
      keyedLines(sql, kAccountKeysAfter, {businessId, accountId, lastLine});
  StatementKeys keys = kept;
  for (std::size_t i = 0; i < added.size();) {
    const KeyedLine& line = added[i];
    std::int64_t net = 0;
    for (; i < added.size() && added[i].seq == line.seq; ++i) net = Minor::add(net, added[i].net);
    // The keys run newest first: the place is after every key newer than the line's.
    std::size_t low = 0;
    std::size_t high = keys.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      const SqlRow at = sql.selectSingle(kOrderOfSeq, {keys[middle].seq});
      const KeyedLine probe{at.text("date"), at.text("created_at"), keys[middle].seq, 0};
      if (keys[middle].seq == line.seq) return std::nullopt;
      if (line < probe) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    const std::int64_t before = low < keys.size() ? keys[low].balance : 0;
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(low),
                StatementKey{line.seq, Minor::add(before, net)});
    for (std::size_t newer = 0; newer < low; ++newer) {
      keys[newer].balance = Minor::add(keys[newer].balance, net);
    }
  }
  return keys;
}

std::shared_ptr<const StatementKeys> statementKeys(Sql& sql, const std::string& businessId,
                                                   const std::string& accountId) {
  auto& kept = sql.attachment<AccountStatementKeys>().held;
  const BookStamp stamp = stampOf(sql);
  const auto same = [&](const AccountStatementKeys::Held& h) {
    return h.businessId == businessId && h.accountId == accountId;
  };
  auto found = std::find_if(kept.begin(), kept.end(), same);
  std::shared_ptr<const StatementKeys> keys;
  if (found != kept.end()) {
    if (found->stamp == stamp) {
      std::rotate(kept.begin(), found, found + 1);
      return kept.front().keys;
    }
    if (found->stamp.onlyAddedBy(stamp)) {
      if (auto added =
              withAddedLines(sql, *found->keys, businessId, accountId, found->stamp.lastLine)) {
        keys = std::make_shared<const StatementKeys>(std::move(*added));
      }
    }
    kept.erase(found);
  }
  if (!keys) {
    keys = std::make_shared<const StatementKeys>(readStatementKeys(sql, businessId, accountId));
  }
  // Keys read inside an open transaction may be rolled back with it: they are not kept.
  if (!sql.inTransaction()) {
    kept.insert(kept.begin(), {businessId, accountId, stamp, keys});
    if (kept.size() > AccountStatementKeys::kAccountsKept) kept.pop_back();
  }
  return keys;
}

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
  prepareReading(sql);
  SqlValue pattern;
  if (filter.search) {
    const std::string text = toLatinDigits(trimText(*filter.search));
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

StatementPage LocalLedgerReader::cashLedgerPage(Sql& sql, const std::string& businessId,
                                                const std::string& cashAccountId,
                                                const StatementPageQuery& query) const {
  const SqlRow row = sql.selectSingle(kCashAccountRow, {businessId, cashAccountId});
  StatementPage page;
  page.currencyCode = row.text("currency_code");
  const std::shared_ptr<const StatementKeys> keys =
      statementKeys(sql, businessId, row.text("ledger_account_id"));
  const auto count = static_cast<std::int64_t>(keys->size());
  if (query.offset) page.lineCount = count;  // counted for a page asked by offset
  page.closingBalance = Minor::toDecimal(keys->empty() ? 0 : keys->front().balance);
  std::int64_t first = std::max(query.offset.value_or(0), 0);
  if (!query.offset && query.before) {
    const auto key = sql.selectOptional(kEntryKey, {businessId, *query.before});
    const auto at = key ? std::find_if(keys->begin(), keys->end(),
                                       [seq = key->integer("seq")](const StatementKey& k) {
                                         return k.seq == seq;
                                       })
                        : keys->end();
    if (at == keys->end()) return page;
    first = (at - keys->begin()) + 1;
  }
  const std::int64_t end = std::min(count, first + std::max(query.pageSize, 1));
  for (std::int64_t i = first; i < end; ++i) {
    const StatementKey& key = (*keys)[static_cast<std::size_t>(i)];
    const std::int64_t before =
        i + 1 < count ? (*keys)[static_cast<std::size_t>(i + 1)].balance : 0;
    const std::int64_t net = Minor::add(key.balance, -before);
    sql.forEachInPlace(kTransactionBySeq, {key.seq}, [&](const SqlCursor& entry) {
      StatementLine& line =
          page.lines.emplace_back(lineOf(entry, storedDate(std::string(entry.text("date")))));
      if (net > 0) line.debit = Minor::toDecimal(net);
      if (net < 0) line.credit = Minor::toDecimal(-net);
      line.balance = Minor::toDecimal(key.balance);
    });
  }
  page.hasOlder = end < count;
  return page;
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
