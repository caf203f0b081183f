// The providers of sign-in, businesses, currencies and administration, built on the shared
// providers (services/shared_providers.h).
//
// What recomputes what (the watches):
//   authRepositoryProvider       <- apiClientProvider, secureStoreProvider, deviceIdentityProvider,
//                                   appVersionProvider, clockProvider; the new repository becomes
//                                   the token source of that client
//   sessionProvider              <- (its SessionController) authRepositoryProvider,
//                                   serverUrlProvider
//   businessRepositoryProvider   <- apiClientProvider, databaseProvider, clockProvider
//   businessListProvider         <- the results of localBusinessListProvider and sessionProvider,
//                                   businessRepositoryProvider
//   selectedBusinessProvider     <- settings.selectedBusinessId alone, businessListProvider
//   visible/hiddenBusinesses...  <- settings.hiddenBusinessIds alone, businessListProvider
//   businessDetailsProvider(id)  <- businessRepositoryProvider
//   businessLogoProvider(id)     <- the result of businessDetailsProvider(id),
//                                   businessRepositoryProvider
//   currenciesProvider           <- businessRepositoryProvider
//   adminRepositoryProvider      <- apiClientProvider
//   rolesProvider(id), membersProvider(id), permissionCodesProvider, devicesProvider
//                                <- adminRepositoryProvider
//   deviceLedgerProvider         <- (the device-mode engine; see below)
//   currencyAccessProvider       <- databaseProvider, adminRepositoryProvider, deviceLedgerProvider
//   businessCurrenciesProvider(id) <- selectedBusinessProvider, then currencyAccessProvider (the
//                                   selected business: both modes) or adminRepositoryProvider (any
//                                   other id: the server)
//
// The business list: the device-mode businesses (by name), then - when a user is signed in - the
// server businesses of BusinessRepository::listMine in the server's order, leaving out any whose
// id is also a device-mode business; `fromCache` is listMine's. A failure of the device list, of
// the session's restore or of listMine fails the list. selectedBusinessProvider,
// visibleBusinessesProvider and hiddenBusinessesProvider never fail: without a list value (also
// while the first list loads) they give none or an empty list; while the list reloads or after
// it failed they use its previous value.
#pragma once

#include "accounts/session_controller.h"
#include "administration/admin_models.h"
#include "administration/admin_repository.h"
#include "administration/currency_access.h"
#include "authentication/auth_repository.h"
#include "businesses/business_repository.h"
#include "onboarding/device_ledger.h"
#include "onboarding/device_start.h"
#include "platform/state_container.h"
#include "services/shared_providers.h"

#include <QByteArray>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

class KeyedMutex;

namespace account_builders {
std::shared_ptr<AuthRepository> authRepository(Ref& ref);
std::shared_ptr<BusinessRepository> businessRepository(Ref& ref);
QCoro::Task<BusinessList> businessList(Ref ref);
std::optional<BusinessSummary> selectedBusiness(Ref& ref);
std::vector<BusinessSummary> visibleBusinesses(Ref& ref);
std::vector<BusinessSummary> hiddenBusinesses(Ref& ref);
QCoro::Task<BusinessDetails> businessDetails(Ref ref, std::string businessId);
QCoro::Task<std::optional<QByteArray>> businessLogo(Ref ref, std::string businessId);
QCoro::Task<std::vector<CurrencyOption>> currencies(Ref ref);
std::shared_ptr<AdminRepository> adminRepository(Ref& ref);
std::shared_ptr<DeviceLedger> deviceLedger(Ref& ref);
std::shared_ptr<KeyedMutex> currencyUpdates(Ref& ref);
std::shared_ptr<CurrencyAccess> currencyAccess(Ref& ref);
QCoro::Task<std::vector<BusinessCurrencyInfo>> businessCurrencies(Ref ref, std::string businessId);
QCoro::Task<std::vector<RoleInfo>> roles(Ref ref, std::string businessId);
QCoro::Task<std::vector<Member>> members(Ref ref, std::string businessId);
QCoro::Task<std::vector<std::string>> permissionCodes(Ref ref);
QCoro::Task<std::vector<DeviceEntry>> devices(Ref ref);
}  // namespace account_builders

// Their code is compiled once, in account_providers.cpp (see
// platform/providers/provider_instances.h).
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<AuthRepository>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<BusinessRepository>);
QUENVAR_EXTERN_PROVIDER(std::optional<BusinessSummary>);
QUENVAR_EXTERN_PROVIDER(std::vector<BusinessSummary>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<AdminRepository>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<DeviceLedger>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<KeyedMutex>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<CurrencyAccess>);
QUENVAR_EXTERN_FUTURE_PROVIDER(BusinessList);
QUENVAR_EXTERN_FUTURE_PROVIDER(std::vector<CurrencyOption>);
QUENVAR_EXTERN_FUTURE_PROVIDER(std::vector<std::string>);
QUENVAR_EXTERN_FUTURE_PROVIDER(std::vector<DeviceEntry>);
QUENVAR_EXTERN_FUTURE_FAMILY(BusinessDetails, std::string);
QUENVAR_EXTERN_FUTURE_FAMILY(std::optional<QByteArray>, std::string);
QUENVAR_EXTERN_FUTURE_FAMILY(std::vector<RoleInfo>, std::string);
QUENVAR_EXTERN_FUTURE_FAMILY(std::vector<Member>, std::string);
QUENVAR_EXTERN_FUTURE_FAMILY(std::vector<BusinessCurrencyInfo>, std::string);
QUENVAR_EXTERN_ASYNC_NOTIFIER_PROVIDER(SessionController);

