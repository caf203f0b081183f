// The trial balance: the base debits and credits of a business's lines, summed per account.
//
// The sums are taken account by account, each from the covering index ledger_lines (business_id,
// account_id, debit_minor, credit_minor) alone, then merged by code and name. This gives what
// joining every line of the business with its account and grouping by code and name gives,
// without an account lookup and a grouping step per line - a trial balance of a million
// transactions reads some two million index entries.
#include "ledger/local/local_posting_engine.h"

#include <charconv>
#include <map>
#include <stdexcept>
#include <utility>

namespace quenvar {

namespace {

// For every account, whatever its business (a line counts on the account it names), the sums of
// its lines in the business, as "debit credit"; null when it has none there. Each pair comes from
// one pass over the account's range of the covering index.
constexpr std::string_view kAccountSums =
    "SELECT a.code, a.name, (SELECT SUM(l.debit_minor) || ' ' || SUM(l.credit_minor) "
    "FROM ledger_lines l WHERE l.business_id = ? AND l.account_id = a.id) AS sums "
    "FROM ledger_accounts a";

std::pair<std::int64_t, std::int64_t> parseSums(const std::string& text) {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  const char* end = text.data() + text.size();
  auto first = std::from_chars(text.data(), end, debit);
  if (first.ec != std::errc() || first.ptr == end || *first.ptr != ' ') {
    throw std::runtime_error("trial balance: unreadable sums \"" + text + "\"");
  }
  auto second = std::from_chars(first.ptr + 1, end, credit);
  if (second.ec != std::errc() || second.ptr != end) {
    throw std::runtime_error("trial balance: unreadable sums \"" + text + "\"");
  }
  return {debit, credit};
}

void addTo(std::int64_t& total, std::int64_t amount) {
  if (__builtin_add_overflow(total, amount, &total)) {
    throw std::overflow_error("trial balance: a sum is outside the 64-bit range");
  }
}

}  // namespace

std::vector<TrialBalanceRow> LocalPostingEngine::trialBalance(Sql& sql,
                                                              const std::string& businessId) const {
  // By code, then name: accounts of the same code and name make one row.
  std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, std::int64_t>> sums;
  sql.forEach(kAccountSums, {businessId}, [&sums](const SqlRow& row) {
    auto text = row.optionalText("sums");
    if (!text) return;
    auto [debit, credit] = parseSums(*text);
    auto& total = sums[{row.text("code"), row.text("name")}];
    addTo(total.first, debit);
    addTo(total.second, credit);
  });
  std::vector<TrialBalanceRow> rows;
  rows.reserve(sums.size());
  for (auto& [key, value] : sums) {
    rows.push_back(TrialBalanceRow{key.first, key.second, value.first, value.second});
  }
  return rows;
}

}  // namespace quenvar
