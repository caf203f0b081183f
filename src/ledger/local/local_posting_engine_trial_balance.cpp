// The trial balance: the base debits and credits of a business's lines, summed per account.
#include "ledger/local/local_posting_engine.h"

namespace quenvar {

namespace {

// The lines are summed per account first, straight from the covering index ledger_lines
// (business_id, account_id, debit_minor, credit_minor), which hands them over in account order;
// only those sums meet the accounts, whose rows of the same code and name merge into one. This
// gives what the plain join of every line with its account and a grouping by code and name gives,
// without looking up the account of each line.
constexpr std::string_view kTrialBalance =
    "SELECT a.code, a.name, COALESCE(SUM(s.d), 0) AS d, COALESCE(SUM(s.c), 0) AS c "
    "FROM (SELECT account_id, SUM(debit_minor) AS d, SUM(credit_minor) AS c FROM ledger_lines "
    "WHERE business_id = ? GROUP BY account_id) s "
    "JOIN ledger_accounts a ON a.id = s.account_id "
    "GROUP BY a.code, a.name ORDER BY a.code";

}  // namespace

std::vector<TrialBalanceRow> LocalPostingEngine::trialBalance(Sql& sql,
                                                              const std::string& businessId) const {
  std::vector<TrialBalanceRow> rows;
  sql.forEach(kTrialBalance, {businessId}, [&rows](const SqlRow& row) {
    rows.push_back(
        TrialBalanceRow{row.text("code"), row.text("name"), row.integer("d"), row.integer("c")});
  });
  return rows;
}

}  // namespace quenvar
