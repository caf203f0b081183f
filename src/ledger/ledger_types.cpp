/*
 * Keeps the map as a vector of pairs searched from the front.
 */
#include "ledger/ledger_types.h"

namespace quenvar {

// Goes through set, so a repeated id collapses: {a, 5}, {b, 3}, {a, 7} gives a 7, b 3.
AllocationMap::AllocationMap(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) set(entry.first, entry.second);
}

void AllocationMap::set(std::string transactionId, Decimal amount) {
  for (Entry& entry : entries_) {
    if (entry.first == transactionId) {
      entry.second = std::move(amount);
      return;
    }
  }
  entries_.emplace_back(std::move(transactionId), std::move(amount));
}

// Adding a new id can move the entries and invalidate the returned pointer.
const Decimal* AllocationMap::find(std::string_view transactionId) const {
  for (const Entry& entry : entries_) {
    if (entry.first == transactionId) return &entry.second;
  }
  return nullptr;
}

}  // namespace quenvar
