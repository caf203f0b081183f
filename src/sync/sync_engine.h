// SyncEngine: keeps a server business's local replica in step with the server.
//
// push(businessId) uploads the business's queue (sync_queue) in passes:
//   1. the pass time is taken once;
//   2. the eligible rows are selected: pendingUpload, uploading, and failed rows whose
//      next_attempt_at is empty or due, by created_at then id, at most 100;
//   3. the blocker is the oldest failed row still waiting for its retry time: every row created
//      at or after it waits too, so a change never overtakes an older one;
//   4. the batch is marked uploading (one statement) and sent as {"changes": [{"changeId" (the
//      idempotency key), "operation", "entityId", "payload"}]};
//   5. a failed request (any ApiException) marks every batch row failed with attempts + 1, the
//      code as last_error and next_attempt_at = pass time + min(5 * 2^n, 900) s (n = attempts
//      before), in one transaction, and is raised;
//   6. the results are recorded in one transaction: "applied" -> synchronized, "conflict" ->
//      conflict, anything else -> rejected; last_error is "code" or "code: message"; the "current"
//      record of a conflict is written to the replica in a savepoint of its own, and a record that
//      cannot be written leaves the replica alone while the row is still recorded as a conflict.
//   A pass that settles no row ends the call: rows the answer did not mention stay uploading and
//   go again with the next call (a server that keeps leaving a change unanswered cannot hold the
//   push in an endless loop). The call gives the applied, rejected and conflict counts.
//
// pull(businessId) reads the change feed after the business's cursor in pages of 500; each page
// and the cursor that covers it (the larger of the old cursor and "lastSequence") commit in one
// transaction. It goes on while "hasMore" is true and the page moved the cursor forward. A page
// that cannot be read or applied raises SyncPageError; the pages before it stay. So does a page
// whose "lastSequence" lies beyond the changes it holds (more than cursor + their count: the
// feed numbers a business's changes without gaps); the cursor stays where it was.
//
// syncNow(businessId) runs push, pull, and then records the time of the successful run in
// sync_metadata; while a run of the business is going every caller gets that run's report. A
// device-mode business (mode "local") reports nothing and contacts no server. An ApiException
// ends the run with offline = true ("network", "no_server") or with its code; a page that cannot
// be applied ends it with the code "sync_page_failed" (kPageFailedCode). Other failures (a
// database error, an answer of the wrong shape to a push) are raised to the callers of the run.
//
// sendMineAgain(rowId) queues a change in conflict again under a fresh change id (old key, ":"
// and the attempts count), with the party's (or the item's) newest known row version in its
// payload. keepServerVersion(rowId) undoes what a refused change left on this device where it can
// (a refused invoice takes its payment now with it) and deletes the queue row. A refused new
// party is deleted only when nothing on this device names it (ledger lines, transactions,
// payments, invoice lines, an item's default supplier, a link of parties); otherwise it stays and
// the call gives the reason (kPartyUsedInTransactions, kPartyUsedByItems, kPartyLinked).
//
// Everything runs on the UI thread; database work runs on the database worker. The engine's state
// is shared with the runs it started, so a run may outlive the engine object; the database must
// outlive both (a run over a closed database fails with DatabaseClosedError).
#pragma once

#include "database/app_database.h"
#include "platform/clock.h"
#include "sync/replica_writer.h"
#include "sync/sync_transport.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {

// The error code of a run that failed on this device for a reason other than the server.
inline constexpr const char* kSyncFailedCode = "sync_failed";

// The counts of one push call.
struct PushResult {
  int applied = 0;
  int rejected = 0;
  int conflicts = 0;
  bool operator==(const PushResult&) const = default;
};

// The outcome of one pull call.
struct PullResult {
  int received = 0;  // changes received, those skipped included
  std::vector<ForeignChange> foreign;
};

// What one sync run did.
struct SyncReport {
  int pushed = 0;  // queue rows the server applied
  int pulled = 0;  // feed changes received (skipped ones included) in the pages committed
  bool offline = false;
  std::optional<std::string> errorCode;
  // Feed changes that named rows of another business; they were not applied.
  std::vector<ForeignChange> foreignChanges;
  bool operator==(const SyncReport&) const = default;
};

// A page of the change feed that could not be read or applied; nothing of it was written.
class SyncPageError : public std::runtime_error {
 public:
  SyncPageError(std::int64_t after, const std::string& reason);
  std::int64_t after() const { return after_; }

 private:
  std::int64_t after_;
};

// Why keepServerVersion kept a refused new party; none when nothing was kept.
using KeptPartyReason = std::optional<std::string>;
inline constexpr const char* kPartyUsedInTransactions = "party_used_in_transactions";
inline constexpr const char* kPartyUsedByItems = "party_used_by_items";
inline constexpr const char* kPartyLinked = "party_linked";

class SyncEngine {
 public:
  static constexpr int kBatchSize = 100;
  static constexpr int kPageSize = 500;
  static constexpr const char* kPageFailedCode = "sync_page_failed";

  SyncEngine(AppDatabase& db, std::shared_ptr<SyncTransport> transport,
             const Clock& clock = SystemClock::instance());
  ~SyncEngine();
  SyncEngine(const SyncEngine&) = delete;
  SyncEngine& operator=(const SyncEngine&) = delete;

  QCoro::Task<PushResult> push(std::string businessId);
  QCoro::Task<PullResult> pull(std::string businessId);
  QCoro::Task<SyncReport> syncNow(std::string businessId);
  bool isRunning(const std::string& businessId) const;

  QCoro::Task<void> sendMineAgain(std::string rowId);
  QCoro::Task<KeptPartyReason> keepServerVersion(std::string rowId);

  // The back-off after a failed upload of a change that had `attempts` attempts before.
  static std::chrono::seconds backoffDelay(std::int64_t attempts);

  const ReplicaWriter& replicaWriter() const;

  // The state the engine shares with the runs it started (an implementation detail).
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace quenvar
