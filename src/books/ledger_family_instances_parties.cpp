// The code of the party and item families of books/ledger_families.h (the element, the family,
// and watch and read of each), compiled once here rather than in every screen that reads them (see
// platform/providers/provider_instances.h); two files share the families to keep each unit short.
#include "books/ledger_families.h"

namespace quenvar {

QUENVAR_INSTANTIATE_FUTURE_FAMILY(LedgerData, PartyKey);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(StatementPage, PartyKey);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(Party, PartyKey);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(std::vector<Party>, PartyListKey);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(std::vector<ItemInfo>, std::string);

}  // namespace quenvar
