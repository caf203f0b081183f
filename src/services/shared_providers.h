// The shared providers: the entries of the state container that give the database, the settings,
// the server address and client, secure storage, the device identity, the device-mode business
// list and connectivity. Features define their own providers beside their code and build on these.
//
// Rules for all of them (see platform/state_container.h):
// - each lives as long as its container (one generation of the application root, app_root.h);
//   nothing is disposed for lack of watchers, and a restore starts every one of them over;
// - a failed provider is not retried by itself: it stays failed until what it watches changes or
//   somebody invalidates it;
// - repositories and clients are built here from what the provider watches; a rebuilt provider
//   makes new ones.
//
// The root's providers are overridden by AppRootState for every generation; their own definitions
// below apply only in a container made without the root (tests, tools):
//   databaseProvider         the open database | a new database over the default file, closed
//                                                when the provider is disposed
//   initialSettingsProvider  the loaded settings | the default AppSettings
//   appVersionProvider       "1.0.1"             | "1.0.0"
//   restoreDatabaseProvider  the root's restore  | fails at once: "Restore is not available here."
//   channelRegistryProvider  the runner's plug-ins | an empty registry (every call
//   "missing_plugin")
//
// What recomputes what (the watches):
//   settingsRepositoryProvider <- databaseProvider
//   settingsProvider           <- initialSettingsProvider (then changed by its controller)
//   serverUrlProvider          <- settings.serverUrl alone; configProvider only while that is none
//   apiClientProvider          <- serverUrlProvider
//   secureStoreProvider        <- channelRegistryProvider, secureStoreFileProvider (fixed for a
//                                 generation)
//   keyringMissingProvider     <- secureStoreProvider
//   deviceIdentityProvider     <- secureStoreProvider
//   localBusinessListProvider  <- localBusinessesRevisionProvider, databaseProvider
//   routerRefreshInputsProvider<- settings.selectedBusinessId, settings.deviceOwnerName,
//                                 serverUrlProvider
// So a change of language, theme, calendar, digits, text size, report language or the hidden set
// recomputes none of the server, client or business providers.
#pragma once

#include "core/api_client.h"
#include "core/app_config.h"
#include "core/business_summary.h"
#include "platform/state_container.h"
#include "services/app_settings.h"
#include "services/settings_controller.h"

#include <QByteArray>
#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class AppDatabase;
class ChannelRegistry;
class Clock;
class ConnectivityChanges;
class DeviceIdentity;
class SecureStore;
class SettingsRepository;

// An operation that this container cannot do (a restore without the application root).
class UnsupportedOperationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server setting a restore writes into the restored book, whatever the file held: the
// device's own ("server.url" as it was; none deletes the row).
struct KeepServer {
  NullableText url;
};

// The restore routine: replaces the open database with a plain database file (a private copy made
// for the restore, which the routine takes over) and completes when the application runs over
// the new file (see AppRootState::restore). With a KeepServer, that setting is written into the
// restored book before its settings are read.
class RestoreDatabase {
 public:
  using Function = std::function<QCoro::Task<void>(std::string, std::optional<KeepServer>)>;
  RestoreDatabase() = default;
  RestoreDatabase(Function function) : function_(std::move(function)) {}  // NOLINT: implicit
  QCoro::Task<void> operator()(std::string plainFile,
                               std::optional<KeepServer> keep = std::nullopt) const {
    return function_(std::move(plainFile), std::move(keep));
  }
  explicit operator bool() const { return static_cast<bool>(function_); }

 private:
  Function function_;
};

// What the router's redirect depends on besides the session: it runs again when this changes.
struct RouterRefreshInputs {
  std::optional<std::string> selectedBusinessId;
  std::optional<std::string> deviceOwnerName;
  std::optional<std::string> serverUrl;  // of serverUrlProvider
  bool operator==(const RouterRefreshInputs& other) const = default;
};

