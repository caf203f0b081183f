/*
 * Writes queued changes and reads them back as counts, issue lists and watches. Writing goes
 * through the caller's Sql and never touches the stored database pointer, while the task and watch
 * forms fetch the database first and then run the static Sql& queries on it. A count asked for
 * once and a watched count therefore come from the same SQL. The status groups in sync_status.h
 * decide which rows each query sees.
 */
#include "sync/sync_queue_repository.h"

#include "platform/uuid.h"
#include "sync/sync_status.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace quenvar {

SqlValue syncStatusValue(SyncStatus status) { return SqlValue(std::string(enumValueName(status))); }

namespace {

// "business_id = ? AND status IN (?, ?, ?)" over the outstanding statuses.
Where outstandingOf(const std::string& businessId) {
  // The arguments bind by position: the business id first, then one status per remaining mark. For
  // business "b1" they are b1, pendingUpload, uploading, failed. A status added to
  // kOutstandingStatuses needs another mark here and in outstandingOfAll.
  Where where{"business_id = ? AND status IN (?, ?, ?)", {businessId}};
  for (SyncStatus status : kOutstandingStatuses) where.args.push_back(syncStatusValue(status));
  return where;
}

Where outstandingOfAll() {
  Where where{"status IN (?, ?, ?)", {}};
  for (SyncStatus status : kOutstandingStatuses) where.args.push_back(syncStatusValue(status));
  return where;
}

}  // namespace

DateTime syncTimestamp(const Clock& clock) {
  // Floor cuts and does not round: 10:00:00.1239 becomes 10:00:00.123, so the result is never
  // later than the clock's reading.
  return DateTime::fromTimePoint(std::chrono::floor<std::chrono::milliseconds>(clock.now()));
}

// The QPointer turns null once the database object is destroyed; the clock is a plain pointer and
// must outlive the repository.
SyncQueueRepository::SyncQueueRepository(AppDatabase& db, const Clock& clock)
    : db_(&db), clock_(&clock) {}

AppDatabase& SyncQueueRepository::database() const {
  // The callers here are not coroutines, so this is thrown straight from their call, before a task
  // or watch exists, and does not reach onError.
  if (!db_) throw DatabaseClosedError();
  return *db_;
}

std::string SyncQueueRepository::enqueue(Sql& sql, const QueuedChange& change,
                                         const nlohmann::ordered_json& payload) const {
  // Both checks come before the insert, so a refused change leaves no queue row behind.
  if (!payload.is_object()) {
    throw std::invalid_argument("The payload of a queued change must be a JSON object");
  }
  auto mode =
      sql.selectOptional("SELECT mode FROM ledger_businesses WHERE id = ?", {change.businessId});
  // An unknown business gives no row and is refused just like one in another mode.
  if (!mode || mode->text("mode") != "cloud") {
    throw std::invalid_argument("Business " + change.businessId +
                                " is not a server business with a replica; nothing is queued");
  }
  std::string id = uuid::v7();
  // Read once, so that created_at and updated_at cannot differ.
  const DateTime now = syncTimestamp(*clock_);
  SyncQueue table;
  table.insert(sql, SyncQueueCompanion::insert(id, change.businessId, change.entityType,
                                               change.entityId, change.operation, payload.dump(),
                                               id, SyncStatus::pendingUpload, now, now));
  return id;
}

std::int64_t SyncQueueRepository::outstandingCount(Sql& sql, const std::string& businessId) {
  Where where = outstandingOf(businessId);
  // COUNT gives one row even when nothing matches, so an empty queue yields 0 through
  // selectSingle.
  return sql.selectSingle("SELECT COUNT(id) AS n FROM sync_queue WHERE " + where.sql, where.args)
      .integer("n");
}

std::int64_t SyncQueueRepository::outstandingCountAll(Sql& sql) {
  Where where = outstandingOfAll();
  return sql.selectSingle("SELECT COUNT(id) AS n FROM sync_queue WHERE " + where.sql, where.args)
      .integer("n");
}

std::vector<SyncQueueEntry> SyncQueueRepository::issues(Sql& sql, const std::string& businessId) {
  Where where{"business_id = ? AND status IN (?, ?)", {businessId}};
  for (SyncStatus status : kIssueStatuses) where.args.push_back(syncStatusValue(status));
  // Rows created in the same millisecond are ordered by id, which keeps the list's order stable
  // between reads.
  return SyncQueue().select(sql, where, "created_at DESC, id DESC");
}

std::optional<DateTime> SyncQueueRepository::lastSuccessfulSync(Sql& sql,
                                                                const std::string& businessId) {
  auto row = SyncMetadata().selectOptional(sql, Where{"business_id = ?", {businessId}});
  if (!row) return std::nullopt;
  return row->lastSuccessfulSyncAt;
}

QCoro::Task<std::int64_t> SyncQueueRepository::outstandingCount(std::string businessId) const {
  // The lambda owns the id because this function's parameter is gone once the task has been
  // returned.
  return database().run(
      [businessId = std::move(businessId)](Sql& sql) { return outstandingCount(sql, businessId); });
}

QCoro::Task<std::int64_t> SyncQueueRepository::outstandingCountAll() const {
  return database().run([](Sql& sql) { return outstandingCountAll(sql); });
}

std::unique_ptr<QueryWatch> SyncQueueRepository::watchOutstandingCount(
    std::string businessId, std::function<void(std::int64_t)> onCount,
    ErrorCallback onError) const {
  return database().watch(
      TableSet{"sync_queue"},
      [businessId = std::move(businessId)](Sql& sql) { return outstandingCount(sql, businessId); },
      std::function<void(const std::int64_t&)>(
          [onCount = std::move(onCount)](const std::int64_t& count) { onCount(count); }),
      std::move(onError));
}

std::unique_ptr<QueryWatch> SyncQueueRepository::watchLastSuccessfulSync(
    std::string businessId, std::function<void(std::optional<DateTime>)> onValue,
    ErrorCallback onError) const {
  // Only sync_metadata is watched, so a commit that changes nothing but the queue does not run
  // this query again.
  return database().watch(
      TableSet{"sync_metadata"},
      [businessId = std::move(businessId)](Sql& sql) {
        return lastSuccessfulSync(sql, businessId);
      },
      std::function<void(const std::optional<DateTime>&)>(
          [onValue = std::move(onValue)](const std::optional<DateTime>& value) { onValue(value); }),
      std::move(onError));
}

std::unique_ptr<QueryWatch> SyncQueueRepository::watchIssues(
    std::string businessId, std::function<void(std::vector<SyncQueueEntry>)> onIssues,
    ErrorCallback onError) const {
  return database().watch(
      TableSet{"sync_queue"},
      [businessId = std::move(businessId)](Sql& sql) { return issues(sql, businessId); },
      std::function<void(const std::vector<SyncQueueEntry>&)>(
          [onIssues = std::move(onIssues)](const std::vector<SyncQueueEntry>& rows) {
            // The callback takes its vector by value and so receives a copy; the watch's own rows
            // are const here.
            onIssues(rows);
          }),
      std::move(onError));
}

}  // namespace quenvar
