#include "accounting/account_tree.h"

#include <map>
#include <set>
#include <string>

namespace quenvar {

std::vector<int> accountDepths(const std::vector<AccountInfo>& accounts) {
  std::map<std::string, const AccountInfo*> byId;
  for (const AccountInfo& account : accounts) byId.emplace(account.id, &account);

  auto parentOf = [&](const std::string& id) -> const std::string* {
    const std::optional<std::string>& parent = byId.at(id)->parentAccountId;
    if (!parent || !byId.contains(*parent)) return nullptr;
    return &*parent;
  };

  std::map<std::string, int> known;
  auto depthOf = [&](const std::string& start) {
    // Climb until an account of known depth, a root, or an account already on this climb.
    std::vector<std::string> climb;
    std::set<std::string> onClimb;
    std::string current = start;
    int depth = 0;
    while (true) {
      if (auto it = known.find(current); it != known.end()) {
        depth = it->second;
        break;
      }
      if (onClimb.contains(current)) {
        // `current` closes a cycle: it and every account after it on the climb are on it.
        std::size_t first = 0;
        while (climb[first] != current) ++first;
        for (std::size_t i = first; i < climb.size(); ++i) known[climb[i]] = 0;
        climb.resize(first);
        break;
      }
      const std::string* parent = parentOf(current);
      if (parent == nullptr) {
        known[current] = 0;
        break;
      }
      climb.push_back(current);
      onClimb.insert(current);
      current = *parent;
    }
    // Each account left on the climb is the child of the one after it.
    for (auto it = climb.rbegin(); it != climb.rend(); ++it) known[*it] = ++depth;
    return known.at(start);
  };

  std::vector<int> depths;
  depths.reserve(accounts.size());
  for (const AccountInfo& account : accounts) depths.push_back(depthOf(account.id));
  return depths;
}

std::vector<AccountInfo> journalAccounts(const std::vector<AccountInfo>& accounts,
                                         std::string_view baseCurrencyCode) {
  std::vector<AccountInfo> offered;
  for (const AccountInfo& account : accounts) {
    if (account.isGroup || !account.isActive) continue;
    if (account.currencyCode && *account.currencyCode != baseCurrencyCode) continue;
    offered.push_back(account);
  }
  return offered;
}

}  // namespace quenvar
