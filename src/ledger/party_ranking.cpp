/*
 * Ranks ids in one pass over the transactions, then stably sorts a copy of the parties through
 * lookups in that table.
 */
#include "ledger/party_ranking.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <string>

namespace quenvar {

std::vector<Party> rankByRecentUse(const std::vector<Party>& parties,
                                   const std::vector<TransactionSummary>& newestFirst,
                                   PartyKind kind) {
  std::map<std::string, std::size_t> rank;
  for (const TransactionSummary& transaction : newestFirst) {
    const OptionalText& id =
        kind == PartyKind::customer ? transaction.customerId : transaction.supplierId;
    // emplace keeps an existing entry: ids A, B, A give A rank 0, B rank 1.
    if (id) rank.emplace(*id, rank.size());
  }
  constexpr std::size_t kUnranked = std::numeric_limits<std::size_t>::max();
  auto rankOf = [&rank](const Party& party) {
    const auto found = rank.find(party.id);
    return found == rank.end() ? kUnranked : found->second;
  };
  std::vector<Party> sorted = parties;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Party& a, const Party& b) {
    const std::size_t ra = rankOf(a);
    const std::size_t rb = rankOf(b);
    if (ra != rb) return ra < rb;
    // Equal ranks mean two unranked parties or two with the same id; the latter keep their input
    // order.
    return ra == kUnranked && a.name < b.name;
  });
  return sorted;
}

}  // namespace quenvar