// ---- sign-in -----------------------------------------------------------------------------------

inline const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider{
    account_builders::authRepository, "authRepository"};

// The signed-in Session or none (see SessionController).
inline const AsyncNotifierProvider<SessionController> sessionProvider{"session"};

// Whether the session is known and someone is signed in (false while it loads or after a failure).
bool isSignedIn(StateContainer& container);

// ---- businesses --------------------------------------------------------------------------------

inline const Provider<std::shared_ptr<BusinessRepository>> businessRepositoryProvider{
    account_builders::businessRepository, "businessRepository"};

// The list every business screen uses (see the top of this file). Invalidate it and await its
// future for the recomputed list.
inline const FutureProvider<BusinessList> businessListProvider{account_builders::businessList,
                                                               "businessList"};

// The business of the list whose id is the selected one; none when nothing is selected, no list
// is known or no entry has that id.
inline const Provider<std::optional<BusinessSummary>> selectedBusinessProvider{
    account_builders::selectedBusiness, "selectedBusiness"};

// The businesses of the list that are not / that are hidden on this device, in list order.
inline const Provider<std::vector<BusinessSummary>> visibleBusinessesProvider{
    account_builders::visibleBusinesses, "visibleBusinesses"};
inline const Provider<std::vector<BusinessSummary>> hiddenBusinessesProvider{
    account_builders::hiddenBusinesses, "hiddenBusinesses"};

inline const FutureProviderFamily<BusinessDetails, std::string> businessDetailsProvider{
    account_builders::businessDetails, "businessDetails"};

// The logo's bytes when the business's details say it has one; none otherwise.
inline const FutureProviderFamily<std::optional<QByteArray>, std::string> businessLogoProvider{
    account_builders::businessLogo, "businessLogo"};

// The currency catalogue (BusinessRepository::currencies).
inline const FutureProvider<std::vector<CurrencyOption>> currenciesProvider{
    account_builders::currencies, "currencies"};

// ---- administration ----------------------------------------------------------------------------

inline const Provider<std::shared_ptr<AdminRepository>> adminRepositoryProvider{
    account_builders::adminRepository, "adminRepository"};

inline const FutureProviderFamily<std::vector<RoleInfo>, std::string> rolesProvider{
    account_builders::roles, "roles"};
inline const FutureProviderFamily<std::vector<Member>, std::string> membersProvider{
    account_builders::members, "members"};
inline const FutureProvider<std::vector<std::string>> permissionCodesProvider{
    account_builders::permissionCodes, "permissionCodes"};
// The signed-in user's devices.
inline const FutureProvider<std::vector<DeviceEntry>> devicesProvider{account_builders::devices,
                                                                      "devices"};

// ---- currencies of a business ------------------------------------------------------------------

// The device-mode engine's business creation and rate entry. Until the posting engine is adapted
// to DeviceLedger here, its default fails every call with UnsupportedOperationError; the
// application (or a test) overrides it.
inline const Provider<std::shared_ptr<DeviceLedger>> deviceLedgerProvider{
    account_builders::deviceLedger, "deviceLedger"};

// One order of currency changes per business for the open database, shared by every
// CurrencyAccess made over it.
inline const Provider<std::shared_ptr<KeyedMutex>> currencyUpdatesProvider{
    account_builders::currencyUpdates, "currencyUpdates"};

inline const Provider<std::shared_ptr<CurrencyAccess>> currencyAccessProvider{
    account_builders::currencyAccess, "currencyAccess"};

// The currencies of a business: CurrencyAccess::list for the selected business (either mode),
// AdminRepository::currencies for any other id.
inline const FutureProviderFamily<std::vector<BusinessCurrencyInfo>, std::string>
    businessCurrenciesProvider{account_builders::businessCurrencies, "businessCurrencies"};

// ---- device mode -------------------------------------------------------------------------------

// Creates a device-mode business through deviceLedgerProvider (see onboarding/device_start.h),
// then raises localBusinessesRevisionProvider, invalidates businessListProvider and waits for its
// new value, so the caller finds the new business in the list; gives the new id. The container
// must outlive the call. The business exists once the ledger made it: a failure of the reloaded
// list is left to the list's own error state and does not fail the call.
QCoro::Task<std::string> createLocalBusiness(StateContainer& container,
                                             std::string baseCurrencyCode, int fiscalYearStartMonth,
                                             std::string name,
                                             std::optional<std::string> language = std::nullopt);

// Raises localBusinessesRevisionProvider, invalidates businessListProvider and waits for its new
// value; a failure of that list is left to the list's own error state.
QCoro::Task<void> reloadLocalBusinesses(StateContainer& container);

// Stores the device owner's name in the settings of `container` (SettingsController::update).
QCoro::Task<void> saveOwnerName(StateContainer& container, std::string name);

// The steps of startDeviceMode over the settings of `container`: the stored owner name, and its
// saving through SettingsController::update. The dialog and the navigation are the screen's.
DeviceStartSteps deviceStartSteps(StateContainer& container,
                                  std::function<QCoro::Task<std::optional<std::string>>()> ask,
                                  std::function<void(std::string)> go);

}  // namespace quenvar
