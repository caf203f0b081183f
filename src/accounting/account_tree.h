// The chart of accounts as a tree, and the accounts a journal line may take.
//
// Depth: an account without a parent, or whose parent is not in the list, stands at depth 0;
// any other account one level below its parent. The server's parent links are expected to form a
// tree, but nothing makes them: the walk keeps the accounts it has seen, so an account on a cycle
// of parents (itself included) stands at depth 0 - the chart shows it at the top level instead of
// walking forever - and an account below such a cycle one level under its parent as usual. When
// two accounts share an id, the first one stands for both (its parent, its depth).
#pragma once

#include "accounting/accounting_records.h"

#include <string_view>
#include <vector>

namespace quenvar {

// The depth of every account, in list order.
std::vector<int> accountDepths(const std::vector<AccountInfo>& accounts);

// The start-edge indent of a chart row, in layout units: 12 plus 20 per level.
constexpr int chartIndent(int depth) { return 12 + 20 * depth; }

// The accounts a journal line offers, in list order: not groups, active, and either without a
// currency of their own or in `baseCurrencyCode`.
std::vector<AccountInfo> journalAccounts(const std::vector<AccountInfo>& accounts,
                                         std::string_view baseCurrencyCode);

}  // namespace quenvar
