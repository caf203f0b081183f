// The code of the asynchronous sign-in and business providers of accounts/account_providers.h (the
// element, the definition, and watch and read of each), compiled once here (see
// platform/providers/provider_instances.h).
#include "accounts/account_providers.h"

namespace quenvar {

QUENVAR_INSTANTIATE_FUTURE_PROVIDER(BusinessList);
QUENVAR_INSTANTIATE_FUTURE_PROVIDER(std::vector<CurrencyOption>);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(BusinessDetails, std::string);
QUENVAR_INSTANTIATE_FUTURE_FAMILY(std::optional<QByteArray>, std::string);
QUENVAR_INSTANTIATE_ASYNC_NOTIFIER_PROVIDER(SessionController);

}  // namespace quenvar
