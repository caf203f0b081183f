#include "database/derived_tables.h"

#include "platform/sql.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quenvar {

namespace {

constexpr std::string_view kAccountBalancesTable =
    "CREATE TABLE ledger_account_balances (business_id TEXT NOT NULL, account_id TEXT NOT NULL, "
    "debit_minor INTEGER NOT NULL, credit_minor INTEGER NOT NULL, "
    "foreign_debit_minor INTEGER NOT NULL, foreign_credit_minor INTEGER NOT NULL, "
    "line_count INTEGER NOT NULL, "
    "CHECK (typeof(debit_minor) = 'integer' AND typeof(credit_minor) = 'integer' AND "
    "typeof(foreign_debit_minor) = 'integer' AND typeof(foreign_credit_minor) = 'integer'), "
    "PRIMARY KEY (business_id, account_id)) WITHOUT ROWID";

constexpr std::string_view kPartyBalancesTable =
    "CREATE TABLE ledger_party_balances (business_id TEXT NOT NULL, side TEXT NOT NULL, "
    "party_id TEXT NOT NULL, currency_code TEXT NOT NULL, "
    "debit_minor INTEGER NOT NULL, credit_minor INTEGER NOT NULL, "
    "foreign_debit_minor INTEGER NOT NULL, foreign_credit_minor INTEGER NOT NULL, "
    "line_count INTEGER NOT NULL, "
    "CHECK (typeof(debit_minor) = 'integer' AND typeof(credit_minor) = 'integer' AND "
    "typeof(foreign_debit_minor) = 'integer' AND typeof(foreign_credit_minor) = 'integer'), "
    "PRIMARY KEY (business_id, side, party_id, currency_code)) WITHOUT ROWID";

// One row per line that names a party, under the key a statement is ordered by (its transaction's
// date, creation time and rowid), with the line's foreign debit minus credit: a page of a party's
// statement is read from either end of the party's rows without reading the others.
constexpr std::string_view kPartyEntriesTable =
    "CREATE TABLE ledger_party_entries (business_id TEXT NOT NULL, side TEXT NOT NULL, "
    "party_id TEXT NOT NULL, currency_code TEXT NOT NULL, date TEXT NOT NULL, "
    "created_at TEXT NOT NULL, seq INTEGER NOT NULL, line INTEGER NOT NULL, "
    "net_minor INTEGER NOT NULL, "
    "PRIMARY KEY (business_id, side, party_id, currency_code, date, created_at, seq, line)) "
    "WITHOUT ROWID";

constexpr std::string_view kDaysTable =
    "CREATE TABLE ledger_transaction_days (business_id TEXT NOT NULL, date TEXT NOT NULL, "
    "type TEXT NOT NULL, transaction_count INTEGER NOT NULL, "
    "PRIMARY KEY (business_id, date, type)) WITHOUT ROWID";

// The search indexes hold no copy of the texts (contentless) and index them lowered the way
// LIKE compares (ASCII letters only), case-sensitively: a phrase of three characters or more
// matches exactly the rows whose column contains it as LIKE '%text%' finds them.
struct SearchIndex {
  const char* name;
  const char* table;
  std::vector<const char*> columns;
  bool dateKeyed = false;  // kept under transactionSearchKey instead of the rowid
};

const std::vector<SearchIndex>& searchIndexes() {
  // Never destroyed, like parts below.
  static const std::vector<SearchIndex>* const indexes = new std::vector<SearchIndex>{
      {"ledger_transactions_search",
       "ledger_transactions",
       {"number", "description", "reference"},
       true},
      {"ledger_invoice_lines_search",
       "ledger_invoice_lines",
       {"description", "ticket_number", "passenger"}},
      {"ledger_invoices_search", "ledger_invoices", {"walk_in_name"}},
  };
  return *indexes;
}

std::string searchTableStatement(const SearchIndex& index) {
  std::string columns;
  for (const char* column : index.columns) columns += std::string(column) + ", ";
  return "CREATE VIRTUAL TABLE " + std::string(index.name) + " USING fts5(" + columns +
         "content = '', tokenize = 'trigram case_sensitive 1')";
}

// "lower(r.a), lower(r.b)" for the row r ("new" or "old").
std::string loweredValues(const SearchIndex& index, const char* row) {
  std::string values;
  for (const char* column : index.columns) {
    if (!values.empty()) values += ", ";
    values += "lower(" + std::string(row) + "." + column + ")";
  }
  return values;
}

std::string columnList(const SearchIndex& index) {
  std::string out;
  for (const char* column : index.columns) out += std::string(", ") + column;
  return out;
}

// The key a row of the table is indexed under, and the condition for it to be indexed at all.
std::string searchKey(const SearchIndex& index, const std::string& row) {
  return index.dateKeyed ? transactionSearchKey(row) : row + ".rowid";
}

std::string searchKeyCondition(const SearchIndex& index, const std::string& row) {
  return index.dateKeyed ? " WHERE " + searchKey(index, row) + " IS NOT NULL" : "";
}

std::string searchInsert(const SearchIndex& index, const char* row) {
  return "INSERT INTO " + std::string(index.name) + " (rowid" + columnList(index) + ") SELECT " +
         searchKey(index, row) + ", " + loweredValues(index, row) + searchKeyCondition(index, row) +
         "; ";
}

std::string searchDelete(const SearchIndex& index, const char* row) {
  const std::string name = index.name;
  return "INSERT INTO " + name + " (" + name + ", rowid" + columnList(index) +
         ") SELECT 'delete', " + searchKey(index, row) + ", " + loweredValues(index, row) +
         searchKeyCondition(index, row) + "; ";
}

std::string searchUpdateColumns(const SearchIndex& index) {
  std::string out = index.dateKeyed ? "date" : "";
  for (const char* column : index.columns) {
    if (!out.empty()) out += ", ";
    out += column;
  }
  return out;
}

// Merging the search indexes' segments. FTS5 writes the rows of each committed transaction as a
// new segment and by default merges segments a little at a time inside the commits themselves:
// after every 64 leaf pages written, 64 pages of merging per level of the index, so that about
// one posting in sixty wrote a thousand pages more than the others. Here no commit merges on its
// own account (automerge 0, kept in the index's own settings, which an application of the same
// schema version reads as well); mergeSearchIndexes does the work in bounded steps while the
// database worker has nothing else to do. The bound when it never has: FTS5's crisis merge, which
// merges a level whole in the commit that gives it 16 segments (a level of small segments is
// quickly merged; the large levels fill only after thousands of commits).
constexpr int kAutomerge = 0;
// The pages one step merges at most: a few milliseconds of work, so that a job that arrives
// during a step waits little.
constexpr int kMergeStepPages = 64;

// The index's automerge setting as stored in its settings table; none when never set.
std::optional<std::int64_t> storedAutomerge(Sql& sql, const SearchIndex& index) {
  auto row = sql.selectOptional("SELECT v FROM \"" + std::string(index.name) +
                                "_config\" WHERE k = 'automerge'");
  if (!row) return std::nullopt;
  return row->optionalInteger("v");
}

void configureSearchIndexes(Sql& sql) {
  for (const SearchIndex& index : searchIndexes()) {
    if (storedAutomerge(sql, index) == kAutomerge) continue;
    const std::string name = index.name;
    sql.execute("INSERT INTO " + name + " (" + name + ", rank) VALUES ('automerge', ?)",
                {kAutomerge});
  }
}

// `text` with the first `marker` replaced by `by`.
std::string replaced(std::string text, std::string_view marker, std::string_view by) {
  const auto at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), by);
  return text;
}

// ---- the balances ----

// The four amounts of a line `r`, and the upsert that adds them to a balance row.
#define QUENVAR_AMOUNTS(r) \
  r ".debit_minor, " r ".credit_minor, " r ".foreign_debit_minor, " r ".foreign_credit_minor"
#define QUENVAR_ADD_AMOUNTS                                                       \
  "DO UPDATE SET debit_minor = debit_minor + excluded.debit_minor, "              \
  "credit_minor = credit_minor + excluded.credit_minor, "                         \
  "foreign_debit_minor = foreign_debit_minor + excluded.foreign_debit_minor, "    \
  "foreign_credit_minor = foreign_credit_minor + excluded.foreign_credit_minor, " \
  "line_count = line_count + 1; "
#define QUENVAR_SUBTRACT_AMOUNTS(r)                  \
  "SET debit_minor = debit_minor - " r               \
  ".debit_minor, "                                   \
  "credit_minor = credit_minor - " r                 \
  ".credit_minor, "                                  \
  "foreign_debit_minor = foreign_debit_minor - " r   \
  ".foreign_debit_minor, "                           \
  "foreign_credit_minor = foreign_credit_minor - " r \
  ".foreign_credit_minor, "                          \
  "line_count = line_count - 1 "

