// The code of the shared providers of services/shared_providers.h (the element, the definition, and
// watch and read of each value type), compiled once here rather than in every unit that uses them
// (see platform/providers/provider_instances.h). Their builders are in shared_providers.cpp.
#include "services/shared_providers.h"

#include "core/device_identity.h"
#include "core/secure_store.h"
#include "database/app_database.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "services/settings_repository.h"

namespace quenvar {

QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<AppDatabase>);
QUENVAR_INSTANTIATE_PROVIDER(AppSettings);
QUENVAR_INSTANTIATE_PROVIDER(std::string);
QUENVAR_INSTANTIATE_PROVIDER(RestoreDatabase);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<const ChannelRegistry>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<const Clock>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<SettingsRepository>);
QUENVAR_INSTANTIATE_PROVIDER(AppConfig);
QUENVAR_INSTANTIATE_PROVIDER(std::optional<std::string>);
QUENVAR_INSTANTIATE_PROVIDER(ApiClient);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<SecureStore>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<DeviceIdentity>);
QUENVAR_INSTANTIATE_PROVIDER(std::chrono::milliseconds);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<ConnectivityChanges>);
QUENVAR_INSTANTIATE_PROVIDER(RouterRefreshInputs);
QUENVAR_INSTANTIATE_FUTURE_PROVIDER(std::vector<BusinessSummary>);
QUENVAR_INSTANTIATE_FUTURE_PROVIDER(bool);  // also the app lock's biometricAvailableProvider
QUENVAR_INSTANTIATE_NOTIFIER_PROVIDER(SettingsController);

}  // namespace quenvar
