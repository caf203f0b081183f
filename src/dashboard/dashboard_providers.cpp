#include "dashboard/dashboard_providers.h"

#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "books/sync_providers.h"
#include "database/app_database.h"
#include "ledger/ledger_api.h"
#include "services/shared_providers.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"

#include <utility>

namespace quenvar {

namespace {

// The sync card's view of the outgoing queue and of the application's sync runs: a run started
// here is the one runSync records (the last report, the running set) and joins, and a run that
// moved something refreshes the ledger views.
class QueueSyncCardSource final : public SyncCardSource {
 public:
  QueueSyncCardSource(std::shared_ptr<SyncQueueRepository> queue, Ref owner)
      : queue_(std::move(queue)), owner_(std::move(owner)) {}

  std::unique_ptr<QueryWatch> watchPending(std::string businessId,
                                           std::function<void(std::int64_t)> onCount) override {
    return queue_->watchOutstandingCount(std::move(businessId), std::move(onCount));
  }

  std::unique_ptr<QueryWatch> watchIssues(std::string businessId,
                                          std::function<void(std::int64_t)> onCount) override {
    return queue_->watchIssues(std::move(businessId),
                               [onCount = std::move(onCount)](std::vector<SyncQueueEntry> rows) {
                                 onCount(static_cast<std::int64_t>(rows.size()));
                               });
  }

  std::unique_ptr<QueryWatch> watchLastSync(
      std::string businessId, std::function<void(std::optional<DateTime>)> onValue) override {
    return queue_->watchLastSuccessfulSync(std::move(businessId), std::move(onValue));
  }

  QCoro::Task<SyncRunOutcome> runSync(std::string businessId) override {
    return run(owner_, std::move(businessId));
  }

 private:
  static QCoro::Task<SyncRunOutcome> run(Ref owner, std::string businessId) {
    try {
      QCoro::Task<SyncReport> running = quenvar::runSync(owner, std::move(businessId));
      SyncReport report = co_await std::move(running);
      co_return SyncRunOutcome{report.offline, report.errorCode};
    } catch (const ProviderDisposedException&) {
      throw;
    } catch (...) {
      // Recorded by runSync already; the card shows it like any other failed run.
      co_return SyncRunOutcome{false, std::string(kSyncFailedCode)};
    }
  }

  std::shared_ptr<SyncQueueRepository> queue_;
  Ref owner_;
};

}  // namespace

namespace dashboard_builders {

QCoro::Task<std::shared_ptr<const DaySummary>> daySummary(Ref ref, DaySummaryKey key) {
  ref.watch(transactionsRevisionProvider);
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<DaySummary> pending =
      loadDaySummary(ledger, std::move(key.businessId), std::move(key.currency), key.date);
  // Held by pointer: a busy day's thousand transactions are shared by the today card and the day
  // report as they are read, never copied, and a new read is not compared with the last one.
  co_return std::make_shared<const DaySummary>(co_await std::move(pending));
}

QCoro::Task<std::vector<Party>> customersWhoOwe(Ref ref, std::string businessId) {
  ref.watch(transactionsRevisionProvider);
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  PartyListFilter filter;
  filter.outstandingOnly = true;
  QCoro::Task<Paged<Party>> pending =
      ledger->parties(std::move(businessId), PartyKind::customer, kWhoOwesPageSize, filter);
  Paged<Party> page = co_await std::move(pending);
  co_return quenvar::customersWhoOwe(std::move(page.items));
}

QCoro::Task<std::vector<TrialBalanceRow>> localTrialBalance(Ref ref, std::string businessId) {
  ref.watch(transactionsRevisionProvider);
  std::shared_ptr<LocalPostingEngine> engine = ref.watch(localPostingEngineProvider);
  std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
  auto pending = db->run([engine, businessId](Sql& sql) {
    return engine->trialBalance(sql, businessId);
  });
  co_return co_await std::move(pending);
}

std::shared_ptr<SyncCardSource> syncCardSource(Ref& ref) {
  ref.watch(syncEngineProvider);
  return std::make_shared<QueueSyncCardSource>(ref.watch(syncQueueRepositoryProvider), ref);
}

}  // namespace dashboard_builders

}  // namespace quenvar
