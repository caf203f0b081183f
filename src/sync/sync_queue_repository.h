// SyncQueueRepository: the outgoing queue of a server business (table sync_queue) and the sync
// state beside it (table sync_metadata), as the screens and the ledger repository see them.
//
// - enqueue() is the one way a queue row is made. It is synchronous and takes the caller's Sql, so
//   the ledger repository calls it inside the very transaction that writes the local record: the
//   record and its queue row exist together or not at all. The row gets a new version-7 UUID as
//   both id and idempotency key, status "pendingUpload", attempts 0, created_at = updated_at = now
//   (UTC, whole milliseconds) and the payload as compact JSON text. It is refused for a business
//   that is not a server business with a replica (a `ledger_businesses` row of mode "cloud") and
//   for a payload that is not a JSON object; a database error is raised unchanged and aborts the
//   caller's transaction.
// - The counts (outstanding = pendingUpload, uploading, failed) run on the database worker; the
//   Sql& forms serve code that already runs there.
// - The watches are watched queries: each result goes to the callback at once and again after
//   every commit that writes the table read (also the commits of the push and the pull). The
//   returned handle stops the watch when destroyed.
//
// Timestamps of the queue are written in whole milliseconds, so their stored texts have one width
// and compare in time order inside SQL (the push compares next_attempt_at there).
//
//   SyncQueueRepository queue(db, SystemClock::instance());
//   co_await db.transaction([&](Sql& sql) {
//     postLocally(sql, ...);
//     queue.enqueue(sql, {businessId, partyId, "Customer", "customer.create"}, partyBody(args));
//   });
#pragma once

#include "database/app_database.h"
#include "database/sync_status.h"
#include "platform/clock.h"
#include "platform/date_time.h"

#include <QCoroTask>
#include <QPointer>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

// The current time of `clock` as a UTC DateTime cut to whole milliseconds (the form every
// timestamp of the sync tables is written in).
DateTime syncTimestamp(const Clock& clock);

// A queue row's status as it is stored in sync_queue.status (the member's name).
SqlValue syncStatusValue(SyncStatus status);

// What a queued change is about; the payload goes beside it.
struct QueuedChange {
  std::string businessId;
  std::string entityId;
  std::string entityType;  // "Customer", "Supplier", "Item", "FinancialTransaction"
  std::string operation;   // "customer.create", "transaction.sale", ...
};

class SyncQueueRepository {
 public:
  SyncQueueRepository(AppDatabase& db, const Clock& clock);

  // Inserts one queue row on `sql` (inside the caller's transaction) and returns its id.
  std::string enqueue(Sql& sql, const QueuedChange& change,
                      const nlohmann::ordered_json& payload) const;

  QCoro::Task<std::int64_t> outstandingCount(std::string businessId) const;
  QCoro::Task<std::int64_t> outstandingCountAll() const;
  static std::int64_t outstandingCount(Sql& sql, const std::string& businessId);
  static std::int64_t outstandingCountAll(Sql& sql);

  // The business's rows in conflict or rejected, newest first (created_at, then id, descending).
  static std::vector<SyncQueueEntry> issues(Sql& sql, const std::string& businessId);
  // last_successful_sync_at of the business; none without a sync_metadata row or value.
  static std::optional<DateTime> lastSuccessfulSync(Sql& sql, const std::string& businessId);

  using ErrorCallback = std::function<void(std::exception_ptr)>;
  std::unique_ptr<QueryWatch> watchOutstandingCount(std::string businessId,
                                                    std::function<void(std::int64_t)> onCount,
                                                    ErrorCallback onError = {}) const;
  std::unique_ptr<QueryWatch> watchLastSuccessfulSync(
      std::string businessId, std::function<void(std::optional<DateTime>)> onValue,
      ErrorCallback onError = {}) const;
  std::unique_ptr<QueryWatch> watchIssues(std::string businessId,
                                          std::function<void(std::vector<SyncQueueEntry>)> onIssues,
                                          ErrorCallback onError = {}) const;

  AppDatabase& database() const;
  const Clock& clock() const { return *clock_; }

 private:
  QPointer<AppDatabase> db_;
  const Clock* clock_;
};

}  // namespace quenvar
