// The sync providers, runSync and SyncScheduler: how screens and the shell start sync runs and
// read what the last run of a business did.
//
// Providers (the engine, queue and transport themselves are in books/ledger_providers.h):
//   syncIntervalProvider     the scheduler's period, 120 s; none switches the scheduler off
//   syncIssuesProvider(id)   the business's queue rows in conflict or refused, newest first, as a
//                            watched query (SyncQueueRepository::watchIssues); follows every commit
//   lastSyncReportProvider   LastSyncReports: business id -> the SyncReport of its last run started
//                            through runSync; empty until the first run ends
//   syncRunningProvider      SyncRunning: the ids of the businesses with a runSync still going
//
// What a card or a screen reads for "the sync state of business b":
//   running  = container.read(syncRunningProvider).contains(b)
//   last     = container.read(lastSyncReportProvider) entry b (absent: no run yet)
//   offline  = last->offline;   error = last->errorCode (describeSyncError gives its sentence)
// A run that failed for a reason other than the server or the network (a database error, an
// answer of the wrong shape) is recorded too, with the code "sync_failed" (kSyncFailedCode), so
// it is shown like any other error instead of vanishing.
//
// runSync(container, id): joins or starts SyncEngine::syncNow of the business, records the report,
// invalidates the business's ledger views when the run pushed or pulled anything, and gives the
// report. A failure that the engine raises (not an ApiException) is recorded as above and then
// raised to the caller. The container is used only before the run is awaited; what comes after
// goes through the notifiers, which do nothing once the container has ended (a restore).
//
// SyncScheduler: a QObject that lives as long as the tab shell (its parent). On start, when the
// interval is set: a periodic tick of that period, one run on the next turn of the event loop
// (after the shell's first frame), a run when the selected business changes to another business,
// and a run when connectivity goes from anything else to online. Every trigger runs the selected
// business only while connectivity is not known to be offline (no value yet counts as online);
// none of them waits for the run, and a failing run never reaches the scheduler. Overlapping
// triggers join one run in SyncEngine::syncNow. The tick source is a SyncTicker, so tests drive
// the period by hand instead of waiting; without one given, the scheduler ticks with a repeating
// QTimer of its own ("sync.timer", a child of the scheduler "sync.scheduler"), which a screen
// test finds and moves on a virtual clock.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quenvar {

using SyncReportMap = std::map<std::string, SyncReport>;

class LastSyncReports : public Notifier<SyncReportMap> {
 public:
  SyncReportMap build() override { return {}; }
  // Makes `report` the last report of the business (a new map, so listeners are told).
  void record(const std::string& businessId, SyncReport report);

  // Runs invalidateLedger for the business while the container lives.
  void invalidateLedgerOf(const std::string& businessId);
};

class SyncRunning : public Notifier<std::set<std::string>> {
 public:
  std::set<std::string> build() override { return {}; }
  void started(const std::string& businessId);
  void finished(const std::string& businessId);
};

namespace sync_builders {
std::optional<std::chrono::milliseconds> syncInterval(Ref& ref);
void syncIssues(Ref& ref, const std::string& businessId,
                StreamSink<std::vector<SyncQueueEntry>> sink);
}  // namespace sync_builders

inline const Provider<std::optional<std::chrono::milliseconds>> syncIntervalProvider{
    sync_builders::syncInterval, "syncInterval"};

inline const StreamProviderFamily<std::vector<SyncQueueEntry>, std::string> syncIssuesProvider{
    sync_builders::syncIssues, "syncIssues"};

inline const NotifierProvider<LastSyncReports> lastSyncReportProvider{"lastSyncReport"};
inline const NotifierProvider<SyncRunning> syncRunningProvider{"syncRunning"};

QCoro::Task<SyncReport> runSync(StateContainer& container, std::string businessId);
// The same through a provider's or notifier's Ref (the container must still live when called).
QCoro::Task<SyncReport> runSync(const Ref& ref, std::string businessId);

// Starts runSync without waiting for it; its failure is dropped here (it is recorded already).
void startSync(StateContainer& container, std::string businessId);
void startSync(const Ref& ref, std::string businessId);

// The periodic tick of the scheduler.
class SyncTicker {
 public:
  virtual ~SyncTicker() = default;
  virtual void start(std::chrono::milliseconds period, std::function<void()> onTick) = 0;
};

// A QTimer ("sync.timer", a child of `owner`, which ends it) that repeats every period.
std::unique_ptr<SyncTicker> makeTimerTicker(QObject* owner);

class SyncScheduler : public QObject {
  Q_OBJECT
 public:
  // `container` must outlive the scheduler (the shell it lives in ends before its container).
  // No ticker: the scheduler's own timer (makeTimerTicker of the scheduler).
  SyncScheduler(StateContainer& container, QObject* parent = nullptr,
                std::unique_ptr<SyncTicker> ticker = nullptr);
  ~SyncScheduler() override;

  bool active() const { return active_; }

 private:
  void syncSelected();

  StateContainer& container_;
  std::unique_ptr<SyncTicker> ticker_;
  std::vector<Subscription> subscriptions_;
  bool active_ = false;
};

}  // namespace quenvar