#define QUENVAR_ADD_LINE(r)                                                                        \
  "INSERT INTO ledger_account_balances VALUES (" r ".business_id, " r                              \
  ".account_id, " QUENVAR_AMOUNTS(                                                                 \
      r) ", 1) ON CONFLICT (business_id, account_id) " QUENVAR_ADD_AMOUNTS                         \
         "INSERT INTO ledger_party_balances SELECT " r ".business_id, 'customer', " r              \
         ".customer_id, " r ".currency_code, " QUENVAR_AMOUNTS(                                    \
             r) ", 1 WHERE " r                                                                     \
                ".customer_id IS NOT NULL "                                                        \
                "ON CONFLICT (business_id, side, party_id, currency_code) " QUENVAR_ADD_AMOUNTS    \
                "INSERT INTO ledger_party_balances SELECT " r ".business_id, 'supplier', " r       \
                ".supplier_id, " r                                                                 \
                ".currency_code, " QUENVAR_AMOUNTS(r) ", 1 WHERE " r                               \
                                                      ".supplier_id IS NOT NULL "                  \
                                                      "ON CONFLICT (business_id, side, party_id, " \
                                                      "currency_code) " QUENVAR_ADD_AMOUNTS

#define QUENVAR_PARTY_KEY(r, side, column)                                                   \
  "WHERE business_id = " r ".business_id AND side = '" side "' AND party_id = " r "." column \
  " AND currency_code = " r ".currency_code"
#define QUENVAR_REMOVE_LINE(r) \
  "UPDATE ledger_account_balances " QUENVAR_SUBTRACT_AMOUNTS(r)                                  \
  "WHERE business_id = " r ".business_id AND account_id = " r ".account_id; "                    \
  "DELETE FROM ledger_account_balances WHERE business_id = " r ".business_id AND account_id = " \
  r ".account_id AND line_count = 0; "                                                           \
  "UPDATE ledger_party_balances " QUENVAR_SUBTRACT_AMOUNTS(r)                                    \
  QUENVAR_PARTY_KEY(r, "customer", "customer_id") "; "                                           \
  "DELETE FROM ledger_party_balances " QUENVAR_PARTY_KEY(r, "customer", "customer_id")           \
  " AND line_count = 0; "                                                                        \
  "UPDATE ledger_party_balances " QUENVAR_SUBTRACT_AMOUNTS(r)                                    \
  QUENVAR_PARTY_KEY(r, "supplier", "supplier_id") "; "                                           \
  "DELETE FROM ledger_party_balances " QUENVAR_PARTY_KEY(r, "supplier", "supplier_id")           \
  " AND line_count = 0; "

constexpr std::string_view kAddLine = QUENVAR_ADD_LINE("new");
constexpr std::string_view kRemoveLine = QUENVAR_REMOVE_LINE("old");

// The balances computed from the lines, in the columns of the stored tables.
#define QUENVAR_SUMS                                                \
  "SUM(debit_minor), SUM(credit_minor), SUM(foreign_debit_minor), " \
  "SUM(foreign_credit_minor), COUNT(*)"
constexpr std::string_view kComputedAccountBalances =
    "SELECT business_id, account_id, " QUENVAR_SUMS
    " FROM ledger_lines GROUP BY business_id, account_id";
constexpr std::string_view kComputedPartyBalances =
    "SELECT business_id, 'customer', customer_id, currency_code, " QUENVAR_SUMS
    " FROM ledger_lines WHERE customer_id IS NOT NULL "
    "GROUP BY business_id, customer_id, currency_code UNION ALL "
    "SELECT business_id, 'supplier', supplier_id, currency_code, " QUENVAR_SUMS
    " FROM ledger_lines WHERE supplier_id IS NOT NULL "
    "GROUP BY business_id, supplier_id, currency_code";
constexpr std::string_view kComputedDays =
    "SELECT business_id, date, type, COUNT(*) FROM ledger_transactions "
    "GROUP BY business_id, date, type";

// The same sums over the lines whose (business, party) on a side lies after (?1, ?2) and up to
// (?3, ?4) (see kFillCustomerEntries): read from the index of the side's lines that leads with
// those columns, a range of keys after another; a key's lines are never split, so each group is
// whole in its range.
#define QUENVAR_FILL_PARTY_BALANCES(side, column)                                 \
  "INSERT INTO ledger_party_balances SELECT l.business_id, '" side "', l." column \
  ", l.currency_code, " QUENVAR_SUMS " FROM ledger_lines l WHERE l." column       \
  " IS NOT NULL AND "                                                             \
  "(l.business_id, l." column                                                     \
  ") {after} (?1, ?2){upto} "                                                     \
  "GROUP BY l.business_id, l." column ", l.currency_code"
// The accounts' sums over a range of the lines' rowids (?1 .. ?2), added to what the ranges
// before gave: a book has a few hundred accounts, so the table stays in the page cache however
// the lines are ordered, and no index of the lines by account is needed.
constexpr std::string_view kFillAccountBalances =
    "INSERT INTO ledger_account_balances SELECT business_id, account_id, " QUENVAR_SUMS
    " FROM ledger_lines WHERE rowid BETWEEN ?1 AND ?2 GROUP BY business_id, account_id "
    "ON CONFLICT (business_id, account_id) DO UPDATE SET "
    "debit_minor = debit_minor + excluded.debit_minor, "
    "credit_minor = credit_minor + excluded.credit_minor, "
    "foreign_debit_minor = foreign_debit_minor + excluded.foreign_debit_minor, "
    "foreign_credit_minor = foreign_credit_minor + excluded.foreign_credit_minor, "
    "line_count = line_count + excluded.line_count";
constexpr std::string_view kFillCustomerBalances =
    QUENVAR_FILL_PARTY_BALANCES("customer", "customer_id");
constexpr std::string_view kFillSupplierBalances =
    QUENVAR_FILL_PARTY_BALANCES("supplier", "supplier_id");
#undef QUENVAR_FILL_PARTY_BALANCES
constexpr std::string_view kFillDays =
    "INSERT INTO ledger_transaction_days SELECT business_id, date, type, COUNT(*) "
    "FROM ledger_transactions WHERE rowid BETWEEN ?1 AND ?2 GROUP BY business_id, date, type "
    "ON CONFLICT (business_id, date, type) DO UPDATE SET "
    "transaction_count = transaction_count + excluded.transaction_count";

#undef QUENVAR_SUMS
#undef QUENVAR_REMOVE_LINE
#undef QUENVAR_PARTY_KEY
#undef QUENVAR_ADD_LINE
#undef QUENVAR_SUBTRACT_AMOUNTS
#undef QUENVAR_ADD_AMOUNTS
#undef QUENVAR_AMOUNTS

// ---- the days ----

#define QUENVAR_ADD_DAY(r)                                                        \
  "INSERT INTO ledger_transaction_days VALUES (" r ".business_id, " r ".date, " r \
  ".type, 1) "                                                                    \
  "ON CONFLICT (business_id, date, type) DO UPDATE SET "                          \
  "transaction_count = transaction_count + 1; "
#define QUENVAR_REMOVE_DAY(r)                                                               \
  "UPDATE ledger_transaction_days SET transaction_count = transaction_count - 1 "           \
  "WHERE business_id = " r ".business_id AND date = " r ".date AND type = " r               \
  ".type; "                                                                                 \
  "DELETE FROM ledger_transaction_days WHERE business_id = " r ".business_id AND date = " r \
  ".date AND type = " r ".type AND transaction_count = 0; "

constexpr std::string_view kAddDay = QUENVAR_ADD_DAY("new");
constexpr std::string_view kRemoveDay = QUENVAR_REMOVE_DAY("old");

#undef QUENVAR_REMOVE_DAY
#undef QUENVAR_ADD_DAY

// ---- the party entries ----

// The entries of a line `l` on one side, with its transaction `t`: its columns, and the rows of the
// pair that name a party (a SELECT's result columns, FROM and WHERE).
#define QUENVAR_ENTRY(l, t, side, column)                                             \
  l ".business_id, '" side "', " l "." column ", " l ".currency_code, " t ".date, " t \
    ".created_at, " t ".rowid, " l ".rowid, " l ".foreign_debit_minor - " l           \
    ".foreign_credit_minor"
#define QUENVAR_ENTRY_KEY(l, t, side, column)                                         \
  l ".business_id, '" side "', " l "." column ", " l ".currency_code, " t ".date, " t \
    ".created_at, " t ".rowid, " l ".rowid"
#define QUENVAR_ENTRY_COLUMNS \
  "(business_id, side, party_id, currency_code, date, created_at, seq, line)"

// A line added or removed: its entries with its transaction (none while the transaction is not
// there; the transaction's own triggers add them when it comes).
#define QUENVAR_LINE_ENTRIES(r, side, column)                                                 \
  "SELECT " QUENVAR_ENTRY(r, "t", side, column) " FROM ledger_transactions t WHERE t.id = " r \
                                                ".transaction_id AND " r "." column " IS NOT NULL"
