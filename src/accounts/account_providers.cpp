// The builders of the sign-in and business providers of accounts/account_providers.h, and the
// device mode's steps over a container.
#include "accounts/account_providers.h"

#include "core/device_identity.h"
#include "core/secure_store.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/clock.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quenvar {

// The code of the plain sign-in and business providers declared in the header, compiled once here
// (the asynchronous ones: account_provider_instances.cpp; those of administration and
// currencies: account_providers_admin.cpp and admin_provider_instances.cpp).
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<AuthRepository>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<BusinessRepository>);
QUENVAR_INSTANTIATE_PROVIDER(std::optional<BusinessSummary>);
QUENVAR_INSTANTIATE_PROVIDER(std::vector<BusinessSummary>);

namespace {

// Gives a copy of the known list, or an empty one while there is no value, so the providers built
// on it need no error path. Callers may move entries out of the copy without touching the
// provider's value.
std::vector<BusinessSummary> knownBusinesses(Ref& ref) {
  const AsyncValue<BusinessList>& list = ref.watch(businessListProvider);
  if (!list.hasValue()) return {};
  return list.value()->items;
}

std::vector<BusinessSummary> businessesByHiding(Ref& ref, bool hidden) {
  // Watching a selection of the settings means that a change to another setting does not recompute
  // this list.
  const std::vector<std::string> hiddenIds = ref.watch(
      settingsProvider.select([](const AppSettings& s) { return s.hiddenBusinessIds(); }));
  std::vector<BusinessSummary> result;
  for (auto& business : knownBusinesses(ref)) {
    // With the list A, B, C and B hidden, `hidden` false gives A, C and `hidden` true gives B. A
    // hidden id that matches no business has no effect.
    const bool isHidden =
        std::find(hiddenIds.begin(), hiddenIds.end(), business.id) != hiddenIds.end();
    if (isHidden == hidden) result.push_back(std::move(business));
  }
  return result;
}

}  // namespace

