/*
 * Runs syncs and publishes which businesses are syncing and how their last run ended. Whichever
 * entry point starts it, a run goes through runWith: the business is marked, the engine awaited,
 * the mark cleared and the report recorded. The scheduler feeds the same path from its ticker, a
 * first shot after construction and two container subscriptions, which meet in syncSelected. Run
 * state lives in the container's notifiers, so the scheduler keeps none.
 */
#include "books/sync_providers.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/log_categories.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"

#include <QTimer>

#include <exception>
#include <utility>

namespace quenvar {

void LastSyncReports::record(const std::string& businessId, SyncReport report) {
  if (!mounted()) return;
  SyncReportMap next = state();
  next[businessId] = std::move(report);
  setState(std::move(next));
}

void LastSyncReports::invalidateLedgerOf(const std::string& businessId) {
  if (mounted()) invalidateLedger(ref(), businessId);
}

void SyncRunning::started(const std::string& businessId) {
  if (!mounted()) return;
  std::set<std::string> next = state();
  next.insert(businessId);
  setState(std::move(next));
}

void SyncRunning::finished(const std::string& businessId) {
  if (!mounted()) return;
  std::set<std::string> next = state();
  next.erase(businessId);
  setState(std::move(next));
}

namespace sync_builders {

std::optional<std::chrono::milliseconds> syncInterval(Ref&) {
  return std::chrono::milliseconds(std::chrono::seconds(120));
}

void syncIssues(Ref& ref, const std::string& businessId,
                StreamSink<std::vector<SyncQueueEntry>> sink) {
  std::shared_ptr<SyncQueueRepository> queue = ref.watch(syncQueueRepositoryProvider);
  std::shared_ptr<QueryWatch> watch = queue->watchIssues(
      businessId, [sink](std::vector<SyncQueueEntry> rows) { sink.add(std::move(rows)); },
      [sink](std::exception_ptr error) { sink.addError(std::move(error)); });
  // The watch reads through the repository's database: both go when the build is replaced.
  ref.onDispose([watch, queue]() mutable {
    // These captures keep the watch going after the builder returns. The watch is let go first,
    // while its repository is still held.
    watch.reset();
    queue.reset();
  });
}

}  // namespace sync_builders

namespace {

// runWith does not use `database`; holding it keeps the database alive until the run ends. Members
// are destroyed in reverse order, so this handle goes after the engine's.
struct RunParts {
  std::shared_ptr<AppDatabase> database;
  std::shared_ptr<SyncEngine> engine;
  std::shared_ptr<LastSyncReports> reports;
  std::shared_ptr<SyncRunning> running;
};

// Everything a run needs, taken before its first suspension: the container may end (a restore)
// while the run is going.
template <typename Reader>
RunParts runParts(Reader& reader) {
  return RunParts{reader.read(databaseProvider), reader.read(syncEngineProvider),
                  reader.read(lastSyncReportProvider.notifier()),
                  reader.read(syncRunningProvider.notifier())};
}

// The arguments are taken by value because they must live in the coroutine frame across the
// suspension. A QCoro task starts at once, so the business is marked before the caller gets the
// task.
QCoro::Task<SyncReport> runWith(RunParts parts, std::string businessId) {
  parts.running->started(businessId);
  SyncReport report;
  try {
    QCoro::Task<SyncReport> pending = parts.engine->syncNow(businessId);
    report = co_await std::move(pending);
  } catch (...) {
    // The mark is cleared before the report is recorded, here and on success, so whoever reacts to
    // the new report finds the run ended.
    parts.running->finished(businessId);
    SyncReport failed;
    failed.errorCode = kSyncFailedCode;
    parts.reports->record(businessId, std::move(failed));
    throw;
  }
  parts.running->finished(businessId);
  parts.reports->record(businessId, report);
  if (report.pulled > 0 || report.pushed > 0) parts.reports->invalidateLedgerOf(businessId);
  co_return report;
}

}  // namespace

// Not a coroutine itself: the container is read during the call, so a provider that throws does so
// directly and not through the task.
QCoro::Task<SyncReport> runSync(StateContainer& container, std::string businessId) {
  return runWith(runParts(container), std::move(businessId));
}

QCoro::Task<SyncReport> runSync(const Ref& ref, std::string businessId) {
  return runWith(runParts(ref), std::move(businessId));
}

void startSync(StateContainer& container, std::string businessId) {
  // Not awaited: the task runs on by itself and ends with the run, whose failure is also the
  // business's last report.
  startDetached(booksLog(), "a sync run", runSync(container, std::move(businessId)));
}

void startSync(const Ref& ref, std::string businessId) {
  startDetached(booksLog(), "a sync run", runSync(ref, std::move(businessId)));
}

namespace {

// The timer belongs to the owner, so the destructor has to stop it; the QPointer is null if the
// owner deleted it first.
class TimerTicker final : public SyncTicker {
 public:
  explicit TimerTicker(QObject* owner) : timer_(new QTimer(owner)) {
    timer_->setObjectName(QStringLiteral("sync.timer"));
  }
  ~TimerTicker() override {
    if (timer_) timer_->stop();
  }
  // To be called once, while the owner lives: a second call would add a connection, and a timeout
  // would then run both callbacks.
  void start(std::chrono::milliseconds period, std::function<void()> onTick) override {
    timer_->setInterval(period);
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(onTick));
    timer_->start();
  }