#define QUENVAR_LINE_ENTRY_KEYS(r, side, column)                                                  \
  "SELECT " QUENVAR_ENTRY_KEY(r, "t", side, column) " FROM ledger_transactions t WHERE t.id = " r \
                                                    ".transaction_id AND " r "." column           \
                                                    " IS NOT NULL"
constexpr std::string_view kAddLineEntries =
    "INSERT INTO ledger_party_entries " QUENVAR_LINE_ENTRIES("new", "customer", "customer_id") "; "
    "INSERT INTO ledger_party_entries " QUENVAR_LINE_ENTRIES("new", "supplier", "supplier_id") "; ";
constexpr std::string_view kRemoveLineEntries =
    "DELETE FROM ledger_party_entries WHERE " QUENVAR_ENTRY_COLUMNS " IN (" QUENVAR_LINE_ENTRY_KEYS(
        "old", "customer",
        "customer_id") " UNION ALL " QUENVAR_LINE_ENTRY_KEYS("old", "supplier",
                                                             "supplier_id") "); ";

// A transaction added or removed: the entries of the lines it already has (a row replaced by
// INSERT OR REPLACE comes back under a new rowid with its lines still there).
#define QUENVAR_TRANSACTION_ENTRIES(r, side, column)                                               \
  "SELECT " QUENVAR_ENTRY("l", r, side, column) " FROM ledger_lines l WHERE l.transaction_id = " r \
                                                ".id AND l." column " IS NOT NULL"
#define QUENVAR_TRANSACTION_ENTRY_KEYS(r, side, column) \
  "SELECT " QUENVAR_ENTRY_KEY("l", r, side, column) " FROM ledger_lines l WHERE "           \
  "l.transaction_id = " r ".id AND l." column " IS NOT NULL"
constexpr std::string_view kAddTransactionEntries =
    "INSERT INTO ledger_party_entries " QUENVAR_TRANSACTION_ENTRIES("new", "customer",
                                                                    "customer_id") "; "
    "INSERT INTO ledger_party_entries " QUENVAR_TRANSACTION_ENTRIES("new", "supplier",
                                                                    "supplier_id") "; ";
constexpr std::string_view kRemoveTransactionEntries =
    "DELETE FROM ledger_party_entries WHERE " QUENVAR_ENTRY_COLUMNS
    " IN (" QUENVAR_TRANSACTION_ENTRY_KEYS(
        "old", "customer",
        "customer_id") " UNION ALL " QUENVAR_TRANSACTION_ENTRY_KEYS("old", "supplier",
                                                                    "supplier_id") "); ";

// Every entry computed from the rows, in the stored table's columns.
constexpr std::string_view kComputedPartyEntries =
    "SELECT " QUENVAR_ENTRY("l", "t", "customer", "customer_id")
    " FROM ledger_lines l JOIN ledger_transactions t ON t.id = l.transaction_id "
    "WHERE l.customer_id IS NOT NULL UNION ALL "
    "SELECT " QUENVAR_ENTRY("l", "t", "supplier", "supplier_id")
    " FROM ledger_lines l JOIN ledger_transactions t ON t.id = l.transaction_id "
    "WHERE l.supplier_id IS NOT NULL";
// The entries of one side of the lines whose (business, party) lies after (?1, ?2) ("{after}":
// ">" or ">=") and up to (?3, ?4) when "{upto}" asks for it, in the order of the table's key:
// filled a party range after another, the table grows at its end instead of at random places (at
// 1,000,000 transactions that is 9 s instead of 45 s, the page cache being small). The CROSS JOIN
// reads each range from the lines' index whatever SQLite guesses: started from the transactions,
// every range would step through all of them.
#define QUENVAR_FILL_ENTRIES(side, column)                                                   \
  "INSERT INTO ledger_party_entries SELECT " QUENVAR_ENTRY("l", "t", side, column)         \
  " FROM ledger_lines l CROSS JOIN ledger_transactions t ON t.id = l.transaction_id "      \
  "WHERE l." column " IS NOT NULL AND (l.business_id, l." column ") {after} (?1, ?2){upto} " \
  "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8"
constexpr std::string_view kFillCustomerEntries = QUENVAR_FILL_ENTRIES("customer", "customer_id");
constexpr std::string_view kFillSupplierEntries = QUENVAR_FILL_ENTRIES("supplier", "supplier_id");
#undef QUENVAR_FILL_ENTRIES

#undef QUENVAR_TRANSACTION_ENTRY_KEYS
#undef QUENVAR_TRANSACTION_ENTRIES
#undef QUENVAR_LINE_ENTRY_KEYS
#undef QUENVAR_LINE_ENTRIES
#undef QUENVAR_ENTRY_COLUMNS
#undef QUENVAR_ENTRY_KEY
#undef QUENVAR_ENTRY

// ---- the account entries ----

// One row per line of a cash or bank account (an account that a row of ledger_cash_accounts
// names), under the key its statement is ordered by, with the line's foreign debit minus credit:
// a page of the account's statement is read from either end of its rows, as a party's is.
constexpr std::string_view kAccountEntriesTable =
    "CREATE TABLE ledger_account_entries (business_id TEXT NOT NULL, account_id TEXT NOT NULL, "
    "date TEXT NOT NULL, created_at TEXT NOT NULL, seq INTEGER NOT NULL, line INTEGER NOT NULL, "
    "net_minor INTEGER NOT NULL, "
    "PRIMARY KEY (business_id, account_id, date, created_at, seq, line)) WITHOUT ROWID";

// Whether the line `r` is on the account of a cash or bank account.
#define QUENVAR_BOX_LINE(r)                                                            \
  "EXISTS (SELECT 1 FROM ledger_cash_accounts c WHERE c.business_id = " r ".business_id " \
  "AND c.ledger_account_id = " r ".account_id)"
#define QUENVAR_ACCOUNT_ENTRY(l, t)                                                     \
  l ".business_id, " l ".account_id, " t ".date, " t ".created_at, " t ".rowid, " l \
    ".rowid, " l ".foreign_debit_minor - " l ".foreign_credit_minor"
#define QUENVAR_ACCOUNT_ENTRY_KEY(l, t) \
  l ".business_id, " l ".account_id, " t ".date, " t ".created_at, " t ".rowid, " l ".rowid"
#define QUENVAR_ACCOUNT_ENTRY_COLUMNS "(business_id, account_id, date, created_at, seq, line)"

// A line added or removed (none while its transaction is not there, as for the party entries).
constexpr std::string_view kAddLineAccountEntry =
    "INSERT INTO ledger_account_entries SELECT " QUENVAR_ACCOUNT_ENTRY("new", "t")
    " FROM ledger_transactions t WHERE t.id = new.transaction_id AND " QUENVAR_BOX_LINE("new")
    "; ";
constexpr std::string_view kRemoveLineAccountEntry =
    "DELETE FROM ledger_account_entries WHERE " QUENVAR_ACCOUNT_ENTRY_COLUMNS
    " IN (SELECT " QUENVAR_ACCOUNT_ENTRY_KEY("old", "t")
    " FROM ledger_transactions t WHERE t.id = old.transaction_id); ";
// A transaction added or removed: the entries of the lines it has.
constexpr std::string_view kAddTransactionAccountEntries =
    "INSERT INTO ledger_account_entries SELECT " QUENVAR_ACCOUNT_ENTRY("l", "new")
    " FROM ledger_lines l WHERE l.transaction_id = new.id AND " QUENVAR_BOX_LINE("l") "; ";
constexpr std::string_view kRemoveTransactionAccountEntries =
    "DELETE FROM ledger_account_entries WHERE " QUENVAR_ACCOUNT_ENTRY_COLUMNS
    " IN (SELECT " QUENVAR_ACCOUNT_ENTRY_KEY("l", "old")
    " FROM ledger_lines l WHERE l.transaction_id = old.id); ";
// A cash or bank account added, removed or moved to another account: the entries of that
// account's lines, unless another cash or bank account names the account as well.
#define QUENVAR_OTHER_BOX(r, other)                                                     \
  "EXISTS (SELECT 1 FROM ledger_cash_accounts c WHERE c.business_id = " r ".business_id " \
  "AND c.ledger_account_id = " r ".ledger_account_id" other ")"
constexpr std::string_view kAddBoxEntries =
    "INSERT INTO ledger_account_entries SELECT " QUENVAR_ACCOUNT_ENTRY("l", "t")
    " FROM ledger_lines l CROSS JOIN ledger_transactions t ON t.id = l.transaction_id "
    "WHERE l.account_id = new.ledger_account_id AND l.business_id = new.business_id AND "
    "NOT " QUENVAR_OTHER_BOX("new", " AND c.id <> new.id") " ORDER BY 1, 2, 3, 4, 5, 6; ";
