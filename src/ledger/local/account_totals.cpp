/*
 * Gives the sums per account in two ways: from the stored balances with one query for the whole
 * business, or from the journal lines with one aggregate query per account. Both queries name
 * their columns alike, so one row reader serves both. Both maps hold an entry for each requested
 * account, so they can be compared directly.
 */
#include "ledger/local/account_totals.h"

#include "platform/sql.h"

namespace quenvar {

namespace {

// One account's sums taken from its lines (found by the lines' account index), to check the
// stored sums against.
constexpr std::string_view kAccountSums =
    "SELECT COALESCE(SUM(debit_minor), 0) AS d, COALESCE(SUM(credit_minor), 0) AS c, "
    "COALESCE(SUM(foreign_debit_minor), 0) AS fd, COALESCE(SUM(foreign_credit_minor), 0) AS fc, "
    "COUNT(*) AS n FROM ledger_lines WHERE business_id = ?1 AND account_id = ?2";

// The stored sums of every account of a business that has lines.
constexpr std::string_view kStoredSums =
    "SELECT account_id, debit_minor AS d, credit_minor AS c, foreign_debit_minor AS fd, "
    "foreign_credit_minor AS fc, line_count AS n FROM ledger_account_balances "
    "WHERE business_id = ?";

AccountTotals totalsOf(const SqlRow& row) {
  return {row.integer("d"), row.integer("c"), row.integer("fd"), row.integer("fc"),
          row.integer("n")};
}

}  // namespace

std::map<std::string, AccountTotals> summedAccountTotals(
    Sql& sql, const std::string& businessId, const std::vector<std::string>& accountIds) {
  std::map<std::string, AccountTotals> result;
  for (const std::string& accountId : accountIds) {
    // An aggregate without GROUP BY returns one row even when no line matches, and COALESCE turns
    // its null sums into 0. A repeated id runs the query again, but emplace keeps the first
    // result.
    result.emplace(accountId, totalsOf(sql.selectSingle(kAccountSums, {businessId, accountId})));
  }
  return result;
}

std::map<std::string, AccountTotals> accountTotals(Sql& sql, const std::string& businessId,
                                                   const std::vector<std::string>& accountIds) {
  std::map<std::string, AccountTotals> stored;
  sql.forEach(kStoredSums, {businessId},
              [&stored](const SqlRow& row) { stored.emplace(row.text("account_id"), totalsOf(row)); });
  std::map<std::string, AccountTotals> result;
  for (const std::string& accountId : accountIds) {
    auto found = stored.find(accountId);
    result.emplace(accountId, found == stored.end() ? AccountTotals{} : found->second);
  }
  return result;
}

}  // namespace quenvar
