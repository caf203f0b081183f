#include "ledger/ledger_types.h"

namespace quenvar {

std::string_view partyKindPath(PartyKind kind) {
  return kind == PartyKind::supplier ? "suppliers" : "customers";
}

std::string_view partyEntityType(PartyKind kind) {
  return kind == PartyKind::supplier ? "Supplier" : "Customer";
}

std::string_view paymentPathSegment(PartyKind kind) {
  return kind == PartyKind::supplier ? "supplier-payments" : "customer-payments";
}

std::string_view operationPath(OperationKind kind) {
  switch (kind) {
    case OperationKind::income:
      return "income";
    case OperationKind::expense:
      return "expense";
    case OperationKind::sale:
      return "sales";
    case OperationKind::purchase:
      return "purchases";
  }
  return "income";
}

std::string_view operationTransactionType(OperationKind kind) {
  switch (kind) {
    case OperationKind::income:
      return "Income";
    case OperationKind::expense:
      return "Expense";
    case OperationKind::sale:
      return "Sale";
    case OperationKind::purchase:
      return "Purchase";
  }
  return "Income";
}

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

const Decimal* AllocationMap::find(std::string_view transactionId) const {
  for (const Entry& entry : entries_) {
    if (entry.first == transactionId) return &entry.second;
  }
  return nullptr;
}

}  // namespace quenvar