constexpr std::string_view kRemoveBoxEntries =
    "DELETE FROM ledger_account_entries WHERE business_id = old.business_id AND "
    "account_id = old.ledger_account_id AND NOT " QUENVAR_OTHER_BOX("old", "") "; ";
#undef QUENVAR_OTHER_BOX

// Every account entry computed from the rows, and the fill: the lines of each cash or bank
// account's account, in the order of the table's key.
constexpr std::string_view kComputedAccountEntries =
    "SELECT " QUENVAR_ACCOUNT_ENTRY("l", "t")
    " FROM ledger_lines l JOIN ledger_transactions t ON t.id = l.transaction_id WHERE "
    QUENVAR_BOX_LINE("l");
constexpr std::string_view kFillAccountEntries =
    "INSERT INTO ledger_account_entries SELECT " QUENVAR_ACCOUNT_ENTRY("l", "t")
    " FROM (SELECT DISTINCT business_id, ledger_account_id FROM ledger_cash_accounts) c "
    "CROSS JOIN ledger_lines l ON l.account_id = c.ledger_account_id "
    "AND l.business_id = c.business_id "
    "CROSS JOIN ledger_transactions t ON t.id = l.transaction_id ORDER BY 1, 2, 3, 4, 5, 6";

#undef QUENVAR_ACCOUNT_ENTRY_COLUMNS
#undef QUENVAR_ACCOUNT_ENTRY_KEY
#undef QUENVAR_ACCOUNT_ENTRY
#undef QUENVAR_BOX_LINE

// ---- the open charges ----

// One row per charge of a party that is not settled in full: a posted transaction of a charging
// type with lines of the party on the charged side (a customer's foreign debits of a sale or an
// opening balance; a supplier's foreign credits of a purchase, an opening balance or a sale's
// supplier share), under the key the payment form lists them by (business, side, party, the
// transaction's date, creation time and rowid), with what it charged and what posted payments of
// that party allocated to it. A party's open items are read from its rows alone, however many
// settled charges and other lines it has.
constexpr std::string_view kOpenChargesTable =
    "CREATE TABLE ledger_open_charges (business_id TEXT NOT NULL, side TEXT NOT NULL, "
    "party_id TEXT NOT NULL, date TEXT NOT NULL, created_at TEXT NOT NULL, seq INTEGER NOT NULL, "
    "transaction_id TEXT NOT NULL, number TEXT, exchange_rate TEXT NOT NULL, "
    "charged_minor INTEGER NOT NULL, paid_minor INTEGER NOT NULL, "
    "PRIMARY KEY (business_id, side, party_id, date, created_at, seq)) WITHOUT ROWID";
// The rows of one charge: a payment's check of one allocation, and the triggers' refresh.
constexpr std::string_view kOpenChargesByTransaction =
    "CREATE INDEX ledger_open_charges_transaction ON ledger_open_charges (transaction_id)";

// The charges on one side among the transactions `t` that `which` picks, each with what posted
// payments of the party allocated to it, in the stored table's columns: only the allocations of
// payments made with this party count (a sale can be a charge of a customer and of a supplier at
// once): a payment record of the party (a customer's receipt, a supplier's payment), or an
// offset that names the party on its own side. An offset between a customer and its linked
// supplier record may settle one such sale on both sides under its one payment record: an
// allocation whose id names the other side ("<payment>:<side>:<charge>") is that side's and
// does not count here. Payments and lines of another business than the charge's never count.
// The types are tested by at most two values a list: SQLite looks a longer list of constants up
// in a temporary table, made for every run of the statement (with a page cache of its own).
// From each transaction to its own lines: the CROSS JOIN keeps that order, the "+" keeps SQLite
// from reading them among all the party's lines, and the groups by rowid keep a fill's range of
// rowids a range (grouped by id, SQLite walked every transaction in the order of the ids).
// clang-format off
#define QUENVAR_CHARGE_ROWS(which, side, column, amount, otherSide, types)                     \
  "SELECT t.business_id, '" side "', l." column ", t.date, t.created_at, t.rowid, t.id, "      \
  "t.number, t.exchange_rate, SUM(l." amount ") AS charged, "                                  \
  "(SELECT COALESCE(SUM(a.amount_minor), 0) FROM ledger_allocations a "                        \
  "JOIN ledger_payments p ON p.id = a.payment_id "                                             \
  "JOIN ledger_transactions pt ON pt.id = p.transaction_id "                                   \
  "WHERE a.target_transaction_id = t.id AND pt.status = 'Posted' "                             \
  "AND p.business_id = t.business_id AND pt.business_id = t.business_id "                      \
  "AND (p.party_id = l." column " OR pt." column " = l." column ") "                          \
  "AND a.id <> p.id || ':" otherSide ":' || t.id) AS paid "                                    \
  "FROM ledger_transactions t CROSS JOIN ledger_lines l ON l.transaction_id = t.id "           \
  "WHERE " which " AND t.status = 'Posted' AND " types " "                                     \
  "AND +l.business_id = t.business_id AND +l." column " IS NOT NULL AND l." amount " > 0 "     \
  "GROUP BY t.rowid, l." column " HAVING charged > paid"
#define QUENVAR_CUSTOMER_CHARGES(which)                                                        \
  QUENVAR_CHARGE_ROWS(which, "customer", "customer_id", "foreign_debit_minor", "supplier",     \
                      "t.type IN ('Sale', 'OpeningBalance')")
#define QUENVAR_SUPPLIER_CHARGES(which)                                                        \
  QUENVAR_CHARGE_ROWS(which, "supplier", "supplier_id", "foreign_credit_minor", "customer",    \
                      "(t.type IN ('Purchase', 'Sale') OR t.type = 'OpeningBalance')")
// clang-format on

// The charges of the transactions that `targets` names made again from the rows: what a change
// of a charge, its lines, its allocations, or a payment allocated to it leaves of it. `targets`
// is one id (an expression), or with `many` a query of ids; a trigger that names one charge
// gives its id, so that the common writes build no list of ids (SQLite makes a temporary table,
// with a page cache of its own, for every list a statement reads).
std::string refreshedCharges(const std::string& targets, bool many = false) {
  const std::string match = many ? " IN (" + targets + ")" : " = " + targets;
  const std::string which = "t.id" + match;
  return "DELETE FROM ledger_open_charges WHERE transaction_id" + match +
         "; INSERT INTO ledger_open_charges " +
         replaced(std::string(QUENVAR_CUSTOMER_CHARGES("{which}")), "{which}", which) +
         "; INSERT INTO ledger_open_charges " +
         replaced(std::string(QUENVAR_SUPPLIER_CHARGES("{which}")), "{which}", which) + "; ";
}

// What a row of each table touches: a line its transaction; a transaction itself and, as a
// payment's transaction, the charges its payment allocated to; a payment those charges; an
// allocation its charge.
std::string lineCharges(const char* r) { return std::string(r) + ".transaction_id"; }
std::string transactionCharge(const char* r) { return std::string(r) + ".id"; }
std::string paidByTransaction(const char* r) {
  return "SELECT a.target_transaction_id FROM ledger_payments p CROSS JOIN ledger_allocations a "
         "ON a.payment_id = p.id WHERE p.transaction_id = " +
         std::string(r) + ".id";
}
std::string paidByPayment(const char* r) {
  return "SELECT a.target_transaction_id FROM ledger_allocations a WHERE a.payment_id = " +
         std::string(r) + ".id";
}
std::string allocationCharge(const char* r) {
  return std::string(r) + ".target_transaction_id";
}

// Every open charge computed from the rows, and those of a range of the transactions' rowids
// (?1 .. ?2) for the fill.
constexpr std::string_view kComputedOpenCharges =
    QUENVAR_CUSTOMER_CHARGES("1") " UNION ALL " QUENVAR_SUPPLIER_CHARGES("1");
constexpr std::string_view kFillCustomerCharges =
    "INSERT INTO ledger_open_charges " QUENVAR_CUSTOMER_CHARGES("t.rowid BETWEEN ?1 AND ?2");
constexpr std::string_view kFillSupplierCharges =
    "INSERT INTO ledger_open_charges " QUENVAR_SUPPLIER_CHARGES("t.rowid BETWEEN ?1 AND ?2");
#undef QUENVAR_SUPPLIER_CHARGES
#undef QUENVAR_CUSTOMER_CHARGES
#undef QUENVAR_CHARGE_ROWS

// A statement's lines look their transactions up by id: with every column the statement shows in
// this index, each is one step into the index instead of two (the id's own index, then the row).
constexpr std::string_view kStatementIndex =
    "CREATE INDEX ledger_transactions_statement ON ledger_transactions "
    "(id, business_id, date, created_at, type, status, number, description)";

