// The code of the cash, transaction and category families of books/ledger_families.h (the
// element, the family, and watch and read of each), compiled once here rather than in every screen
// that reads them (see platform/providers/provider_instances.h); two files share the families to
// keep each unit short.
#include "books/ledger_families.h"

namespace quenvar {

QUENVAR_INSTANTIATE_FUTURE_FAMILY_KEY(StatementPage, LedgerEntryKey);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(std::vector<CashAccountInfo>, std::string);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(TransactionDetails, LedgerEntryKey);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(std::vector<CategoryInfo>, std::string);

}  // namespace quenvar
