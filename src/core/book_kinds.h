// The kinds the whole program speaks of: the two kinds of party and the four simple postings, with
// the words the server protocol and the stored payloads spell them with.
#pragma once

#include <array>
#include <string_view>

namespace quenvar {

// Customers and suppliers, in this order.
enum class PartyKind { customer, supplier };
inline constexpr std::array<PartyKind, 2> kPartyKinds{PartyKind::customer, PartyKind::supplier};

// The path segment of the party routes and of the server's party endpoints: "customers",
// "suppliers".
std::string_view partyKindPath(PartyKind kind);
// The stored kind of a party row, the kind party queries filter by and the entity type of a
// queued party change: "Customer", "Supplier".
std::string_view partyEntityType(PartyKind kind);
// The endpoint segment after "transactions/" that records a payment of this kind of party:
// "customer-payments", "supplier-payments".
std::string_view paymentPathSegment(PartyKind kind);

// The four simple postings, in this order.
enum class OperationKind { income, expense, sale, purchase };
inline constexpr std::array<OperationKind, 4> kOperationKinds{
    OperationKind::income, OperationKind::expense, OperationKind::sale, OperationKind::purchase};

// The endpoint segment after "transactions/" that records the operation: "income", "expense",
// "sales", "purchases".
std::string_view operationPath(OperationKind kind);
// The transaction type the operation produces: "Income", "Expense", "Sale", "Purchase".
std::string_view operationTransactionType(OperationKind kind);

}  // namespace quenvar