// The reversals of a transaction: the pull of a server's reversal and the undoing of a refused
// one look up the device's own reversals of the transaction by it. A plain index (no WHERE): a
// copy of the database checked before a restore may hold an index of its own on a table only
// when it is plain.
constexpr std::string_view kReversalIndex =
    "CREATE INDEX ledger_transactions_reversal ON ledger_transactions (reversal_of_id)";

struct Derived {
  const char* type;  // "table", "index" or "trigger" as sqlite_master names it
  std::string name;
  std::string create;
};

// The three triggers that keep a derived object with `table`: the insert adds the new row, the
// delete removes the old one, the update (of `updateOf`, every column when empty) does both.
// With a `concerns` condition of a row (its "{r}" standing for "new" or "old") a trigger runs
// only for a row it holds for (the update: when it holds for the old row or the new one).
void addTriggers(std::vector<Derived>& out, const std::string& prefix, const std::string& table,
                 const std::string& updateOf, const std::string& addNew,
                 const std::string& removeOld, const std::string& concerns = {}) {
  const auto of = [&](const char* row) {
    std::string condition = concerns;
    while (condition.find("{r}") != std::string::npos) condition = replaced(condition, "{r}", row);
    return "(" + condition + ")";
  };
  const auto trigger = [&](const std::string& suffix, const std::string& event,
                           const std::string& when, const std::string& body) {
    const std::string name = prefix + "_" + suffix;
    out.push_back({"trigger", name,
                   "CREATE TRIGGER " + name + " AFTER " + event + " ON " + table +
                       (concerns.empty() ? "" : " WHEN " + when) + " BEGIN " + body + "END"});
  };
  trigger("insert", "INSERT", of("new"), addNew);
  trigger("delete", "DELETE", of("old"), removeOld);
  trigger("update", updateOf.empty() ? "UPDATE" : "UPDATE OF " + updateOf,
          of("old") + " OR " + of("new"), removeOld + addNew);
}

// One statement of a part's fill: it reads the rows of `source` whose rowids lie in ?1 .. ?2.
// `cost` weighs a row of the source against the rows of the other fills, for the progress.
// A fill by key (keyColumn given) reads instead the lines whose column is not null, by ranges of
// (business_id, column) in the order of the index of the lines that leads with them
// (kFillCustomerEntries).
// A whole fill (whole set) is one statement without bounds, over rows that are not only the
// source's own; the source's rows weigh it for the progress, which its steps tell as it runs.
struct Fill {
  std::string source;
  std::string statement;
  double cost = 1;
  std::string keyColumn = {};
  bool whole = false;
  // For a whole fill: the steps of SQLite's machine it takes per row of its source, about.
  double stepsPerRow = 0;
};

// The last version of the earlier state of the derived objects (see kSetStateTable below).
constexpr int kLastSetVersion = 3;

// A part of the derived objects: objects that are made, filled and dropped together, and that
// nothing outside the part depends on. Its version is raised whenever its definition or the way
// it is filled changes (and its heldSinceSetVersion becomes kLastSetVersion + 1: no file of the
// earlier state holds the new form); a file whose part has another version, or misses one of its
// objects, or holds one of another definition, has that part made again (and only that part).
struct Part {
  std::string name;  // its row in ledger_derived_state
  int version;
  // The first version of the earlier state (one version for every object) whose files hold this
  // part exactly as it is: such a file keeps it.
  int heldSinceSetVersion;
  std::vector<Derived> objects;  // in the order they are made; dropped in the reverse order
  std::vector<Fill> fills;
  // A source whose rows the making of the objects reads (an index fills itself), and its cost.
  std::string madeFrom;
  double makeCost = 0;
  // Parts whose objects this part's triggers are on: made again whenever one of them is (a
  // dropped table takes its triggers with it).
  std::vector<std::string> dependsOn = {};
};

// The days of the statements kept in an entries table (the party or the account entries): per
// statement (the entries' `key` columns) and date, the number of its lines (transactions, whose
// entries are summed into one line) on that day and the sum of their entries. A statement's
// length is the sum of its days, and its line at a given place is found by walking its days
// instead of counting every line before it.
struct StatementDays {
  std::string entries;  // the entries table
  std::string table;    // the days table
  std::vector<std::string> key;
  // The fill's cost and SQLite's steps per line of the book (Fill::cost, Fill::stepsPerRow).
  double fillCost;
  double fillSteps;
};

std::string joinedColumns(const std::vector<std::string>& columns, const std::string& prefix = {}) {
  std::string out;
  for (const std::string& column : columns) {
    if (!out.empty()) out += ", ";
    out += prefix + column;
  }
  return out;
}

// "a = r.a AND b = r.b" over the key and the date.
std::string sameDay(const StatementDays& days, const std::string& r) {
  std::string out;
  for (const std::string& column : days.key) out += column + " = " + r + "." + column + " AND ";
  return out + "date = " + r + ".date";
}

std::string daysTableStatement(const StatementDays& days) {
  std::string columns;
  for (const std::string& column : days.key) columns += column + " TEXT NOT NULL, ";
  return "CREATE TABLE " + days.table + " (" + columns +
         "date TEXT NOT NULL, transaction_count INTEGER NOT NULL, net_minor INTEGER NOT NULL, "
         "CHECK (typeof(net_minor) = 'integer'), PRIMARY KEY (" +
         joinedColumns(days.key) + ", date)) WITHOUT ROWID";
}

// The days computed from entries (a table or a query in parentheses).
std::string computedDays(const StatementDays& days, const std::string& entries) {
  const std::string key = joinedColumns(days.key);
  return "SELECT " + key + ", date, COUNT(*), SUM(net) FROM (SELECT " + key +
         ", date, created_at, seq, SUM(net_minor) AS net FROM " + entries + " GROUP BY " + key +
         ", date, created_at, seq) GROUP BY " + key + ", date";
}

// The days computed from the rows: `entries` computes the entries in the entries table's columns.
std::string daysOfRows(const StatementDays& days, std::string_view entries) {
  return "WITH e (" + joinedColumns(days.key) +
         ", date, created_at, seq, line, net_minor) AS (" + std::string(entries) + ") " +
         computedDays(days, "e");
}

Part statementDaysPart(const std::string& name, const std::string& entriesPart,
                       const StatementDays& days) {
  Part part{name, 1, kLastSetVersion + 1, {}, {}, {}, 0, {entriesPart}};
  part.objects = {{"table", days.table, daysTableStatement(days)}};
  // Whether the entry `r` is the only one of its transaction in the statement (the entry added
  // is in the table already; the one removed is not any more).
  const auto alone = [&](const std::string& r, bool added) {
    return "NOT EXISTS (SELECT 1 FROM " + days.entries + " WHERE " + sameDay(days, r) +
           " AND created_at = " + r + ".created_at AND seq = " + r + ".seq" +
           (added ? " AND line <> " + r + ".line" : "") + ")";
  };
  const std::string add = "INSERT INTO " + days.table + " VALUES (" +
                          joinedColumns(days.key, "new.") + ", new.date, " + alone("new", true) +
                          ", new.net_minor) ON CONFLICT (" + joinedColumns(days.key) +
                          ", date) DO UPDATE SET transaction_count = transaction_count + "
                          "excluded.transaction_count, net_minor = net_minor + "
                          "excluded.net_minor; ";
  const std::string remove =
      "UPDATE " + days.table + " SET transaction_count = transaction_count - " +
      alone("old", false) + ", net_minor = net_minor - old.net_minor WHERE " +
      sameDay(days, "old") + "; DELETE FROM " + days.table + " WHERE " + sameDay(days, "old") +
      " AND transaction_count = 0; ";
  addTriggers(part.objects, days.table, days.entries, "", add, remove);
  Fill fill{"ledger_lines", "INSERT INTO " + days.table + " " + computedDays(days, days.entries),
            days.fillCost};
  fill.whole = true;
  fill.stepsPerRow = days.fillSteps;
  part.fills = {fill};
  return part;
}

const StatementDays& partyDays() {
  static const StatementDays* const days = new StatementDays{
      "ledger_party_entries", "ledger_party_days",
      {"business_id", "side", "party_id", "currency_code"},
      // Measured as the costs of parts() were: about 2.2 microseconds a line of the book.
      1.1, 41};
  return *days;
}

const StatementDays& accountDays() {
  static const StatementDays* const days = new StatementDays{
      "ledger_account_entries", "ledger_account_days", {"business_id", "account_id"},
      // Only the lines of cash and bank accounts: about 0.3 microseconds a line of the book.
      0.15, 11};
  return *days;
}

