// LocalPartyKind: the engine's two kinds of party (those of the ledger interface), with the words
// the local tables store for them and the request field a posting names a party of that kind by.
#pragma once

#include "ledger/ledger_types.h"

#include <string_view>

namespace quenvar {

using LocalPartyKind = PartyKind;

// The `kind` column of ledger_parties: "Customer", "Supplier" (the entity type of the kind).
std::string_view storedKind(LocalPartyKind kind);
// The prefix of the codes the engine makes for parties of the kind: "CUS", "SUP".
std::string_view codePrefix(LocalPartyKind kind);
// The request field of a party of the kind: "customerId", "supplierId".
std::string_view partyField(LocalPartyKind kind);
// The word in refusals: "customer", "supplier".
std::string_view partyWord(LocalPartyKind kind);

}  // namespace quenvar
