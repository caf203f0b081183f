#include "dashboard/dashboard_providers.h"

#include "app/shared_providers.h"
#include "database/app_database.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_families.h"
#include "ledger/ledger_providers.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"

#include <utility>

namespace quenvar {

namespace {

// The sync card's view of the outgoing queue and the sync engine. A run that moved something
// refreshes the ledger views through the provider's Ref, only while its container lives.
class QueueSyncCardSource final : public SyncCardSource {
 public:
  QueueSyncCardSource(std::shared_ptr<SyncQueueRepository> queue,
                      std::shared_ptr<SyncEngine> engine, std::function<void(std::string)> moved)
      : queue_(std::move(queue)), engine_(std::move(engine)), moved_(std::move(moved)) {}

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
    return run(engine_, moved_, std::move(businessId));
  }

 private:
  static QCoro::Task<SyncRunOutcome> run(std::shared_ptr<SyncEngine> engine,
                                         std::function<void(std::string)> moved,
                                         std::string businessId) {
    SyncReport report = co_await engine->syncNow(businessId);
    if ((report.pushed > 0 || report.pulled > 0) && moved) moved(businessId);
    co_return SyncRunOutcome{report.offline, report.errorCode};
  }

  std::shared_ptr<SyncQueueRepository> queue_;
  std::shared_ptr<SyncEngine> engine_;
  std::function<void(std::string)> moved_;
};

}  // namespace

namespace dashboard_builders {

QCoro::Task<DaySummary> daySummary(Ref ref, DaySummaryKey key) {
  ref.watch(transactionsRevisionProvider);
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<DaySummary> pending =
      loadDaySummary(ledger, std::move(key.businessId), std::move(key.currency), key.date);
  co_return co_await std::move(pending);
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
  Ref owner = ref;
  auto moved = [owner](const std::string& businessId) {
    if (owner.mounted()) invalidateLedger(owner, businessId);
  };
  return std::make_shared<QueueSyncCardSource>(ref.watch(syncQueueRepositoryProvider),
                                               ref.watch(syncEngineProvider), moved);
}

}  // namespace dashboard_builders

}  // namespace quenvar