// Every part in the order it is made. Never destroyed: a database worker may still open a file
// while the program's statics are being torn down.
const std::vector<Part>& parts() {
  static const std::vector<Part>* const all = new std::vector<Part>([] {
    std::vector<Part> out;
    // The costs per row read, relative to a line summed into a balance (about 2 microseconds),
    // were measured on a generated book of 100,000 transactions and 215,000 lines.
    Part balances{"balances", 1, 1, {}, {}, {}, 0};
    balances.objects = {
        {"table", "ledger_account_balances", std::string(kAccountBalancesTable)},
        {"table", "ledger_party_balances", std::string(kPartyBalancesTable)},
    };
    addTriggers(balances.objects, "ledger_lines_derived", "ledger_lines", "", std::string(kAddLine),
                std::string(kRemoveLine));
    balances.fills = {{"ledger_lines", std::string(kFillAccountBalances), 0.5, {}},
                      {"ledger_lines", std::string(kFillCustomerBalances), 0.25, "customer_id"},
                      {"ledger_lines", std::string(kFillSupplierBalances), 0.25, "supplier_id"}};
    out.push_back(std::move(balances));

    Part days{"transaction_days", 1, 1, {}, {}, {}, 0};
    days.objects = {{"table", "ledger_transaction_days", std::string(kDaysTable)}};
    addTriggers(days.objects, "ledger_transactions_days", "ledger_transactions",
                "business_id, date, type", std::string(kAddDay), std::string(kRemoveDay));
    days.fills = {{"ledger_transactions", std::string(kFillDays), 0.7, {}}};
    out.push_back(std::move(days));

    Part statement{"transactions_statement", 1, 2, {}, {}, "ledger_transactions", 1.2};
    statement.objects = {{"index", "ledger_transactions_statement", std::string(kStatementIndex)}};
    out.push_back(std::move(statement));

    Part reversals{"transactions_reversal", 1, kLastSetVersion + 1, {}, {}, "ledger_transactions",
                   0.1};
    reversals.objects = {{"index", "ledger_transactions_reversal", std::string(kReversalIndex)}};
    out.push_back(std::move(reversals));

    Part entries{"party_entries", 1, 3, {}, {}, {}, 0};
    entries.objects = {{"table", "ledger_party_entries", std::string(kPartyEntriesTable)}};
    addTriggers(entries.objects, "ledger_lines_entries", "ledger_lines",
                "transaction_id, business_id, currency_code, foreign_debit_minor, "
                "foreign_credit_minor, customer_id, supplier_id",
                std::string(kAddLineEntries), std::string(kRemoveLineEntries));
    addTriggers(entries.objects, "ledger_transactions_entries", "ledger_transactions",
                "id, date, created_at", std::string(kAddTransactionEntries),
                std::string(kRemoveTransactionEntries));
    entries.fills = {{"ledger_lines", std::string(kFillCustomerEntries), 1.5, "customer_id"},
                     {"ledger_lines", std::string(kFillSupplierEntries), 1.5, "supplier_id"}};
    out.push_back(std::move(entries));
    out.push_back(statementDaysPart("party_days", "party_entries", partyDays()));

    Part accountEntries{"account_entries", 1, kLastSetVersion + 1, {}, {}, {}, 0};
    accountEntries.objects = {
        {"table", "ledger_account_entries", std::string(kAccountEntriesTable)}};
    addTriggers(accountEntries.objects, "ledger_lines_account_entries", "ledger_lines",
                "transaction_id, business_id, account_id, foreign_debit_minor, "
                "foreign_credit_minor",
                std::string(kAddLineAccountEntry), std::string(kRemoveLineAccountEntry));
    addTriggers(accountEntries.objects, "ledger_transactions_account_entries",
                "ledger_transactions", "id, date, created_at",
                std::string(kAddTransactionAccountEntries),
                std::string(kRemoveTransactionAccountEntries));
    // A cash account's other columns change in place (an upsert sets them all): only a change
    // of the account it names moves entries.
    const std::string boxTrigger = "ledger_cash_accounts_account_entries";
    accountEntries.objects.push_back(
        {"trigger", boxTrigger + "_insert",
         "CREATE TRIGGER " + boxTrigger + "_insert AFTER INSERT ON ledger_cash_accounts BEGIN " +
             std::string(kAddBoxEntries) + "END"});
    accountEntries.objects.push_back(
        {"trigger", boxTrigger + "_delete",
         "CREATE TRIGGER " + boxTrigger + "_delete AFTER DELETE ON ledger_cash_accounts BEGIN " +
             std::string(kRemoveBoxEntries) + "END"});
    accountEntries.objects.push_back(
        {"trigger", boxTrigger + "_update",
         "CREATE TRIGGER " + boxTrigger +
             "_update AFTER UPDATE OF business_id, ledger_account_id ON ledger_cash_accounts "
             "WHEN old.business_id IS NOT new.business_id OR "
             "old.ledger_account_id IS NOT new.ledger_account_id BEGIN " +
             std::string(kRemoveBoxEntries) + std::string(kAddBoxEntries) + "END"});
    // About 1 microsecond and 11 of SQLite's steps per line of the book.
    Fill boxLines{"ledger_lines", std::string(kFillAccountEntries), 0.5};
    boxLines.whole = true;
    boxLines.stepsPerRow = 11;
    accountEntries.fills = {boxLines};
    out.push_back(std::move(accountEntries));
    out.push_back(statementDaysPart("account_days", "account_entries", accountDays()));

    // Kept by whatever changes a charge: its transaction and lines, the allocations to it, the
    // payments of those allocations and the payments' transactions.
    Part charges{"open_charges", 1, kLastSetVersion + 1, {}, {}, {}, 0};
    charges.objects = {{"table", "ledger_open_charges", std::string(kOpenChargesTable)},
                       {"index", "ledger_open_charges_transaction",
                        std::string(kOpenChargesByTransaction)}};
    const auto refreshing = [&charges](const std::string& name, const std::string& table,
                                       const std::string& updateOf,
                                       std::string (*touched)(const char*), bool many,
                                       const std::string& concerns = {}) {
      addTriggers(charges.objects, name, table, updateOf,
                  refreshedCharges(touched("new"), many), refreshedCharges(touched("old"), many),
                  concerns);
    };
    refreshing("ledger_lines_open_charges", "ledger_lines",
               "transaction_id, business_id, foreign_debit_minor, foreign_credit_minor, "
               "customer_id, supplier_id",
               lineCharges, false, "{r}.customer_id IS NOT NULL OR {r}.supplier_id IS NOT NULL");
    refreshing("ledger_transactions_open_charges", "ledger_transactions",
               "id, business_id, type, status, number, date, created_at, exchange_rate",
               transactionCharge, false);
    // A payment's transaction: only once its payment row is there (a posting writes the row
    // after the transaction, and the allocations after the row).
    refreshing("ledger_transactions_paid_charges", "ledger_transactions",
               "id, business_id, status, customer_id, supplier_id", paidByTransaction, true,
               "EXISTS (SELECT 1 FROM ledger_payments WHERE transaction_id = {r}.id)");
    refreshing("ledger_payments_open_charges", "ledger_payments",
               "id, business_id, transaction_id, party_id", paidByPayment, true,
               "EXISTS (SELECT 1 FROM ledger_allocations WHERE payment_id = {r}.id)");
    refreshing("ledger_allocations_open_charges", "ledger_allocations", "", allocationCharge,
               false);
    charges.fills = {{"ledger_transactions", std::string(kFillCustomerCharges), 1.0, {}},
                     {"ledger_transactions", std::string(kFillSupplierCharges), 1.0, {}}};
    out.push_back(std::move(charges));

    for (const SearchIndex& index : searchIndexes()) {
      // The transactions' index took its keys in version 2 of the earlier state.
      Part search{index.name, 1, index.dateKeyed ? 2 : 1, {}, {}, {}, 0};
      search.objects = {{"table", index.name, searchTableStatement(index)}};
      addTriggers(search.objects, index.name, index.table, searchUpdateColumns(index),
                  searchInsert(index, "new"), searchDelete(index, "old"));
      const std::string condition = searchKeyCondition(index, index.table);
      search.fills = {{index.table,
                       "INSERT INTO " + std::string(index.name) + " (rowid" + columnList(index) +
                           ") SELECT " + searchKey(index, index.table) + ", " +
                           loweredValues(index, index.table) + " FROM " + index.table +
                           " WHERE rowid BETWEEN ?1 AND ?2" +
                           (condition.empty() ? "" : " AND" + condition.substr(6)),
                       1.3 * static_cast<double>(index.columns.size()),
                       {}}};
      out.push_back(std::move(search));
    }
    return out;
  }());
  return *all;
}

// The state: one row per part with the version of the part the file holds. Files of earlier
// builds hold one version for every object (kSetStateTable); the last of those versions is
// kLastSetVersion, and a part is held by such a file when the file's version is at least the
// part's heldSinceSetVersion. An earlier build that opens a later file drops and makes again
// every object it knows, the state table with them, so a file with the earlier state was last
// brought up to date by an earlier build, whatever rows a later one left.
constexpr std::string_view kStateTable =
    "CREATE TABLE ledger_derived_state (part TEXT NOT NULL PRIMARY KEY, "
    "version INTEGER NOT NULL) WITHOUT ROWID";
