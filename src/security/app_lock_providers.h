// The app lock's providers, built on the shared providers (services/shared_providers.h).
//
//   appLockServiceProvider      AppLockService over secureStoreProvider and clockProvider, with
//                               120000 iterations
//   biometricUnlockProvider     the biometric check in use: PlatformBiometricUnlock over the
//                               local-authentication channel of channelRegistryProvider
//   lockAfterBackgroundProvider the time away after which the application locks again, 60 s
//   appLockProvider             the AppLockController of the three above; its build (reading the
//                               lock's state from secure storage) starts when the provider is
//                               first read, and the controller signals stateChanged when it ends.
//                               Until then, and when the state cannot be read, it has no state and
//                               the gate keeps the application covered.
//   biometricAvailableProvider  BiometricUnlock::isAvailable of the biometric check in use (never
//                               fails: false when it cannot be determined)
//
// What recomputes what: appLockServiceProvider <- secureStoreProvider, clockProvider;
// appLockProvider <- appLockServiceProvider, biometricUnlockProvider, lockAfterBackgroundProvider.
// All of them are fixed for a generation of the application root, so a restore builds a new
// controller and the application comes back locked when the lock is on.
#pragma once

#include "platform/state_container.h"
#include "security/app_lock.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace quenvar {

namespace app_lock_builders {
std::shared_ptr<AppLockService> service(Ref& ref);
std::shared_ptr<BiometricUnlock> biometric(Ref& ref);
std::shared_ptr<AppLockController> controller(Ref& ref);
QCoro::Task<bool> biometricAvailable(Ref ref);
}  // namespace app_lock_builders

QUENVAR_EXTERN_PROVIDER(std::shared_ptr<AppLockService>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<BiometricUnlock>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<AppLockController>);
QUENVAR_EXTERN_PROVIDER(std::chrono::seconds);
QUENVAR_EXTERN_FUTURE_PROVIDER(bool);

inline const Provider<std::shared_ptr<AppLockService>> appLockServiceProvider{
    app_lock_builders::service, "appLockService"};
inline const Provider<std::shared_ptr<BiometricUnlock>> biometricUnlockProvider{
    app_lock_builders::biometric, "biometricUnlock"};
inline const Provider<std::chrono::seconds> lockAfterBackgroundProvider{
    [](Ref&) { return AppLockController::kLockAfterBackground; }, "lockAfterBackground"};
inline const Provider<std::shared_ptr<AppLockController>> appLockProvider{
    app_lock_builders::controller, "appLock"};
inline const FutureProvider<bool> biometricAvailableProvider{app_lock_builders::biometricAvailable,
                                                             "biometricAvailable"};

}  // namespace quenvar
