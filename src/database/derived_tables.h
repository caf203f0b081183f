// The derived tables of the ledger: figures and indexes computed from the ledger's own rows and
// kept in the same transaction as every write to them, so that large books read fast.
//
//   ledger_account_balances   per business and account: the sums of the lines' base and foreign
//                             debits and credits, and the number of lines;
//   ledger_party_balances     the same per business, side ("customer" for a line's customer_id,
//                             "supplier" for its supplier_id), party and line currency;
//   ledger_party_entries      per line that names a party (customer_id or supplier_id): its
//                             business, side, party and currency, its transaction's date,
//                             creation time and rowid (the order of a statement) and its foreign
//                             debit minus credit; a page of a statement, newest first, is read
//                             by this key without the party's other lines;
//   ledger_account_entries    the same per line of a cash or bank account's account (one that a
//                             row of ledger_cash_accounts names): business, account, the
//                             transaction's date, creation time and rowid, and the line's
//                             foreign debit minus credit;
//   ledger_party_days, ledger_account_days
//                             per statement of those entries (business, side, party and
//                             currency; business and account) and date: the number of its lines
//                             (transactions) on that day and the sum of their entries; a
//                             statement's length, its line at a given place and the balance
//                             before it are found by walking its days, not its lines;
//   ledger_open_charges       per charge of a party not settled in full (a posted sale, purchase
//                             or opening balance with lines of the party on the charged side):
//                             its business, side, party, transaction (with its date, creation
//                             time and rowid: the payment form's order), number and rate, what it
//                             charged and what posted payments of that party allocated to it; a
//                             party's open items are read from its rows alone;
//   ledger_transaction_days   per business, date and type: how many transactions there are (a
//                             page of the newest-first list is found by walking the days, not by
//                             stepping over every transaction before it);
//   ledger_transactions_statement
//                             an index of the transactions by id with the columns a statement
//                             shows: a statement reads each of its transactions from it alone;
//   ledger_transactions_reversal
//                             an index of the reversals by the transaction they reverse;
//   ledger_transactions_search, ledger_invoice_lines_search, ledger_invoices_search
//                             full-text indexes (FTS5, trigram tokenizer: matches inside words,
//                             whatever the script) of the texts the transaction search reads,
//                             over the rows of their tables by rowid; the transactions' index
//                             keeps each row under its search key instead (below), so that a
//                             search reads its matches in date order from the index alone.
//
// What keeps them: SQLite triggers on ledger_lines, ledger_transactions, ledger_invoice_lines and
// ledger_invoices (a party or account entry follows both its line and its transaction: a
// transaction whose date or creation time changes, or that INSERT OR REPLACE brings back under a
// new rowid, moves its lines' entries), on ledger_cash_accounts (a cash account added, removed or
// pointed at another account adds or removes that account's entries, unless another cash account
// names it too), on the entries tables (their days), and on ledger_payments and ledger_allocations (an open charge is made
// again from the rows whenever its transaction, its lines, an allocation to it, that
// allocation's payment or the payment's transaction changes). Every writer - the posting engine, the replica writer, the import, an
// upgrade or another connection - goes through them, inside its own transaction, so a committed
// file never holds figures that disagree with its rows. Connections set recursive_triggers (migrate
// does) so that a row removed by INSERT OR REPLACE is taken out as well. A sum that would leave
// the 64-bit range fails its write (a CHECK on the stored type) instead of turning into a
// floating-point number.
//
// Missing or stale: the objects come in parts (the balances with their triggers, the days, the
// statement index, the party entries, the account entries, the days of each, each search index)
// that are made, filled and dropped together and that depend on nothing but the ledger's rows
// (the days of the entries also on their entries' part, and are made again whenever it is). ledger_derived_state holds the
// version of each part the file holds. On every open (ensureDerivedTables, called by
// AppDatabase::migrate) a part that the file lacks, holds in another version, or misses one of
// its objects (or holds one of another definition) is dropped, made again and filled from
// the rows; the other parts are kept as they are. All of it is one transaction: an open that is
// stopped or fails leaves the file as it was. A file of an earlier build (one version for every
// object) keeps the parts that build already held as they are today. The fills read their rows
// a range at a time (of rowids, or of keys of the lines' indexes: the party entries then grow at
// the end of their table) and report the share done (DerivedTablesProgress), so that a start-up
// that rebuilds a large book can show how far it is. The file keeps schema version 6
// and its tables: an application of that version opens it, and its writes keep the figures too.
//
// Merging: the full-text indexes keep the rows of each commit as a new segment and merge none in
// the commits (automerge 0, stored in each index's settings); mergeSearchIndexes merges them a
// bounded step at a time, run by the database worker when it is idle. FTS5's crisis merge (a
// level of 16 segments is merged whole in the commit that fills it) bounds them when it never is.
//
// Backups do not carry them (dropDerivedTables on the copy): a backup holds the ledger's rows
// only, as before. A restore accepts a file whose triggers and virtual tables are exactly these
// (isDerivedObject: a raw copy of a database, such as the safety copy made before a restore) and
// refuses any other. Such a copy brings figures that were kept with its rows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class Sql;