constexpr std::string_view kSetStateTable =
    "CREATE TABLE ledger_derived_state (version INTEGER NOT NULL)";

const Derived& stateTable() {
  static const Derived* const table =
      new Derived{"table", "ledger_derived_state", std::string(kStateTable)};
  return *table;
}

std::string dropStatement(const Derived& object) {
  const std::string_view type = object.type;
  return std::string("DROP ") +
         (type == "table"   ? "TABLE"
          : type == "index" ? "INDEX"
                            : "TRIGGER") +
         " IF EXISTS \"" + object.name + "\"";
}

std::optional<std::string> storedDefinition(Sql& sql, const Derived& object) {
  auto row = sql.selectOptional("SELECT sql FROM sqlite_master WHERE type = ? AND name = ?",
                                {object.type, object.name});
  if (!row) return std::nullopt;
  return row->optionalText("sql");
}

// The version of each part the file holds (none for a part it does not hold), and whether the
// state is kept in this build's form.
struct StoredState {
  std::map<std::string, std::int64_t> versions;
  bool current = false;
};

StoredState storedState(Sql& sql) {
  StoredState state;
  const auto definition = storedDefinition(sql, stateTable());
  if (definition == kStateTable) {
    state.current = true;
    sql.forEach("SELECT part, version FROM ledger_derived_state", {}, [&](const SqlRow& row) {
      if (auto version = row.optionalInteger("version")) {
        state.versions[row.text("part")] = *version;
      }
    });
  } else if (definition == kSetStateTable) {
    const auto rows = sql.select("SELECT version FROM ledger_derived_state");
    const auto version = rows.size() == 1 ? rows.front().optionalInteger("version") : std::nullopt;
    if (version && *version <= kLastSetVersion) {
      for (const Part& part : parts()) {
        if (*version >= part.heldSinceSetVersion) state.versions[part.name] = part.version;
      }
    }
  }
  return state;
}

bool partCurrent(Sql& sql, const Part& part, const StoredState& state) {
  const auto stored = state.versions.find(part.name);
  if (stored == state.versions.end() || stored->second != part.version) return false;
  for (const Derived& object : part.objects) {
    if (storedDefinition(sql, object) != object.create) return false;
  }
  return true;
}

// The share of a rebuild done, handed to the caller's callback as it rises.
class ProgressReport {
 public:
  ProgressReport(const std::function<void(double)>& onProgress, double total)
      : onProgress_(onProgress), total_(total) {
    tell(0);
  }
  // The work of a step of `units` units, of which `share` is done.
  void at(double base, double units, double share) { tell(base + units * share); }
  void finish() { tell(total_); }

 private:
  void tell(double done) {
    if (!onProgress_ || total_ <= 0) return;
    const double share = std::clamp(done / total_, 0.0, 1.0);
    if (told_ && share <= *told_) return;
    told_ = share;
    onProgress_(share);
  }

  const std::function<void(double)>& onProgress_;
  double total_;
  std::optional<double> told_;
};

// The rows one statement of a fill reads at most: a fraction of a second of work on a large book.
constexpr std::int64_t kRangeRows = 20000;

// Runs the fill over its source's rows, one range of rowids after another (an empty stretch of
// rowids is stepped over at once), and reports the share of the rowids passed.
// The error of a rebuild stopped by its caller, as SQLite raises it from within a statement.
void stopWhenAsked(const std::atomic<bool>* stop) {
  if (stop && stop->load()) throw SqlError(SQLITE_INTERRUPT, "interrupted");
}

// SQLite's progress handler that stops the statement running once *flag reads true; asked every
// kHandlerSteps steps of SQLite's machine.
int stopAsked(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }
constexpr int kHandlerSteps = 4000;

// The share of one long statement done, from the steps of SQLite's machine while it runs against
// the steps it is expected to take (told below its end until it ends), and its stop as StopWhen
// gives it, whose handler it puts back when it ends.
class StatementSteps {
 public:
  StatementSteps(Sql& sql, ProgressReport& report, double base, double units, double expected,
                 const std::atomic<bool>* stop)
      : sql_(sql), report_(report), base_(base), units_(units),
        expected_(std::max(expected, 1.0)), stop_(stop) {
    sqlite3_progress_handler(sql_.handle(), kHandlerSteps, &StatementSteps::step, this);
  }
  ~StatementSteps() {
    if (stop_) {
      sqlite3_progress_handler(sql_.handle(), kHandlerSteps, &stopAsked,
                               const_cast<std::atomic<bool>*>(stop_));
    } else {
      sqlite3_progress_handler(sql_.handle(), 0, nullptr, nullptr);
    }
  }
  StatementSteps(const StatementSteps&) = delete;
  StatementSteps& operator=(const StatementSteps&) = delete;

 private:
  static int step(void* self) {
    auto* steps = static_cast<StatementSteps*>(self);
    if (steps->stop_ && steps->stop_->load()) return 1;
    steps->steps_ += kHandlerSteps;
    steps->report_.at(steps->base_, steps->units_, std::min(steps->steps_ / steps->expected_, 0.99));
    return 0;
  }

  Sql& sql_;
  ProgressReport& report_;
  double base_;
  double units_;
  double expected_;
  const std::atomic<bool>* stop_;
  double steps_ = 0;
};

// A fill by key: the keys (business and the column) in the order of the column's index, about
// kRangeRows lines at a time (a key's lines are never split), and the share of the lines done.
void fillByKey(Sql& sql, const Fill& fill, ProgressReport& report, double base, double units,
               const std::atomic<bool>* stop) {
  const std::string& column = fill.keyColumn;
  const double lines = static_cast<double>(
      sql.selectSingle("SELECT COUNT(*) AS n FROM ledger_lines WHERE " + column + " IS NOT NULL")
          .integer("n"));
  const std::string next = "SELECT business_id AS b, " + column + " AS p FROM ledger_lines WHERE " +
                           column + " IS NOT NULL AND (business_id, " + column +
                           ") {after} (?1, ?2) ORDER BY business_id, " + column +
                           " LIMIT 1 OFFSET ?3";
  SqlValue business = std::string(), party = std::string();
  std::string after = ">=";  // the first range takes the least party as well
  double done = 0;
  for (;;) {
    stopWhenAsked(stop);
    const auto upto =
        sql.selectOptional(replaced(next, "{after}", after), {business, party, kRangeRows - 1});
    const std::string statement =
        replaced(replaced(fill.statement, "{after}", after), "{upto}",
                 upto ? " AND (l.business_id, l." + column + ") <= (?3, ?4)" : "");
    if (upto) {
      sql.execute(statement, {business, party, (*upto)[0], (*upto)[1]});
    } else {
      sql.execute(statement, {business, party});
      report.at(base, units, 1.0);
      return;
    }
    // At least kRangeRows lines: those up to the boundary, and the boundary's others.
    done += static_cast<double>(kRangeRows);
    report.at(base, units, lines > 0 ? std::min(1.0, done / lines) : 1.0);
    business = (*upto)[0];
    party = (*upto)[1];
    after = ">";
  }
}

void fillInRanges(Sql& sql, const Fill& fill, ProgressReport& report, double base, double units,
                  const std::atomic<bool>* stop) {
  if (fill.whole) {
    stopWhenAsked(stop);
    {
      StatementSteps steps(sql, report, base, units, units / fill.cost * fill.stepsPerRow, stop);
      sql.execute(fill.statement);
    }
    report.at(base, units, 1.0);
    return;
  }
  if (!fill.keyColumn.empty()) {
    fillByKey(sql, fill, report, base, units, stop);
    return;
  }
  const auto bounds =
      sql.selectSingle("SELECT min(rowid) AS low, max(rowid) AS high FROM " + fill.source);
  const auto low = bounds.optionalInteger("low");
  const auto high = bounds.optionalInteger("high");
  if (!low || !high) return;
  const long double span = static_cast<long double>(*high) - *low + 1;
  std::int64_t from = *low;
  for (;;) {
    const std::int64_t to = *high - from < kRangeRows ? *high : from + (kRangeRows - 1);
    stopWhenAsked(stop);
    sql.execute(fill.statement, {from, to});
    report.at(base, units, static_cast<double>((static_cast<long double>(to) - *low + 1) / span));
    if (to == *high) return;
    from =
        sql.selectSingle("SELECT min(rowid) AS next FROM " + fill.source + " WHERE rowid > ?", {to})
            .integer("next");
  }
}

