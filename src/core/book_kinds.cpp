/*
 * Turns party and operation kinds into fixed protocol words by stateless lookups; the returned
 * views point at string literals, so they stay valid for the program's whole life.
 */
#include "core/book_kinds.h"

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
  // Reached only by a value outside the four enumerators; with no default label, compilers can
  // warn about a new kind lacking a case.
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

}  // namespace quenvar