// The search key of a transaction: for a date written "YYYY-MM-DD" (digits, month below 20, day
// below 40: every date this system writes) ((year * 32 + month) * 64 + day + 1) * kSearchKeyRowSpan
// + rowid, so that keys sort as (date, rowid) do; for any other date text the rowid alone (below
// kSearchKeyRowSpan, apart from every dated key). A row whose rowid is outside
// 0 .. kSearchKeyRowSpan - 1 (only an explicit rowid gives one) has no key and is not in the
// index: a reader that finds such a row searches the table itself.
inline constexpr std::int64_t kSearchKeyRowSpan = std::int64_t{1} << 38;
// The key as an SQL expression over the row `row` ("new", "old" or a table's alias).
std::string transactionSearchKey(std::string_view row);

// How a rebuild of derived objects tells how far it is, and how it is stopped.
struct DerivedTablesProgress {
  // The share of the rebuild's work done, from 0 to 1, rising: 0 when it starts filling, 1 when
  // the last range is filled (before the commit). Not called when nothing is rebuilt or the
  // rebuilt parts have no rows to read (a new book). Called on the thread that rebuilds.
  std::function<void(double share)> onProgress;
  // Read while the rebuild runs (every few thousand steps of SQLite's machine): once true, the
  // statement running fails with SqlError (SQLITE_INTERRUPT) and the transaction rolls back.
  const std::atomic<bool>* stop = nullptr;
};

// Makes the parts of the derived objects that are missing or of another definition, and fills
// them; keeps the others. Runs in a transaction of its own (nested in the caller's when there
// is one).
void ensureDerivedTables(Sql& sql, const DerivedTablesProgress& progress = {});

// The work ensureDerivedTables has left on this file, in the units its progress counts (the rows
// it reads, each by its cost): 0 when every part is current.
double derivedTablesWork(Sql& sql);

// One bounded step of merging the full-text indexes' segments (no commit merges them: see
// derived_tables.cpp), in a transaction of its own. Returns whether it merged anything: false
// once no index has a level of several segments left to merge. For the database worker's idle
// time; any number of steps may be skipped, reads stay correct, only slower with many segments.
bool mergeSearchIndexes(Sql& sql);

// Drops every derived object (none there is fine), and the state row with them.
void dropDerivedTables(Sql& sql);

// Whether an object of the schema (sqlite_master's type, name and sql) is one of the derived
// objects exactly as this build defines it.
bool isDerivedObject(std::string_view type, std::string_view name, std::string_view sql);

// Drops, makes and fills every derived object, whatever its state.
void rebuildDerivedTables(Sql& sql, const DerivedTablesProgress& progress = {});

// The differences between the stored figures and the figures recomputed from the rows, one text
// per difference ("account_balances b1/a3: stored ..., computed ..."); empty when they agree. The
// full-text indexes are checked against their tables by FTS5's own integrity check. Reads every
// line: for tests and for checking a file, not for the running application.
std::vector<std::string> derivedTableDifferences(Sql& sql);

}  // namespace quenvar
