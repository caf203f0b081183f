#include "ledger/local/account_statement_order.h"

#include "ledger/local/minor.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace quenvar {

namespace {

// The keys of an account's statement: per journal line of the account its transaction's rowid,
// date and creation time and the line's foreign debit minus credit; the order is made in memory,
// once per state of the book (AccountStatementKeys). Two ways to the same rows:
//  - kAccountKeys, for an account in few of the business's transactions: its lines from the index
//    of the lines by account (the CROSS JOIN keeps that order), each transaction looked up in the
//    statement index of the transactions (one step into it at a random place per line);
//  - kAccountKeysByScan, for a busy account (a cash box in most transactions): the statement
//    index read through in id order, each transaction's lines looked up by the lines' unique key
//    (transaction, line number), which follows the same order; at 1,000,000 transactions and
//    450,000 lines of the box about three times faster than the random steps.
constexpr std::string_view kAccountKeys =
    "SELECT t.rowid AS seq, t.date, t.created_at, "
    "l.foreign_debit_minor - l.foreign_credit_minor AS net "
    "FROM ledger_lines l CROSS JOIN ledger_transactions t ON t.id = l.transaction_id "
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

}  // namespace

std::shared_ptr<const StatementKeys> accountStatementOrder(Sql& sql, const std::string& businessId,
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

}  // namespace quenvar
