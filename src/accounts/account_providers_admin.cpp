// The builders of the administration and currency providers of accounts/account_providers.h, and
// the code of those providers, compiled once here (that of the families:
// admin_provider_instances.cpp).
#include "accounts/account_providers.h"

#include "database/app_database.h"
#include "ledger/local/engine_device_ledger.h"
#include "platform/async.h"
#include "platform/clock.h"

#include <memory>
#include <utility>

namespace quenvar {

QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<AdminRepository>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<DeviceLedger>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<KeyedMutex>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<CurrencyAccess>);
QUENVAR_INSTANTIATE_FUTURE_PROVIDER(std::vector<std::string>);
QUENVAR_INSTANTIATE_FUTURE_PROVIDER(std::vector<DeviceEntry>);

namespace {

// The device-mode posting engine over the container's database; it keeps the database object
// alive for as long as it lives.
class DatabaseDeviceLedger final : public DeviceLedger {
 public:
  // The parameters are already moved from when engine_ is initialised, so the engine is built from
  // the members. Both pointers must be non-null, since they are dereferenced here.
  DatabaseDeviceLedger(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock)
      : db_(std::move(db)), clock_(std::move(clock)), engine_(*db_, *clock_) {}
  QCoro::Task<std::string> createBusiness(std::string code, int month,
                                          std::optional<std::string> language,
                                          std::string name) override {
    // This is a plain function that hands on the engine's task, so nothing in this class keeps the
    // object alive while the task runs.
    return engine_.createBusiness(std::move(code), month, std::move(language), std::move(name));
  }
  QCoro::Task<void> setRate(std::string businessId, std::string currencyCode,
                            std::chrono::year_month_day date, Decimal rate) override {
    return engine_.setRate(std::move(businessId), std::move(currencyCode), date, std::move(rate));
  }

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const Clock> clock_;
  // Must stay declared after db_ and clock_: members are built in declaration order and destroyed
  // in reverse, so the engine starts with both pointers set and ends before either is released.
  EngineDeviceLedger engine_;
};

}  // namespace

namespace account_builders {

std::shared_ptr<AdminRepository> adminRepository(Ref& ref) {
  // Watching the client means that a replaced client leads to a new repository, which the session
  // code relies on to tell an old server's results from the current one's.
  return std::make_shared<AdminRepository>(ref.watch(apiClientProvider));
}

std::shared_ptr<DeviceLedger> deviceLedger(Ref& ref) {
  return std::make_shared<DatabaseDeviceLedger>(ref.watch(databaseProvider),
                                                ref.watch(clockProvider));
}

std::shared_ptr<KeyedMutex> currencyUpdates(Ref& ref) {
  // The value is not used; the watch ties the mutex to the database, so a replaced database gets a
  // fresh KeyedMutex instead of sharing locks with work on the former one.
  ref.watch(databaseProvider);
  return std::make_shared<KeyedMutex>();
}

std::shared_ptr<CurrencyAccess> currencyAccess(Ref& ref) {
  // Four watches, so a change of any of these providers builds a new CurrencyAccess. The
  // repository is passed as an object, the others as shared pointers.
  return std::make_shared<CurrencyAccess>(
      ref.watch(databaseProvider), *ref.watch(adminRepositoryProvider),
      ref.watch(deviceLedgerProvider), ref.watch(currencyUpdatesProvider));
}

// Reads the selected business through CurrencyAccess, which needs the whole summary, and other
// businesses through the repository, which needs only the id. With "a" selected, asking for "a"
// takes the first way; asking for "b", or having nothing selected, takes the second.
QCoro::Task<std::vector<BusinessCurrencyInfo>> businessCurrencies(Ref ref, std::string businessId) {
  std::optional<BusinessSummary> selected = ref.watch(selectedBusinessProvider);
  if (selected && selected->id == businessId) {
    std::shared_ptr<CurrencyAccess> access = ref.watch(currencyAccessProvider);
    // The summary is moved out only after its id has been compared, and is not read again.
    QCoro::Task<std::vector<BusinessCurrencyInfo>> reading = access->list(std::move(*selected));
    co_return co_await std::move(reading);
  }
  std::shared_ptr<AdminRepository> admin = ref.watch(adminRepositoryProvider);
  QCoro::Task<std::vector<BusinessCurrencyInfo>> reading = admin->currencies(businessId);
  co_return co_await std::move(reading);
}

// Ref and the id are taken by value because the coroutine frame must own them across the await;
// the local pointer likewise keeps the repository alive until the answer is there.
QCoro::Task<std::vector<RoleInfo>> roles(Ref ref, std::string businessId) {
  std::shared_ptr<AdminRepository> admin = ref.watch(adminRepositoryProvider);
  QCoro::Task<std::vector<RoleInfo>> reading = admin->roles(std::move(businessId));
  co_return co_await std::move(reading);
}

QCoro::Task<std::vector<Member>> members(Ref ref, std::string businessId) {
  std::shared_ptr<AdminRepository> admin = ref.watch(adminRepositoryProvider);
  QCoro::Task<std::vector<Member>> reading = admin->members(std::move(businessId));
  co_return co_await std::move(reading);
}

// Not keyed by a business, unlike roles and members: the request carries no id.
QCoro::Task<std::vector<std::string>> permissionCodes(Ref ref) {
  std::shared_ptr<AdminRepository> admin = ref.watch(adminRepositoryProvider);
  QCoro::Task<std::vector<std::string>> reading = admin->permissionCodes();
  co_return co_await std::move(reading);
}

QCoro::Task<std::vector<DeviceEntry>> devices(Ref ref) {
  std::shared_ptr<AdminRepository> admin = ref.watch(adminRepositoryProvider);
  QCoro::Task<std::vector<DeviceEntry>> reading = admin->devices();
  co_return co_await std::move(reading);
}

}  // namespace account_builders

}  // namespace quenvar