namespace shared_builders {
std::shared_ptr<AppDatabase> database(Ref& ref);
QCoro::Task<void> restoreUnavailable(std::string plainFile, std::optional<KeepServer> keep);
std::shared_ptr<const ChannelRegistry> channelRegistry(Ref& ref);
std::shared_ptr<const Clock> clock(Ref& ref);
std::shared_ptr<SettingsRepository> settingsRepository(Ref& ref);
std::optional<std::string> serverUrl(Ref& ref);
ApiClient apiClient(Ref& ref);
std::string secureStoreFile(Ref& ref);
std::shared_ptr<SecureStore> secureStore(Ref& ref);
QCoro::Task<bool> keyringMissing(Ref ref);
std::shared_ptr<DeviceIdentity> deviceIdentity(Ref& ref);
QCoro::Task<std::vector<BusinessSummary>> localBusinessList(Ref ref);
std::shared_ptr<ConnectivityChanges> connectivityChanges(Ref& ref);
void connectivity(Ref& ref, StreamSink<bool> sink);
RouterRefreshInputs routerRefreshInputs(Ref& ref);
}  // namespace shared_builders

// Their code is compiled once, in shared_providers.cpp (see
// platform/providers/provider_instances.h).
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<AppDatabase>);
QUENVAR_EXTERN_PROVIDER(AppSettings);
QUENVAR_EXTERN_PROVIDER(std::string);
QUENVAR_EXTERN_PROVIDER(RestoreDatabase);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<const ChannelRegistry>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<const Clock>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<SettingsRepository>);
QUENVAR_EXTERN_PROVIDER(AppConfig);
QUENVAR_EXTERN_PROVIDER(std::optional<std::string>);
QUENVAR_EXTERN_PROVIDER(ApiClient);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<SecureStore>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<DeviceIdentity>);
QUENVAR_EXTERN_PROVIDER(std::chrono::milliseconds);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<ConnectivityChanges>);
QUENVAR_EXTERN_PROVIDER(RouterRefreshInputs);
QUENVAR_EXTERN_FUTURE_PROVIDER(std::vector<BusinessSummary>);
QUENVAR_EXTERN_FUTURE_PROVIDER(bool);
QUENVAR_EXTERN_NOTIFIER_PROVIDER(SettingsController);

// ---- the root's providers ----------------------------------------------------------------------

inline const Provider<std::shared_ptr<AppDatabase>> databaseProvider{shared_builders::database,
                                                                     "database"};
inline const Provider<AppSettings> initialSettingsProvider{[](Ref&) { return AppSettings(); },
                                                           "initialSettings"};
inline const Provider<std::string> appVersionProvider{[](Ref&) { return std::string("1.0.0"); },
                                                      "appVersion"};
inline const Provider<RestoreDatabase> restoreDatabaseProvider{
    [](Ref&) { return RestoreDatabase(shared_builders::restoreUnavailable); }, "restoreDatabase"};
// The runner's message channels (secure storage, connectivity, ...).
inline const Provider<std::shared_ptr<const ChannelRegistry>> channelRegistryProvider{
    shared_builders::channelRegistry, "channelRegistry"};

// The clock of repositories and timestamps: the system's clock; tests override it with a
// FakeClock.
inline const Provider<std::shared_ptr<const Clock>> clockProvider{shared_builders::clock, "clock"};

// ---- settings, server and identity -------------------------------------------------------------

inline const Provider<std::shared_ptr<SettingsRepository>> settingsRepositoryProvider{
    shared_builders::settingsRepository, "settingsRepository"};
inline const NotifierProvider<SettingsController> settingsProvider{"settings"};

// The product's built-in settings (the default server address, already normalised).
inline const Provider<AppConfig> configProvider{[](Ref&) { return AppConfig::fromEnvironment(); },
                                                "config"};

// The server address, or none when this device has no server:
//   setting none        -> the built-in address of configProvider (none when the product has none)
//   setting ""          -> none
//   any other setting   -> normalizeServerUrl of it; an address that does not pass counts as no
//                          server (it is never used as an address)
inline const Provider<std::optional<std::string>> serverUrlProvider{shared_builders::serverUrl,
                                                                    "serverUrl"};

