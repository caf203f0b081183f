/*
 * Assembles the ledger interface the screens use out of the database, the clock, the settings and
 * the API client. The posting engine feeds the local reader, the API client feeds the transport
 * and through it the sync engine, and ledgerRepository joins them all. Each builder watches what
 * it uses, so a replaced database or client passes up this chain and ends in a new ledger
 * interface.
 */
#include "books/ledger_providers.h"

#include "books/offline_ledger_repository.h"
#include "database/app_database.h"
#include "ledger/ledger_repository.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/clock.h"
#include "services/app_settings.h"
#include "services/shared_providers.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"
#include "sync/sync_transport.h"

#include <utility>

namespace quenvar {

// The code of the providers declared in the header, compiled once here.
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<LocalPostingEngine>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<LocalLedgerReader>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<SyncQueueRepository>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<SyncTransport>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<SyncEngine>);
QUENVAR_INSTANTIATE_PROVIDER(std::shared_ptr<LedgerApi>);

namespace {

// An object that refers to the database and the clock, allocated together with the handles that
// keep both alive: the returned pointer shares their lifetime.
template <typename T, typename... Args>
std::shared_ptr<T> holdingDatabaseAndClock(std::shared_ptr<AppDatabase> db,
                                           std::shared_ptr<const Clock> clock, Args&&... args) {
  // The order of the members matters: the object is built last, from references to what the two
  // handles hold, and destroyed first, while both are still alive.
  struct Holder {
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<const Clock> clock;
    T object;
    // Further arguments go between the database and the clock: the sync engine is built from the
    // database, the transport and the clock, the posting engine from the database and the clock
    // alone.
    Holder(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> time, Args&&... rest)
        : db(std::move(database)),
          clock(std::move(time)),
          object(*db, std::forward<Args>(rest)..., *clock) {}
  };
  auto holder =
      std::make_shared<Holder>(std::move(db), std::move(clock), std::forward<Args>(args)...);
  // This pointer leads to the inner object but counts as an owner of the whole holder, so the
  // database and the clock live as long as any copy of it.
  return std::shared_ptr<T>(holder, &holder->object);
}

}  // namespace

namespace ledger_builders {

std::shared_ptr<LocalPostingEngine> localPostingEngine(Ref& ref) {
  return holdingDatabaseAndClock<LocalPostingEngine>(ref.watch(databaseProvider),
                                                     ref.watch(clockProvider));
}

// Only the language is selected from the settings, so a change of another setting does not rebuild
// the reader, nor the ledger interface that watches it. The reader receives the shared pointers
// themselves and needs no holder.
std::shared_ptr<LocalLedgerReader> localLedgerReader(Ref& ref) {
  // Lists by name are ordered as readers of the interface's language order them.
  const AppLanguage language = ref.watch(
      settingsProvider.select([](const AppSettings& settings) { return settings.language(); }));
  return std::make_shared<LocalLedgerReader>(ref.watch(databaseProvider),
                                             ref.watch(localPostingEngineProvider), language);
}

std::shared_ptr<SyncQueueRepository> syncQueueRepository(Ref& ref) {
  return holdingDatabaseAndClock<SyncQueueRepository>(ref.watch(databaseProvider),
                                                      ref.watch(clockProvider));
}

std::shared_ptr<SyncTransport> syncTransport(Ref& ref) {
  return std::make_shared<ApiSyncTransport>(ref.watch(apiClientProvider));
}

std::shared_ptr<SyncEngine> syncEngine(Ref& ref) {
  return holdingDatabaseAndClock<SyncEngine>(ref.watch(databaseProvider), ref.watch(clockProvider),
                                             ref.watch(syncTransportProvider));
}

std::shared_ptr<LedgerApi> ledgerRepository(Ref& ref) {
  // The remote repository and the transport behind the sync engine watch the same API client
  // provider, so both move to a new client together.
  return std::make_shared<OfflineLedgerRepository>(
      LedgerRepository(ref.watch(apiClientProvider)), ref.watch(databaseProvider),
      ref.watch(localPostingEngineProvider), ref.watch(localLedgerReaderProvider),
      ref.watch(syncQueueRepositoryProvider), ref.watch(syncEngineProvider));
}

}  // namespace ledger_builders

}  // namespace quenvar
