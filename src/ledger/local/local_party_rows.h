// What the ledger reader's party list and its party statements share: the row of one party and
// the sign of a party's side.
#pragma once

#include "ledger/ledger_types.h"

#include <string_view>

namespace quenvar::party_rows {

inline constexpr std::string_view kPartyRow =
    "SELECT id, code, name, phone, email, address, notes, credit_limit_minor, currency_code, "
    "is_archived, server_row_version, linked_party_id FROM ledger_parties "
    "WHERE business_id = ? AND kind = ? AND id = ?";

// A party's side carries the sign +1 for a customer and -1 for a supplier.
inline int signOf(PartyKind kind) { return kind == PartyKind::supplier ? -1 : 1; }

}  // namespace quenvar::party_rows