// The server client of serverUrlProvider; without a server, ApiClient::unconfigured() (every call
// fails with "no_server").
inline const Provider<ApiClient> apiClientProvider{shared_builders::apiClient, "apiClient"};

// The file that keeps the lock's record and the installation id where the desktop has no keyring
// (core/fallback_secure_store.h): "private/secure-store.json" in the application-support folder
// (the root: beside its database file); empty when that folder cannot be found.
inline const Provider<std::string> secureStoreFileProvider{shared_builders::secureStoreFile,
                                                           "secureStoreFile"};
// FallbackSecureStore over PlatformSecureStore on the secure-storage channel of
// channelRegistryProvider and the file of secureStoreFileProvider.
inline const Provider<std::shared_ptr<SecureStore>> secureStoreProvider{
    shared_builders::secureStore, "secureStore"};
// True when the desktop has no keyring and the lock's record is kept in the program's own file,
// the session in memory only; false with a keyring. Fails as the keyring fails (a locked one).
inline const FutureProvider<bool> keyringMissingProvider{shared_builders::keyringMissing,
                                                         "keyringMissing"};
inline const Provider<std::shared_ptr<DeviceIdentity>> deviceIdentityProvider{
    shared_builders::deviceIdentity, "deviceIdentity"};

// ---- device-mode businesses --------------------------------------------------------------------

// Raised by one after a device-mode business is created or moved to a server, so that the list
// is read again:  container.read(localBusinessesRevisionProvider.notifier())->update(plusOne)
inline const StateProvider<int> localBusinessesRevisionProvider{0, "localBusinessesRevision"};

// The rows of ledger_businesses whose mode is "local", by name ascending, as device-mode
// BusinessSummary values (role "Owner", the device permissions, isLocal).
inline const FutureProvider<std::vector<BusinessSummary>> localBusinessListProvider{
    shared_builders::localBusinessList, "localBusinessList"};

// ---- connectivity ------------------------------------------------------------------------------

// The platform's announcements of connectivity changes. The connectivity channel answers
// questions only; this says when to ask again.
class ConnectivityChanges {
 public:
  virtual ~ConnectivityChanges() = default;
  // Calls `changed` on the UI thread after every change the platform announces, until the
  // returned function is called (once, on the UI thread).
  virtual std::function<void()> subscribe(std::function<void()> changed) = 0;
};

// Qt's network information (QNetworkInformation) where its default backend loads and reports
// reachability (NetworkManager on Linux, the network list manager on Windows): one backend for
// the process, loaded on first use. None where no backend loads.
inline const Provider<std::shared_ptr<ConnectivityChanges>> connectivityChangesProvider{
    shared_builders::connectivityChanges, "connectivityChanges"};

// How often the connectivity channel is asked again where the platform announces no changes.
inline const Provider<std::chrono::milliseconds> connectivityCheckIntervalProvider{
    [](Ref&) { return std::chrono::milliseconds(5000); }, "connectivityCheckInterval"};

// Online or not, as the platform reports it: asked once at once, then again at every change that
// connectivityChangesProvider announces (no polling), or, where it gives none, every check
// interval; sent again whenever the answer changes. Only a hint: an answer of no connection
// gives false; "unknown", an unreadable answer and a missing plug-in give true, and failures of
// real requests decide "offline". Readers treat the time before the first value as online.
inline const StreamProvider<bool> connectivityProvider{shared_builders::connectivity,
                                                       "connectivity"};

// The online rule of one connectivity answer of the channel: {"kinds": [...]} is online when any
// kind is other than "none" (an empty list is offline); {"status": s} is offline only for "none".
bool onlineFromConnectivityReport(const nlohmann::ordered_json& report);

// ---- router ------------------------------------------------------------------------------------

// The router listens to this and to the session; a change of any other setting leaves it alone.
inline const Provider<RouterRefreshInputs> routerRefreshInputsProvider{
    shared_builders::routerRefreshInputs, "routerRefreshInputs"};

}  // namespace quenvar
