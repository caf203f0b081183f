/*
 * Turns a party kind into the fixed words used for it in rows, codes, requests and refusals.
 */
#include "ledger/local/local_party_kind.h"

namespace quenvar {

std::string_view storedKind(LocalPartyKind kind) { return partyEntityType(kind); }

// Any kind other than customer falls to the supplier's word, here and in the two functions below.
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
