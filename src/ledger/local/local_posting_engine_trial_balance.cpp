// The trial balance: the base debits and credits of a business's lines, summed per account.
//
// The sums per account are the stored ones (account_totals.h), kept with every write to the
// lines; they are merged by code and name. This gives what joining every line of the business
// with its account and grouping by code and name gives, without reading the lines.
#include "ledger/local/account_totals.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"

#include <map>
#include <utility>

namespace quenvar {

namespace {

// Every account, whatever its business: a line counts on the account it names.
constexpr std::string_view kAccounts = "SELECT id, code, name FROM ledger_accounts";

}  // namespace

std::vector<TrialBalanceRow> LocalPostingEngine::trialBalance(Sql& sql,
                                                              const std::string& businessId) const {
  struct Named {
    std::string id;
    std::string code;
    std::string name;
  };
  std::vector<Named> accounts;
  std::vector<std::string> ids;
  sql.forEach(kAccounts, {}, [&](const SqlRow& row) {
    accounts.push_back({row.text("id"), row.text("code"), row.text("name")});
    ids.push_back(accounts.back().id);
  });
  const auto totals = accountTotals(sql, businessId, ids);
  // By code, then name: accounts of the same code and name make one row; an account without lines
  // in the business makes none.
  std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, std::int64_t>> sums;
  for (const Named& account : accounts) {
    const AccountTotals& kept = totals.at(account.id);
    if (kept.lineCount == 0) continue;
    auto& total = sums[{account.code, account.name}];
    total.first = Minor::add(total.first, kept.debitMinor);
    total.second = Minor::add(total.second, kept.creditMinor);
  }
  std::vector<TrialBalanceRow> rows;
  rows.reserve(sums.size());
  for (auto& [key, value] : sums) {
    rows.push_back(TrialBalanceRow{key.first, key.second, value.first, value.second});
  }
  return rows;
}

}  // namespace quenvar
