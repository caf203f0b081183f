// The builders of the shared providers of services/shared_providers.h; their code is compiled in
// shared_provider_instances.cpp.
#include "services/shared_providers.h"

#include "core/device_identity.h"
#include "core/fallback_secure_store.h"
#include "core/secure_store.h"
#include "core/server_url.h"
#include "database/app_database.h"
#include "database/reading_functions.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "services/settings_repository.h"

#include <QNetworkInformation>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <utility>

namespace quenvar {

namespace shared_builders {

std::shared_ptr<AppDatabase> database(Ref& ref) {
  std::shared_ptr<AppDatabase> db(AppDatabase::open());
  // The function holds its own reference, so close runs on a live object. Anyone who still has the
  // pointer afterwards holds a closed database.
  ref.onDispose([db] { db->close(); });
  return db;
}

QCoro::Task<void> restoreUnavailable(std::string plainFile, std::optional<KeepServer> keep) {
  (void)plainFile;
  (void)keep;
  throw UnsupportedOperationError("Restore is not available here.");
  // This statement is never reached, but it makes the function a coroutine: the exception is
  // stored in the task and reaches the caller at co_await instead of leaving the call itself.
  co_return;
}

std::shared_ptr<const ChannelRegistry> channelRegistry(Ref&) {
  return std::make_shared<const ChannelRegistry>();
}

// The pointer gets a deleter that does nothing, because releasing its last copy must not destroy
// the shared instance.
std::shared_ptr<const Clock> clock(Ref&) {
  // The system clock lives for the whole program.
  return std::shared_ptr<const Clock>(&SystemClock::instance(), [](const Clock*) {});
}

std::shared_ptr<SettingsRepository> settingsRepository(Ref& ref) {
  return std::make_shared<SettingsRepository>(ref.watch(databaseProvider));
}

std::optional<std::string> serverUrl(Ref& ref) {
  // Selecting the one field narrows the watch to the server address, so a new theme or text size
  // does not concern this provider.
  std::optional<std::string> setting = ref.watch(
      settingsProvider.select([](const AppSettings& settings) { return settings.serverUrl(); }));
  if (!setting) return ref.watch(configProvider).serverUrl;
  if (setting->empty()) return std::nullopt;
  return normalizeServerUrl(*setting);
}

ApiClient apiClient(Ref& ref) {
  std::optional<std::string> url = ref.watch(serverUrlProvider);
  // Without an address the watchers still get a client object, so they need no separate case for a
  // missing one.
  if (!url) return ApiClient::unconfigured();
  return ApiClient(*url);
}

std::string secureStoreFile(Ref&) {
  try {
    return FallbackSecureStore::defaultPath(AppDatabase::applicationSupportFolder());
  } catch (const std::exception&) {
    return {};  // no folder: a start without a keyring fails as the file cannot be written
  }
}

std::shared_ptr<SecureStore> secureStore(Ref& ref) {
  // The store holds the registry by reference: one allocation keeps both alive together.
  struct Holder {
    explicit Holder(std::shared_ptr<const ChannelRegistry> registry)
        : channels(std::move(registry)), store(*channels) {}
    // The order of these two members matters: they are constructed from top to bottom and
    // destroyed in reverse, so the registry exists before the store refers to it and is released
    // after the store is gone.
    std::shared_ptr<const ChannelRegistry> channels;
    PlatformSecureStore store;
  };
  auto holder = std::make_shared<Holder>(ref.watch(channelRegistryProvider));
  // This pointer leads to the store but shares ownership of the whole holder, so the registry
  // lives as long as any copy of it.
  std::shared_ptr<SecureStore> keyring(holder, &holder->store);
  return std::make_shared<FallbackSecureStore>(std::move(keyring),
                                               ref.watch(secureStoreFileProvider));
}

// The Ref is taken by value because a coroutine may resume after its caller's variables are gone.
QCoro::Task<bool> keyringMissing(Ref ref) {
  std::shared_ptr<SecureStore> store = ref.watch(secureStoreProvider);
  // The cast gives a plain pointer that owns nothing; the variable store stays in the coroutine's
  // frame and keeps the object alive across the co_await below.
  auto* fallback = dynamic_cast<FallbackSecureStore*>(store.get());
  if (!fallback) co_return false;  // overridden by a store of its own (tests, tools)
  QCoro::Task<bool> deciding = fallback->withoutKeyring();
  co_return co_await std::move(deciding);
}

std::shared_ptr<DeviceIdentity> deviceIdentity(Ref& ref) {
  return std::make_shared<DeviceIdentity>(ref.watch(secureStoreProvider));
}

namespace {
// By name as readers of the interface's language order names (database/reading_functions.h).
std::vector<BusinessSummary> readLocalBusinesses(Sql& sql, AppLanguage language) {
  // Must come before the select, whose ORDER BY uses the collation name_order.
  useNameOrder(sql, language);
  LedgerBusinesses table;
  std::vector<BusinessSummary> result;
  // Businesses with the same name are ordered by id, so the list keeps one fixed order between
  // reads.
  for (const auto& row : table.select(sql, table.equals({{"mode", SqlValue(std::string("local"))}}),
                                      "name COLLATE name_order ASC, id ASC")) {
    result.push_back(BusinessSummary::device(row.id, row.name, row.baseCurrencyCode));
  }
  return result;
}
}  // namespace

QCoro::Task<std::vector<BusinessSummary>> localBusinessList(Ref ref) {
  // The value itself is not used; watching it makes the list be read again when the revision
  // changes.
  ref.watch(localBusinessesRevisionProvider);
  const AppLanguage language = ref.watch(
      settingsProvider.select([](const AppSettings& settings) { return settings.language(); }));
  std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
  QCoro::Task<std::vector<BusinessSummary>> reading =
      db->run([language](Sql& sql) { return readLocalBusinesses(sql, language); });
  co_return co_await reading;
}

namespace {
bool askOnline(const ChannelRegistry& channels) {
  // Only a ChannelException counts as no answer; any other exception goes on to the caller.
  try {
    return onlineFromConnectivityReport(
        channels.invoke(channels::kConnectivity, "check", nlohmann::ordered_json::object()));
  } catch (const ChannelException&) {
    return true;  // no answer is no evidence of being offline
  }
}
}  // namespace

namespace {
// Follows QNetworkInformation::reachabilityChanged of the process's one backend.
class NetworkInformationChanges : public ConnectivityChanges {
 public:
  std::function<void()> subscribe(std::function<void()> changed) override {
    // This object stands for the subscription: Qt drops the connection when its context is
    // destroyed, so deleting it unsubscribes. The returned function must be called exactly once,
    // since without it the object stays and a second call would delete it again.
    auto* context = new QObject();
    QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged,
                     context, [changed = std::move(changed)] { changed(); });
    return [context] { delete context; };
  }
};
}  // namespace

std::shared_ptr<ConnectivityChanges> connectivityChanges(Ref&) {
  // Qt returns no instance until a backend has been loaded, hence the second query after this
  // line.
  if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
  const QNetworkInformation* info = QNetworkInformation::instance();
  // Null is a valid result here: connectivity then asks at intervals instead of waiting for a
  // signal.
  if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return nullptr;
  return std::make_shared<NetworkInformationChanges>();
}

void connectivity(Ref& ref, StreamSink<bool> sink) {
  std::shared_ptr<const ChannelRegistry> channels = ref.watch(channelRegistryProvider);
  std::shared_ptr<ConnectivityChanges> changes = ref.watch(connectivityChangesProvider);
  const std::chrono::milliseconds interval = ref.watch(connectivityCheckIntervalProvider);
  // Held by shared pointer so that all copies of askAgain compare with, and update, the same last
  // answer.
  auto last = std::make_shared<bool>(askOnline(*channels));
  // The first answer goes out at once, so listeners need not wait for a change or the first tick.
  sink.add(*last);
  const auto askAgain = [channels, sink, last] {
    const bool online = askOnline(*channels);
    // Only changes are passed on: if the first answer is true and the next ones are true, false,
    // true, the sink receives just false and true after the first.
    if (online == *last) return;
    *last = online;
    sink.add(online);
  };
  if (changes) {
    // Subscribes while the capture is being built. Capturing changes as well keeps the source
    // alive until unsubscribe has run.
    ref.onDispose([changes, unsubscribe = changes->subscribe(askAgain)] { unsubscribe(); });
    return;
  }
  auto* timer = new QTimer();
  timer->setInterval(interval);
  // The timer is both sender and context, so deleting it on disposal ends the polling and releases
  // the copy of askAgain with its sink.
  QObject::connect(timer, &QTimer::timeout, timer, askAgain);
  timer->start();
  ref.onDispose([timer] { delete timer; });
}

RouterRefreshInputs routerRefreshInputs(Ref& ref) {
  RouterRefreshInputs inputs;
  inputs.selectedBusinessId = ref.watch(settingsProvider.select(
      [](const AppSettings& settings) { return settings.selectedBusinessId(); }));
  inputs.deviceOwnerName = ref.watch(settingsProvider.select(
      [](const AppSettings& settings) { return settings.deviceOwnerName(); }));
  inputs.serverUrl = ref.watch(serverUrlProvider);
  return inputs;
}

}  // namespace shared_builders

bool onlineFromConnectivityReport(const nlohmann::ordered_json& report) {
  if (!report.is_object()) return true;
  auto kinds = report.find("kinds");
  if (kinds != report.end() && kinds->is_array()) {
    for (const auto& kind : *kinds) {
      // One entry other than "none" is enough: ["none", "wifi"] is online. An entry that is not
      // text also counts as a connection.
      if (!kind.is_string() || kind.get<std::string>() != "none") return true;
    }
    // Reached when each entry is "none", and also for an empty list.
    return false;
  }
  // Consulted only when "kinds" is missing or not an array; {"status": "none"} then means offline.
  auto status = report.find("status");
  if (status != report.end() && status->is_string()) return status->get<std::string>() != "none";
  // A report that cannot be understood counts as online, in line with askOnline when there is no
  // answer.
  return true;
}

}  // namespace quenvar
