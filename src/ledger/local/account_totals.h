// The sums of the journal lines on accounts of a business: base and foreign debits and credits.
//
// On a large book an account such as the cash box carries a large share of all lines, and summing
// them afresh for every balance (the cash accounts, the day summary, the trial balance, each loaded
// again after every posting) costs a pass over hundreds of thousands of index entries. The sums are
// therefore kept with the connection and brought up to date instead of taken again:
//
// - Lines are appended far more often than changed: a posting and a reversal only insert, and only
//   the replica's rewrite of a transaction from the server deletes lines. New rows of a rowid table
//   get rowids above every existing one, so the lines added since the sums were taken are exactly
//   those above the highest rowid seen then (the watermark), found by a short range read.
// - Any update or deletion of a line on this connection (Sql::rowsRewritten, which sees every row
//   change, those of INSERT OR REPLACE included) and any commit by another connection (SQLite's
//   data_version) make the sums start over.
// - The sums are only read and kept outside transactions: inside one they could include lines that
//   are then rolled back, so there the lines are summed directly.
//
// Where the SQLite library cannot report row changes, every call sums directly.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quenvar {

class Sql;

struct AccountTotals {
  std::int64_t debitMinor = 0;
  std::int64_t creditMinor = 0;
  std::int64_t foreignDebitMinor = 0;
  std::int64_t foreignCreditMinor = 0;
  std::int64_t lineCount = 0;

  bool operator==(const AccountTotals&) const = default;
};

// The sums of the business's lines on each of the given accounts (all zero for an account without
// lines), as of now.
std::map<std::string, AccountTotals> accountTotals(Sql& sql, const std::string& businessId,
                                                   const std::vector<std::string>& accountIds);

// The same sums taken directly from the lines, never from or into the kept sums.
std::map<std::string, AccountTotals> summedAccountTotals(
    Sql& sql, const std::string& businessId, const std::vector<std::string>& accountIds);

}  // namespace quenvar
