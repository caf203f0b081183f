// The order of the party picker when nothing is typed: the parties used most recently first.
//
// The transactions are given newest first. Each one's customer (for customers) or supplier (for
// suppliers) enters the rank table the first time it is met, with the number of parties already
// in it as its rank, so the party of the newest transaction has rank 0 and a party used several
// times is placed by its newest use. Ranked parties come first, by rank; the others follow by name
// in plain character-code (byte) order, stably. The input list is not changed.
#pragma once

#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"

#include <vector>

namespace quenvar {

// How many of the newest transactions the picker ranks by.
inline constexpr int kRecentTransactionsForRanking = 60;

std::vector<Party> rankByRecentUse(const std::vector<Party>& parties,
                                   const std::vector<TransactionSummary>& newestFirst,
                                   PartyKind kind);

}  // namespace quenvar
