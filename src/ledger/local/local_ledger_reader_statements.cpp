// Statements of parties and of cash and bank accounts with their running balances: whole, oldest
// transaction first, and by pages, newest first. The pages are read from the stored entries of
// the party or the account and their days (database/derived_tables.h): a page at any place of
// the statement, its running balance and the statement's length cost the statement's days and
// the page's own lines, never the lines before it.
//
// A line names a customer through its customer column and a supplier through its supplier
// column; a party's side carries the sign +1 for a customer and -1 for a supplier.
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_party_rows.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quenvar {

namespace {

using party_rows::kPartyRow;
using party_rows::signOf;

// The lines that meet the condition with their transaction's values and ordering columns. The
// statement sorts them itself (oldest transaction first; same date: created first): sorting a few
// keys in memory is several times cheaper than SQLite's sorter over whole rows, which dominated the
// statement of a party with thousands of lines. The CROSS JOIN reads the lines first whatever
// SQLite guesses of the book: started from the business's transactions, it would step through
// every one of them.
#define QUENVAR_STATEMENT(condition)                                           \
  "SELECT t.rowid AS seq, t.id, t.date, t.created_at, t.number, t.type, "      \
  "t.status, t.description, "                                                  \
  "l.foreign_debit_minor AS d, l.foreign_credit_minor AS c "                   \
  "FROM ledger_lines l CROSS JOIN ledger_transactions t "                      \
  "ON t.id = l.transaction_id "                                                \
  "WHERE l.business_id = ?1 AND " condition " AND t.business_id = ?1"

constexpr std::string_view kCustomerStatement =
    QUENVAR_STATEMENT("l.customer_id = ?2 AND l.currency_code = ?3");
constexpr std::string_view kSupplierStatement =
    QUENVAR_STATEMENT("l.supplier_id = ?2 AND l.currency_code = ?3");
constexpr std::string_view kAccountStatement = QUENVAR_STATEMENT("l.account_id = ?2");
#undef QUENVAR_STATEMENT

// A statement kept in an entries table (one row per line, under the statement's key and the
// line's transaction's date, creation time and rowid) with its days (per date the number of its
// lines and the sum of their entries; database/derived_tables.h): the party entries and the
// account entries. The statement's key comes first in each read's arguments (?1 .. ?K), the
// read's own after it (P1 .. P4, numbered on from ?K+1). A line is a transaction: its entries
// are summed ("net"). Every read is a range of the key's rows, never the statement's other lines.
struct KeptStatement {
  std::string_view totals;      // "n" lines and "net" over the statement
  std::string_view days;        // "date", "n", "net" per day, newest first
  std::string_view dayLines;    // a day's (P1) newest lines: "created_at", "seq", "net", P2 of them
  std::string_view newerDays;   // "net" of the days after the date P1
  std::string_view netFromKey;  // "net" of the lines of day P1 from the key (P1, P2, P3) on, and
                                // "held": the key's own entries
  std::string_view pageNewest;  // the P1 newest lines with their transactions
  std::string_view pageFrom;    // the P4 lines from the key (P1, P2, P3) on, older
  std::string_view pageAfter;   // the P4 lines older than the key (P1, P2, P3)
};

#define QUENVAR_PAGE(E, KEY, condition, LIMIT)                                              \
  "SELECT g.net, t.id, t.date, t.number, t.type, t.status, t.description FROM ("           \
  "SELECT e.date, e.created_at, e.seq, SUM(e.net_minor) AS net FROM " E " e WHERE " KEY("e") \
  condition " GROUP BY e.date, e.created_at, e.seq "                                        \
  "ORDER BY e.date DESC, e.created_at DESC, e.seq DESC LIMIT " LIMIT ") g "                 \
  "JOIN ledger_transactions t ON t.rowid = g.seq "                                          \
  "ORDER BY g.date DESC, g.created_at DESC, g.seq DESC"
#define QUENVAR_KEPT(E, DAYS, KEY, P1, P2, P3, P4)                                          \
  KeptStatement {                                                                           \
    "SELECT COALESCE(SUM(d.transaction_count), 0) AS n, COALESCE(SUM(d.net_minor), 0) AS net " \
    "FROM " DAYS " d WHERE " KEY("d"),                                                      \
        "SELECT d.date, d.transaction_count AS n, d.net_minor AS net FROM " DAYS            \
        " d WHERE " KEY("d") " ORDER BY d.date DESC",                                       \
        "SELECT e.created_at, e.seq, SUM(e.net_minor) AS net FROM " E " e WHERE " KEY("e")  \
        " AND e.date = " P1 " GROUP BY e.created_at, e.seq "                                \
        "ORDER BY e.created_at DESC, e.seq DESC LIMIT " P2,                                 \
        "SELECT COALESCE(SUM(d.net_minor), 0) AS net FROM " DAYS " d WHERE " KEY("d")       \
        " AND d.date > " P1,                                                                \
        "SELECT COALESCE(SUM(e.net_minor), 0) AS net, "                                     \
        "COUNT(CASE WHEN e.created_at = " P2 " AND e.seq = " P3 " THEN 1 END) AS held "     \
        "FROM " E " e WHERE " KEY("e")                                                      \
        " AND e.date = " P1 " AND (e.created_at, e.seq) >= (" P2 ", " P3 ")",               \
        QUENVAR_PAGE(E, KEY, "", P1),                                                       \
        QUENVAR_PAGE(E, KEY, " AND (e.date, e.created_at, e.seq) <= (" P1 ", " P2 ", " P3 ")", \
                     P4),                                                                   \
        QUENVAR_PAGE(E, KEY, " AND (e.date, e.created_at, e.seq) < (" P1 ", " P2 ", " P3 ")", \
                     P4)                                                                    \
  }
#define QUENVAR_PARTY_KEY(e) \
  e ".business_id = ?1 AND " e ".side = ?2 AND " e ".party_id = ?3 AND " e ".currency_code = ?4"
#define QUENVAR_ACCOUNT_KEY(e) e ".business_id = ?1 AND " e ".account_id = ?2"
constexpr KeptStatement kKeptPartyStatement = QUENVAR_KEPT(
    "ledger_party_entries", "ledger_party_days", QUENVAR_PARTY_KEY, "?5", "?6", "?7", "?8");
constexpr KeptStatement kKeptAccountStatement = QUENVAR_KEPT(
    "ledger_account_entries", "ledger_account_days", QUENVAR_ACCOUNT_KEY, "?3", "?4", "?5", "?6");
#undef QUENVAR_ACCOUNT_KEY
#undef QUENVAR_PARTY_KEY
#undef QUENVAR_KEPT
#undef QUENVAR_PAGE

// The key of a statement's transaction (where a later page starts).
constexpr std::string_view kEntryKey =
    "SELECT date, created_at, rowid AS seq FROM ledger_transactions "
    "WHERE business_id = ? AND id = ?";

constexpr std::string_view kCashAccountRow =
    "SELECT currency_code, ledger_account_id FROM ledger_cash_accounts "
    "WHERE business_id = ? AND id = ?";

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

SqlArgs withArgs(const SqlArgs& key, std::initializer_list<SqlValue> more) {
  SqlArgs args = key;
  args.insert(args.end(), more);
  return args;
}

// Where a page starts: the key of a line, whether the page holds that line or starts after it,
// and the sum of the statement's lines newer than the page.
struct PageStart {
  SqlValue date, createdAt, seq;
  bool holdsKey = true;
  std::int64_t newerNet = 0;
};

// The start of the page after the `offset` newest lines: the days walked newest first to the one
// that holds the line, then that day's lines to it. None past the statement's end.
std::optional<PageStart> startAtOffset(Sql& sql, const KeptStatement& kept, const SqlArgs& key,
                                       std::int64_t offset) {
  std::optional<std::string> day;
  std::int64_t passed = 0;  // the lines of the days newer than `day`
  std::int64_t newerNet = 0;
  sql.forEachInPlace(kept.days, key, [&](const SqlCursor& row) {
    if (day) return;
    const std::int64_t lines = row.integer("n");
    if (passed + lines > offset) {
      day = std::string(row.text("date"));
      return;
    }
    passed += lines;
    newerNet = Minor::add(newerNet, row.integer("net"));
  });
  if (!day) return std::nullopt;
  std::optional<PageStart> start;
  std::int64_t skipped = 0;
  const std::int64_t within = offset - passed;
  sql.forEachInPlace(kept.dayLines, withArgs(key, {*day, within + 1}), [&](const SqlCursor& row) {
    if (skipped == within) {
      start = PageStart{*day, std::string(row.text("created_at")), row.integer("seq"), true,
                        newerNet};
      return;
    }
    ++skipped;
    newerNet = Minor::add(newerNet, row.integer("net"));
  });
  return start;
}

// The start of the page after the line of the transaction `before`; none when the transaction
// is not one of the statement's.
std::optional<PageStart> startAfter(Sql& sql, const KeptStatement& kept, const SqlArgs& key,
                                    const std::string& businessId, const std::string& before) {
  const auto at = sql.selectOptional(kEntryKey, {businessId, before});
  if (!at) return std::nullopt;
  PageStart start{at->text("date"), at->text("created_at"), at->integer("seq"), false, 0};
  const SqlRow fromKey =
      sql.selectSingle(kept.netFromKey, withArgs(key, {start.date, start.createdAt, start.seq}));
  if (fromKey.integer("held") == 0) return std::nullopt;
  start.newerNet = Minor::add(
      sql.selectSingle(kept.newerDays, withArgs(key, {start.date})).integer("net"),
      fromKey.integer("net"));
  return start;
}

// A page of a kept statement, newest first, each line with its running balance. `closing` is
// the statement's balance (its lines' sum when none); `sign` turns a line's net into the
// balance's direction; `dateOf` reads a stored date.
StatementPage keptStatementPage(Sql& sql, const KeptStatement& kept, const SqlArgs& key,
                                const std::string& businessId, std::optional<std::int64_t> closing,
                                int sign, const StatementPageQuery& query, StatementPage page,
                                Date (*dateOf)(const std::string&)) {
  if (query.offset || !closing) {
    const SqlRow totals = sql.selectSingle(kept.totals, key);
    if (query.offset) page.lineCount = totals.integer("n");
    if (!closing) closing = sign * totals.integer("net");
  }
  page.closingBalance = Minor::toDecimal(*closing);
  const std::int64_t pageSize = std::max(query.pageSize, 1);
  std::optional<PageStart> start;
  if (query.offset && *query.offset > 0) {
    start = startAtOffset(sql, kept, key, *query.offset);
    if (!start) return page;
  } else if (!query.offset && query.before) {
    start = startAfter(sql, kept, key, businessId, *query.before);
    if (!start) return page;
  }
  std::int64_t running = *closing;
  std::string_view read = kept.pageNewest;
  SqlArgs args = withArgs(key, {pageSize + 1});
  if (start) {
    running = Minor::add(running, -sign * start->newerNet);
    read = start->holdsKey ? kept.pageFrom : kept.pageAfter;
    args = withArgs(key, {start->date, start->createdAt, start->seq, pageSize + 1});
  }
  sql.forEachInPlace(read, args, [&](const SqlCursor& entry) {
    if (static_cast<std::int64_t>(page.lines.size()) == pageSize) {
      page.hasOlder = true;
      return;
    }
    const std::int64_t net = entry.integer("net");
    StatementLine& line =
        page.lines.emplace_back(lineOf(entry, dateOf(std::string(entry.text("date")))));
    if (net > 0) line.debit = Minor::toDecimal(net);
    if (net < 0) line.credit = Minor::toDecimal(-net);
    line.balance = Minor::toDecimal(running);
    running = Minor::add(running, -sign * net);
  });
  return page;
}

}  // namespace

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
  const std::int64_t closing =
      engine_->partyBalance(sql, businessId, kind, partyId, page.currencyCode).balanceMinor;
  const SqlArgs key{businessId, kind == PartyKind::supplier ? "supplier" : "customer", partyId,
                    page.currencyCode};
  return keptStatementPage(sql, kKeptPartyStatement, key, businessId, closing, signOf(kind), query,
                           std::move(page), &storedDate);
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
  return keptStatementPage(sql, kKeptAccountStatement, {businessId, row.text("ledger_account_id")},
                           businessId, std::nullopt, 1, query, std::move(page), &storedDate);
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

}  // namespace quenvar
