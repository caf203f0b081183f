// The code of the administration and currency families of accounts/account_providers.h (the
// element, the definition, and watch and read of each), compiled once here (see
// platform/providers/provider_instances.h).
#include "accounts/account_providers.h"

namespace quenvar {

QUENVAR_INSTANTIATE_FUTURE_FAMILY(std::vector<RoleInfo>, std::string);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(std::vector<Member>, std::string);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(std::vector<BusinessCurrencyInfo>, std::string);

}  // namespace quenvar