 private:
  QPointer<QTimer> timer_;  // the owner's child: it ends with the owner
};

}  // namespace

std::unique_ptr<SyncTicker> makeTimerTicker(QObject* owner) {
  return std::make_unique<TimerTicker>(owner);
}

SyncScheduler::SyncScheduler(StateContainer& container, QObject* parent,
                             std::unique_ptr<SyncTicker> ticker)
    : QObject(parent),
      container_(container),
      ticker_(ticker ? std::move(ticker) : makeTimerTicker(this)) {
  setObjectName(QStringLiteral("sync.scheduler"));
  // Read once: a later change of the interval is not noticed. Without one, no subscription is made
  // and active() stays false.
  const std::optional<std::chrono::milliseconds> interval = container_.read(syncIntervalProvider);
  if (!interval) return;
  active_ = true;
  // A ticker passed in may hold its callback longer than the scheduler lives; the pointer is null
  // by then and the tick does nothing.
  QPointer<SyncScheduler> self(this);
  ticker_->start(*interval, [self] {
    if (self) self->syncSelected();
  });
  QTimer::singleShot(0, this, [this] { syncSelected(); });

  const auto selectedId = selectedBusinessProvider.select(
      [](const std::optional<BusinessSummary>& business) -> std::optional<std::string> {
        if (!business) return std::nullopt;
        return business->id;
      });
  // The outer optional of `previous` tells whether there was an earlier value, the inner one
  // whether a business was selected. "a" to "b" and none to "b" start a run; "a" to "a" and "a" to
  // none do not.
  subscriptions_.push_back(container_.listen(
      selectedId, [this](const std::optional<std::optional<std::string>>& previous,
                         const std::optional<std::string>& next) {
        if (!next) return;
        if (previous && *previous == next) return;
        syncSelected();
      }));
  subscriptions_.push_back(container_.listen(
      connectivityProvider,
      [this](const std::optional<AsyncValue<bool>>& previous, const AsyncValue<bool>& next) {
        // A missing value counts as not online here, so the first known true starts a run, while
        // true after true does not.
        const bool nowOnline = next.hasValue() && next.requireValue();
        const bool wasOnline = previous && previous->hasValue() && previous->requireValue();
        if (nowOnline && !wasOnline) syncSelected();
      }));
}

// The listeners capture a bare `this`, so their subscriptions are let go before any member is
// destroyed.
SyncScheduler::~SyncScheduler() { subscriptions_.clear(); }

void SyncScheduler::syncSelected() {
  const std::optional<BusinessSummary> business = container_.read(selectedBusinessProvider);
  if (!business) return;
  const AsyncValue<bool> online = container_.read(connectivityProvider);
  if (online.hasValue() && !online.requireValue()) return;
  startSync(container_, business->id);
}

}  // namespace quenvar
