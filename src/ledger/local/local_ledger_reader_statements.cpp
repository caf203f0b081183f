// Statements of parties and of cash and bank accounts with their running balances: whole, oldest
// transaction first, and by pages, newest first. A cash or bank account's pages are read from the
// order of its statement kept with the connection (account_statement_order.h).
//
// A line names a customer through its customer column and a supplier through its supplier
// column; a party's side carries the sign +1 for a customer and -1 for a supplier.
#include "ledger/ledger_bodies.h"
#include "ledger/local/account_statement_order.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_party_rows.h"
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

// A statement line's transaction by its rowid.
constexpr std::string_view kTransactionBySeq =
    "SELECT id, date, number, type, status, description FROM ledger_transactions "
    "WHERE rowid = ?";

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
      accountStatementOrder(sql, businessId, row.text("ledger_account_id"));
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

}  // namespace quenvar
