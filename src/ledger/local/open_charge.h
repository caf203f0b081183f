// One charge of a party read alone, as the party's open items give it: what a payment checks of
// each charge it allocates to (local_posting_engine_parties.cpp).
#pragma once

#include "ledger/local/local_posting_engine.h"

#include <optional>
#include <string>

namespace quenvar {

// The charge `transactionId` of a party of the business as LocalPostingEngine::openItems gives
// it; none when it is no open item of that party (another party's, not posted, no charge, or
// settled in full). Only that charge is read, however many the party has; the party itself is
// not looked up.
std::optional<LocalOpenItem> openCharge(Sql& sql, const std::string& businessId,
                                        LocalPartyKind kind, const std::string& partyId,
                                        const std::string& transactionId);

}  // namespace quenvar