namespace account_builders {

std::shared_ptr<AuthRepository> authRepository(Ref& ref) {
  ApiClient client = ref.watch(apiClientProvider);
  auto repository = AuthRepository::create(client, ref.watch(secureStoreProvider),
                                           ref.watch(deviceIdentityProvider),
                                           ref.watch(appVersionProvider), ref.watch(clockProvider));
  // This has to follow create(), because the repository is itself built with the client it then
  // serves as token source.
  client.setTokenSource(repository);
  return repository;
}

std::shared_ptr<BusinessRepository> businessRepository(Ref& ref) {
  return std::make_shared<BusinessRepository>(
      ref.watch(apiClientProvider), ref.watch(databaseProvider), ref.watch(clockProvider));
}

QCoro::Task<BusinessList> businessList(Ref ref) {
  // The three watches come before the first co_await, so the dependencies are in place whatever
  // the waits bring, and the session is asked for without waiting for the device list.
  QCoro::Task<std::vector<BusinessSummary>> localReading =
      ref.watch(localBusinessListProvider.future());
  QCoro::Task<std::optional<Session>> sessionReading = ref.watch(sessionProvider.future());
  std::shared_ptr<BusinessRepository> repository = ref.watch(businessRepositoryProvider);

  std::vector<BusinessSummary> local = co_await std::move(localReading);
  std::optional<Session> session = co_await std::move(sessionReading);
  BusinessList list;
  list.items = std::move(local);
  // Signed out, the list is the device businesses alone and the server is not asked.
  if (!session) co_return list;

  QCoro::Task<BusinessList> listing = repository->listMine(session->user.id);
  BusinessList server = co_await std::move(listing);
  std::set<std::string> deviceIds;
  // The device ids are collected before the merge so that a device business wins over a server one
  // with the same id. Device a, b and server b, c, d give a, b, c, d, with b being the device's
  // entry.
  for (const auto& business : list.items) deviceIds.insert(business.id);
  for (auto& business : server.items) {
    if (!deviceIds.count(business.id)) list.items.push_back(std::move(business));
  }
  list.fromCache = server.fromCache;
  list.rejected = std::move(server.rejected);
  co_return list;
}

std::optional<BusinessSummary> selectedBusiness(Ref& ref) {
  const std::optional<std::string> id = ref.watch(
      settingsProvider.select([](const AppSettings& s) { return s.selectedBusinessId(); }));
  // The list is watched before the id is tested, so this provider depends on both even while
  // nothing is selected.
  std::vector<BusinessSummary> businesses = knownBusinesses(ref);
  if (!id) return std::nullopt;
  for (auto& business : businesses) {
    // `businesses` is a local copy, so the match can be moved out. An id that matches no entry
    // gives none, like no selection.
    if (business.id == *id) return std::move(business);
  }
  return std::nullopt;
}

std::vector<BusinessSummary> visibleBusinesses(Ref& ref) { return businessesByHiding(ref, false); }

std::vector<BusinessSummary> hiddenBusinesses(Ref& ref) { return businessesByHiding(ref, true); }

QCoro::Task<BusinessDetails> businessDetails(Ref ref, std::string businessId) {
  // The local shared_ptr keeps the repository alive in the coroutine's frame until the reading has
  // ended, even if the provider is rebuilt meanwhile.
  std::shared_ptr<BusinessRepository> repository = ref.watch(businessRepositoryProvider);
  QCoro::Task<BusinessDetails> reading = repository->details(std::move(businessId));
  co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QByteArray>> businessLogo(Ref ref, std::string businessId) {
  // The id is copied here, as it is needed again for the logo request, which may then move it.
  QCoro::Task<BusinessDetails> detailsReading =
      ref.watch(businessDetailsProvider(businessId).future());
  // Watched before the wait below, so the dependency is registered even when the details fail or
  // show no logo.
  std::shared_ptr<BusinessRepository> repository = ref.watch(businessRepositoryProvider);
  BusinessDetails details = co_await std::move(detailsReading);
  // A build replaced while it waited for the details (the details and the logo invalidated one
  // after the other) asks the server for nothing: its result would be thrown away.
  if (!ref.isCurrent()) throw ProviderDisposedException("The logo build was replaced.");
  // Without a logo the answer is an empty optional and no request is sent, which keeps "has none"
  // apart from a failure, which throws.
  if (!details.hasLogo) co_return std::nullopt;
  QCoro::Task<QByteArray> reading = repository->logo(std::move(businessId));
  std::optional<QByteArray> logo = co_await std::move(reading);
  co_return logo;
}

QCoro::Task<std::vector<CurrencyOption>> currencies(Ref ref) {
  std::shared_ptr<BusinessRepository> repository = ref.watch(businessRepositoryProvider);
  QCoro::Task<std::vector<CurrencyOption>> reading = repository->currencies();
  co_return co_await std::move(reading);
}

}  // namespace account_builders

QCoro::Task<void> reloadLocalBusinesses(StateContainer& container) {
  // The order matters: the raised revision marks the device list as changed, then the merged list
  // is invalidated, and its future is taken last, so that the wait is for the new list and not the
  // old one.
  container.read(localBusinessesRevisionProvider.notifier())->update([](int v) { return v + 1; });
  container.invalidate(businessListProvider);
  QCoro::Task<BusinessList> reloading = container.read(businessListProvider.future());
  try {
    co_await std::move(reloading);
  } catch (const std::exception&) {
    // The list shows its own failure; the new business exists all the same.
  }
}

QCoro::Task<void> saveOwnerName(StateContainer& container, std::string name) {
  auto settings = container.read(settingsProvider.notifier());
  // The change is given as a function of the settings, so it replaces the owner name in the
  // settings that update() hands it. `name` is captured by copy because the function may run after
  // this call's own variables have changed or gone.
  auto saving = settings->update(
      [name](const AppSettings& s) { return s.withDeviceOwnerName(NullableText(name)); });
  co_await std::move(saving);
}

QCoro::Task<std::string> createLocalBusiness(StateContainer& container,
                                             std::string baseCurrencyCode, int fiscalYearStartMonth,
                                             std::string name,
                                             std::optional<std::string> language) {
  // The callback below holds this pointer rather than a reference to the parameter, and it uses
  // the container after the ledger's work, so the container must still exist then.
  StateContainer* owner = &container;
  std::shared_ptr<DeviceLedger> ledger = container.read(deviceLedgerProvider);
  // The ledger as first argument and the callback as last select the overload from onboarding, so
  // this is not a call to itself. The reload goes in as that callback.
  QCoro::Task<std::string> creating = createLocalBusiness(
      std::move(ledger), std::move(baseCurrencyCode), fiscalYearStartMonth, std::move(name),
      std::move(language), [owner] { return reloadLocalBusinesses(*owner); });
  co_return co_await std::move(creating);
}

DeviceStartSteps deviceStartSteps(StateContainer& container,
                                  std::function<QCoro::Task<std::optional<std::string>>()> ask,
                                  std::function<void(std::string)> go) {
  // The returned steps keep this pointer and use it when they are called, so the container must
  // outlive them as well as this function.
  StateContainer* owner = &container;
  DeviceStartSteps steps;
  // The name is read when the step runs, so one saved after the steps were made is found.
  steps.currentOwnerName = [owner] { return owner->read(settingsProvider).deviceOwnerName(); };
  steps.askOwnerName = std::move(ask);
  steps.saveOwnerName = [owner](std::string name) {
    return saveOwnerName(*owner, std::move(name));
  };
  steps.go = std::move(go);
  return steps;
}

bool isSignedIn(StateContainer& container) {
  const AsyncValue<std::optional<Session>> session = container.read(sessionProvider);
  // Two tests are needed, because a loaded session may still hold nobody: no value yet gives
  // false, a value with an empty optional gives false, and a value with a Session gives true.
  return session.hasValue() && session.value()->has_value();
}

}  // namespace quenvar
