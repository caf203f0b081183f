// The providers of the ledger: the device-mode posting engine and reader, the outgoing sync queue
// and the sync engine they work with, and the one ledger interface that screens read.
//
// What recomputes what (the watches):
//   localPostingEngineProvider   <- databaseProvider, clockProvider
//   localLedgerReaderProvider    <- databaseProvider, localPostingEngineProvider
//   syncQueueRepositoryProvider  <- databaseProvider, clockProvider
//   syncTransportProvider        <- apiClientProvider
//   syncEngineProvider           <- databaseProvider, syncTransportProvider, clockProvider
//   ledgerRepositoryProvider     <- apiClientProvider, databaseProvider,
//                                   localPostingEngineProvider, localLedgerReaderProvider,
//                                   syncQueueRepositoryProvider, syncEngineProvider
// So a restored database or a new server address gives a new ledger interface over new objects
// (and a sync engine with no runs in flight); a change of any other setting rebuilds none of them.
//
// Each object keeps what it refers to alive (the database, the clock, the engine), so a call that
// is still running when its provider is rebuilt finishes on the objects it started with.
//
//   std::shared_ptr<LedgerApi> ledger = container.read(ledgerRepositoryProvider);
#pragma once

#include "platform/state_container.h"

#include <memory>

namespace quenvar {

class LedgerApi;
class LocalLedgerReader;
class LocalPostingEngine;
class SyncEngine;
class SyncQueueRepository;
class SyncTransport;

namespace ledger_builders {
std::shared_ptr<LocalPostingEngine> localPostingEngine(Ref& ref);
std::shared_ptr<LocalLedgerReader> localLedgerReader(Ref& ref);
std::shared_ptr<SyncQueueRepository> syncQueueRepository(Ref& ref);
std::shared_ptr<SyncTransport> syncTransport(Ref& ref);
std::shared_ptr<SyncEngine> syncEngine(Ref& ref);
std::shared_ptr<LedgerApi> ledgerRepository(Ref& ref);
}  // namespace ledger_builders

// Their code is compiled once, in ledger_providers.cpp (see
// platform/providers/provider_instances.h).
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<LocalPostingEngine>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<LocalLedgerReader>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<SyncQueueRepository>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<SyncTransport>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<SyncEngine>);
QUENVAR_EXTERN_PROVIDER(std::shared_ptr<LedgerApi>);

// The one device-mode posting engine of the open database.
inline const Provider<std::shared_ptr<LocalPostingEngine>> localPostingEngineProvider{
    ledger_builders::localPostingEngine, "localPostingEngine"};

// The one reader of the local ledger tables (device businesses and replicas).
inline const Provider<std::shared_ptr<LocalLedgerReader>> localLedgerReaderProvider{
    ledger_builders::localLedgerReader, "localLedgerReader"};

// The outgoing change queue of the server businesses.
inline const Provider<std::shared_ptr<SyncQueueRepository>> syncQueueRepositoryProvider{
    ledger_builders::syncQueueRepository, "syncQueueRepository"};

// The server's side of sync over the current API client.
inline const Provider<std::shared_ptr<SyncTransport>> syncTransportProvider{
    ledger_builders::syncTransport, "syncTransport"};

// The sync engine of the open database and the current server.
inline const Provider<std::shared_ptr<SyncEngine>> syncEngineProvider{ledger_builders::syncEngine,
                                                                      "syncEngine"};

// The ledger interface of every screen: an OfflineLedgerRepository over a new LedgerRepository of
// the current API client and the objects above.
inline const Provider<std::shared_ptr<LedgerApi>> ledgerRepositoryProvider{
    ledger_builders::ledgerRepository, "ledgerRepository"};

}  // namespace quenvar