// Stops the statements of the connection while *stop reads true (SQLite's progress handler,
// asked every few thousand steps of its machine), for as long as it lives.
class StopWhen {
 public:
  StopWhen(Sql& sql, const std::atomic<bool>* stop) : sql_(sql), stop_(stop) {
    if (!stop_) return;
    sqlite3_progress_handler(sql_.handle(), kHandlerSteps, &stopAsked,
                             const_cast<std::atomic<bool>*>(stop_));
  }
  ~StopWhen() {
    if (stop_) sqlite3_progress_handler(sql_.handle(), 0, nullptr, nullptr);
  }
  StopWhen(const StopWhen&) = delete;
  StopWhen& operator=(const StopWhen&) = delete;

 private:
  Sql& sql_;
  const std::atomic<bool>* stop_;
};

// The rows of each source table, counted once.
class SourceRows {
 public:
  explicit SourceRows(Sql& sql) : sql_(sql) {}
  double operator()(const std::string& table) {
    auto [it, added] = rows_.try_emplace(table, 0.0);
    if (added) {
      it->second = static_cast<double>(
          sql_.selectSingle("SELECT COUNT(*) AS n FROM " + table).integer("n"));
    }
    return it->second;
  }

 private:
  Sql& sql_;
  std::map<std::string, double> rows_;
};

// The work of making `stale` again: each step's source rows by its cost.
double workOf(const std::vector<const Part*>& stale, SourceRows& rowsOf) {
  double total = 0;
  for (const Part* part : stale) {
    if (!part->madeFrom.empty()) total += rowsOf(part->madeFrom) * part->makeCost;
    for (const Fill& fill : part->fills) total += rowsOf(fill.source) * fill.cost;
  }
  return total;
}

// Makes the parts again from the rows (the others are kept as they are) and writes the state of
// every part.
void makeParts(Sql& sql, const std::vector<const Part*>& stale,
               const DerivedTablesProgress& progress) {
  for (auto part = stale.rbegin(); part != stale.rend(); ++part) {
    for (auto it = (*part)->objects.rbegin(); it != (*part)->objects.rend(); ++it) {
      sql.execute(dropStatement(*it));
    }
  }
  SourceRows rowsOf(sql);
  ProgressReport report(progress.onProgress, workOf(stale, rowsOf));
  double done = 0;
  for (const Part* part : stale) {
    stopWhenAsked(progress.stop);
    for (const Derived& object : part->objects) sql.execute(object.create);
    if (!part->madeFrom.empty()) {
      done += rowsOf(part->madeFrom) * part->makeCost;
      report.at(done, 0, 0);
    }
    for (const Fill& fill : part->fills) {
      const double units = rowsOf(fill.source) * fill.cost;
      fillInRanges(sql, fill, report, done, units, progress.stop);
      done += units;
    }
  }
  report.finish();
  sql.execute(dropStatement(stateTable()));
  sql.execute(stateTable().create);
  for (const Part& part : parts()) {
    sql.execute("INSERT INTO ledger_derived_state (part, version) VALUES (?, ?)",
                {part.name, part.version});
  }
}

// The rows of one query missing from the other's, each as a text.
void differencesOf(Sql& sql, const std::string& what, std::string_view stored,
                   std::string_view computed, std::vector<std::string>& out) {
  const auto describe = [&](const char* side, std::string_view first, std::string_view second) {
    sql.forEach("SELECT * FROM (" + std::string(first) + ") EXCEPT SELECT * FROM (" +
                    std::string(second) + ")",
                {}, [&](const SqlRow& row) {
                  std::string text = what + ": " + side;
                  for (std::size_t i = 0; i < row.size(); ++i) text += " " + row[i].debugText();
                  out.push_back(std::move(text));
                });
  };
  describe("stored only", stored, computed);
  describe("computed only", computed, stored);
}

}  // namespace

std::string transactionSearchKey(std::string_view row) {
  const std::string r(row);
  const std::string span = std::to_string(kSearchKeyRowSpan);
  return "(CASE WHEN " + r + ".rowid NOT BETWEEN 0 AND " + std::to_string(kSearchKeyRowSpan - 1) +
         " THEN NULL WHEN " + r +
         ".date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' THEN ((CAST(substr(" + r +
         ".date, 1, 4) AS INTEGER) * 32 + CAST(substr(" + r +
         ".date, 6, 2) AS INTEGER)) * 64 + CAST(substr(" + r + ".date, 9, 2) AS INTEGER) + 1) * " +
         span + " + " + r + ".rowid ELSE " + r + ".rowid END)";
}

bool isDerivedObject(std::string_view type, std::string_view name, std::string_view sql) {
  const auto is = [&](const Derived& object) {
    return type == object.type && name == object.name && sql == object.create;
  };
  if (is(stateTable())) return true;
  for (const Part& part : parts()) {
    if (std::any_of(part.objects.begin(), part.objects.end(), is)) return true;
  }
  return false;
}

void dropDerivedTables(Sql& sql) {
  sql.transaction([&sql] {
    const auto& all = parts();
    for (auto part = all.rbegin(); part != all.rend(); ++part) {
      for (auto it = part->objects.rbegin(); it != part->objects.rend(); ++it) {
        sql.execute(dropStatement(*it));
      }
    }
    sql.execute(dropStatement(stateTable()));
  });
}

void rebuildDerivedTables(Sql& sql, const DerivedTablesProgress& progress) {
  sql.transaction([&] {
    dropDerivedTables(sql);
    ensureDerivedTables(sql, progress);
  });
}

namespace {

std::vector<const Part*> staleParts(Sql& sql, const StoredState& state) {
  std::vector<const Part*> stale;
  std::set<std::string> staleNames;
  for (const Part& part : parts()) {
    const bool dependencyStale =
        std::any_of(part.dependsOn.begin(), part.dependsOn.end(),
                    [&](const std::string& name) { return staleNames.count(name) != 0; });
    if (dependencyStale || !partCurrent(sql, part, state)) {
      stale.push_back(&part);
      staleNames.insert(part.name);
    }
  }
  return stale;
}

}  // namespace

double derivedTablesWork(Sql& sql) {
  SourceRows rowsOf(sql);
  return workOf(staleParts(sql, storedState(sql)), rowsOf);
}

void ensureDerivedTables(Sql& sql, const DerivedTablesProgress& progress) {
  const StoredState state = storedState(sql);
  const std::vector<const Part*> stale = staleParts(sql, state);
  StopWhen stopping(sql, progress.stop);
  sql.transaction([&] {
    if (!stale.empty() || !state.current) makeParts(sql, stale, progress);
    // A file made by an earlier build has the indexes merging in every commit.
    configureSearchIndexes(sql);
  });
}

bool mergeSearchIndexes(Sql& sql) {
  for (const SearchIndex& index : searchIndexes()) {
    const std::string name = index.name;
    const std::int64_t before = sql.totalChanges();
    sql.transaction([&] {
      sql.execute("INSERT INTO " + name + " (" + name + ", rank) VALUES ('merge', ?)",
                  {kMergeStepPages});
    });
    // FTS5 counts the row of the command itself and one more for any work done.
    if (sql.totalChanges() - before >= 2) return true;
  }
  return false;
}

std::vector<std::string> derivedTableDifferences(Sql& sql) {
  std::vector<std::string> out;
  differencesOf(sql, "account_balances", "SELECT * FROM ledger_account_balances",
                kComputedAccountBalances, out);
  differencesOf(sql, "party_balances", "SELECT * FROM ledger_party_balances",
                kComputedPartyBalances, out);
  differencesOf(sql, "transaction_days", "SELECT * FROM ledger_transaction_days", kComputedDays,
                out);
  differencesOf(sql, "party_entries", "SELECT * FROM ledger_party_entries", kComputedPartyEntries,
                out);
  differencesOf(sql, "open_charges", "SELECT * FROM ledger_open_charges", kComputedOpenCharges,
                out);
  differencesOf(sql, "account_entries", "SELECT * FROM ledger_account_entries",
                kComputedAccountEntries, out);
  differencesOf(sql, "party_days", "SELECT * FROM ledger_party_days",
                daysOfRows(partyDays(), kComputedPartyEntries), out);
  differencesOf(sql, "account_days", "SELECT * FROM ledger_account_days",
                daysOfRows(accountDays(), kComputedAccountEntries), out);
  for (const SearchIndex& index : searchIndexes()) {
    // Every row of the table is in its index under its key, and nothing else is.
    differencesOf(sql, index.name, "SELECT rowid FROM " + std::string(index.name),
                  "SELECT " + searchKey(index, index.table) + " FROM " + index.table +
                      searchKeyCondition(index, index.table),
                  out);
    try {
      sql.execute("INSERT INTO " + std::string(index.name) + " (" + index.name +
                  ") VALUES ('integrity-check')");
    } catch (const SqlError& error) {
      out.push_back(std::string(index.name) + ": " + error.what());
    }
  }
  return out;
}

}  // namespace quenvar
