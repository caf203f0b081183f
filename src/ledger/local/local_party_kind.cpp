#include "ledger/local/local_party_kind.h"

namespace quenvar {

LocalPartyKind localKind(PartyKind kind) {
  return kind == PartyKind::supplier ? LocalPartyKind::supplier : LocalPartyKind::customer;
}

std::string_view storedKind(LocalPartyKind kind) {
  return kind == LocalPartyKind::customer ? "Customer" : "Supplier";
}

std::string_view codePrefix(LocalPartyKind kind) {
  return kind == LocalPartyKind::customer ? "CUS" : "SUP";
}

std::string_view partyField(LocalPartyKind kind) {
  return kind == LocalPartyKind::customer ? "customerId" : "supplierId";
}

std::string_view partyWord(LocalPartyKind kind) {
  return kind == LocalPartyKind::customer ? "customer" : "supplier";
}

}  // namespace quenvar
