#include "security/app_lock_providers.h"

#include "core/log_categories.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/state_container.h"
#include "security/platform_biometric_unlock.h"
#include "services/shared_providers.h"

namespace quenvar {

QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<AppLockService>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<BiometricUnlock>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<AppLockController>);
QUENVAR_INSTANTIATE_PROVIDER(std::chrono::seconds);
// FutureProvider<bool> is compiled with the shared providers
// (services/shared_provider_instances.cpp).

namespace app_lock_builders {

namespace {

// Holds the controller until its state is read: a container that ends meanwhile does not free
// it under the running read.
QCoro::Task<void> buildHeld(std::shared_ptr<AppLockController> controller) {
  QCoro::Task<void> building = controller->build();
  co_await std::move(building);
}

}  // namespace

std::shared_ptr<AppLockService> service(Ref& ref) {
  std::shared_ptr<const Clock> clock = ref.watch(clockProvider);
  const Clock& clockRef = *clock;
  // The service keeps a reference to the clock; the deleter keeps the clock alive with it.
  return std::shared_ptr<AppLockService>(
      new AppLockService(ref.watch(secureStoreProvider), clockRef),
      [clock](AppLockService* service) { delete service; });
}

std::shared_ptr<BiometricUnlock> biometric(Ref& ref) {
  return std::make_shared<PlatformBiometricUnlock>(ref.watch(channelRegistryProvider));
}

std::shared_ptr<AppLockController> controller(Ref& ref) {
  std::shared_ptr<const Clock> clock = ref.watch(clockProvider);
  const Clock& clockRef = *clock;
  std::shared_ptr<AppLockController> made(
      new AppLockController(ref.watch(appLockServiceProvider), ref.watch(biometricUnlockProvider),
                            clockRef, ref.watch(lockAfterBackgroundProvider)),
      [clock](AppLockController* controller) { delete controller; });
  startDetached(securityLog(), "buildHeld in app lock providers", buildHeld(made));
  return made;
}

QCoro::Task<bool> biometricAvailable(Ref ref) {
  std::shared_ptr<BiometricUnlock> biometric = ref.watch(biometricUnlockProvider);
  QCoro::Task<bool> asking = biometric->isAvailable();
  co_return co_await std::move(asking);
}

}  // namespace app_lock_builders
}  // namespace quenvar
