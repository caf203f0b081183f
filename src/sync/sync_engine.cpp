/*
 * Uploads a business's queued changes, pulls the server's feed into the local replica and settles
 * changes the server turned down. The coroutines run on the UI thread and pass short transactions
 * to the database worker; network waits lie between transactions, never inside one. A full run
 * goes from startRun through settleRun to runTask, which pushes, pulls and then records the
 * success. The state lives in Shared, which each coroutine holds by shared pointer. Rows are
 * marked uploading before they are sent, and answers are matched to them by idempotency key, so
 * both steps must keep using the same key.
 */
#include "sync/sync_engine.h"

#include "core/api_exception.h"
#include "core/log_categories.h"
#include "platform/detached_task.h"
#include "platform/json_read.h"
#include "sync/sync_queue_repository.h"
#include "sync/sync_status.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace quenvar {

using Json = nlohmann::ordered_json;

namespace {

// The end of a run as a value: settleRun fills either the report or the error, so one future can
// carry both kinds of ending to several waiting callers.
struct RunOutcome {
  std::optional<SyncReport> report;
  std::exception_ptr error;
};

// ---- push --------------------------------------------------------------------------------------

// Selects the eligible rows (step 2), drops those behind the blocker (steps 3 and 4) and marks
// the rest uploading (step 5), in one transaction.
std::vector<SyncQueueEntry> takeBatch(Sql& sql, const std::string& businessId,
                                      const DateTime& passTime, const DateTime& markTime) {
  const SyncQueue table;
  const std::string pass = passTime.toSqlText();
  // Rows still marked uploading are taken as well, which is how changes left without a recorded
  // answer are sent again. The rows returned are as read before the marking, so their attempts
  // count is the one from before this upload.
  std::vector<SyncQueueEntry> batch = table.select(
      sql,
      Where{"business_id = ? AND (status = ? OR status = ? OR (status = ? AND (next_attempt_at IS "
            "NULL OR next_attempt_at <= ?)))",
            {businessId, syncStatusValue(SyncStatus::pendingUpload),
             syncStatusValue(SyncStatus::uploading), syncStatusValue(SyncStatus::failed), pass}},
      "created_at ASC, id ASC", SyncEngine::kBatchSize);
  if (batch.empty()) return batch;

  // The test here is the exact opposite of the due test above: a failed row with a retry time
  // after the pass time blocks, and one at or before it is sent.
  std::vector<SyncQueueEntry> blocker =
      table.select(sql,
                   Where{"business_id = ? AND status = ? AND next_attempt_at > ?",
                         {businessId, syncStatusValue(SyncStatus::failed), pass}},
                   "created_at ASC, id ASC", 1);
  if (!blocker.empty()) {
    // With a blocker created at 10:05, a row from 10:04 is sent, while another row from exactly
    // 10:05 is held back, since equal times do not show which change came first.
    const auto blockedFrom = blocker.front().createdAt.microsecondsSinceEpoch();
    std::erase_if(batch, [blockedFrom](const SyncQueueEntry& row) {
      return row.createdAt.microsecondsSinceEpoch() >= blockedFrom;
    });
    if (batch.empty()) return batch;
  }

  // The ids travel as one JSON array in a single bound parameter, so the statement stays the same
  // whatever the size of the batch.
  Json ids = Json::array();
  for (const auto& row : batch) ids.push_back(row.id);
  SyncQueueCompanion mark;
  mark.status = SyncStatus::uploading;
  mark.updatedAt = markTime;
  table.update(sql, mark, Where{"id IN (SELECT value FROM json_each(?))", {ids.dump()}});
  return batch;
}

// Keeps the order of the batch, oldest change first. The stored payload text is parsed so that it
// goes out as nested JSON and not as a quoted string.
Json batchBody(const std::vector<SyncQueueEntry>& batch) {
  Json changes = Json::array();
  for (const auto& row : batch) {
    Json change = Json::object();
    change["changeId"] = row.idempotencyKey;
    change["operation"] = row.operation;
    change["entityId"] = row.entityId;
    change["payload"] = json::parse(row.payloadJson);
    changes.push_back(std::move(change));
  }
  Json body = Json::object();
  body["changes"] = std::move(changes);
  return body;
}

// The row of the batch, unless it was queued again under a new key meanwhile.
Where sameChange(const SyncQueueEntry& row) {
  // sendAgain gives a row a new key, so a late answer to the old key matches no row here and
  // cannot overwrite the state of the newer change.
  return Where{"id = ? AND idempotency_key = ?", {row.id, row.idempotencyKey}};
}

// Each row gets its own delay from its own attempts count, all measured from the same pass time. A
// row with 2 earlier attempts waits 20 seconds and is stored with 3.
void recordFailure(Sql& sql, const std::vector<SyncQueueEntry>& batch, const std::string& code,
                   const DateTime& passTime) {
  const SyncQueue table;
  for (const auto& row : batch) {
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        SyncEngine::backoffDelay(row.attempts));
    SyncQueueCompanion failed;
    failed.status = SyncStatus::failed;
    failed.attempts = row.attempts + 1;
    failed.lastError = std::optional<std::string>(code);
    failed.updatedAt = passTime;
    failed.nextAttemptAt = std::optional<DateTime>(
        DateTime::fromMicrosecondsSinceEpoch(passTime.microsecondsSinceEpoch() + delay.count()));
    table.update(sql, failed, sameChange(row));
  }
}

// Strings come out without their JSON quotes; any other value comes out as its JSON text, so the
// number 42 becomes "42".
std::string jsonText(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// The counts follow what the server answered, while settled is the number of queue rows really
// changed. They differ when a row got a new key during the upload.
struct PassOutcome {
  PushResult counts;
  int settled = 0;
};

// Walks the server's results, not the batch, so a row without a result is left untouched. The map
// points into the batch, which therefore must stay unchanged until the loop ends.
PassOutcome recordResults(Sql& sql, const ReplicaWriter& writer, const std::string& businessId,
                          const std::vector<SyncQueueEntry>& batch, const Json& results,
                          const DateTime& passTime) {
  std::map<std::string, const SyncQueueEntry*> byKey;
  for (const auto& row : batch) byKey.emplace(row.idempotencyKey, &row);
  std::set<std::string> answered;
  const SyncQueue table;
  PassOutcome outcome;
  for (const Json& result : results) {
    if (!result.is_object()) continue;
    auto changeId = result.find("changeId");
    if (changeId == result.end() || !changeId->is_string()) continue;
    auto found = byKey.find(changeId->get<std::string>());
    // Results for unknown keys are skipped, and of several results for one key only the first
    // counts, so a row is neither counted nor updated twice.
    if (found == byKey.end() || !answered.insert(found->first).second) continue;
    const SyncQueueEntry& row = *found->second;

    auto statusField = result.find("status");
    const std::string status = statusField != result.end() && statusField->is_string()
                                   ? statusField->get<std::string>()
                                   : std::string();
    // Rejected is the starting value, so a missing, non-text or unfamiliar status still settles
    // the row instead of leaving it to be sent for ever.
    SyncStatus mapped = SyncStatus::rejected;
    if (status == "applied") {
      mapped = SyncStatus::synchronized;
      ++outcome.counts.applied;
    } else if (status == "conflict") {
      mapped = SyncStatus::conflict;
      ++outcome.counts.conflicts;
    } else {
      ++outcome.counts.rejected;
    }

    if (mapped == SyncStatus::conflict) {
      auto current = result.find("current");
      if (current != result.end() && current->is_object()) {
        try {
          // A savepoint of its own: a record that cannot be written leaves the replica as it
          // was, and the conflict is recorded all the same.
          writer.applyOne(sql, businessId, row.entityType, row.entityId, *current);
        } catch (const std::exception&) {
        }
      }
    }

    std::optional<std::string> lastError;
    auto code = result.find("code");
    // A message is kept only together with a code. The code comes first because the issues screen
    // reads the reason up to the first colon.
    if (code != result.end() && !code->is_null()) {
      lastError = jsonText(*code);
      auto message = result.find("message");
      if (message != result.end() && !message->is_null()) *lastError += ": " + jsonText(*message);
    }

    SyncQueueCompanion settled;
    settled.status = mapped;
    settled.attempts = row.attempts + 1;
    settled.lastError = lastError;
    settled.updatedAt = passTime;
    // The empty optional clears a retry time left by an earlier failed upload.
    settled.nextAttemptAt = std::optional<DateTime>();
    outcome.settled += table.update(sql, settled, sameChange(row));
  }
  return outcome;
}

}  // namespace

// Owned jointly by the engine and its coroutines, so destroying the engine in the middle of a run
// does not pull the state from under it.
struct SyncEngine::Shared {
  Shared(AppDatabase& database, std::shared_ptr<SyncTransport> t, const Clock& c)
      : db(&database), transport(std::move(t)), clock(&c), writer(database, c) {}

  // Called afresh for each piece of database work, because the database can be closed while a
  // coroutine is suspended. The exception then takes the place of a null dereference.
  AppDatabase& database() const {
    if (!db) throw DatabaseClosedError();
    return *db;
  }

  // The id tells one run of a business from a later one, so that settleRun removes only its own
  // entry.
  struct Running {
    std::uint64_t id;
    QFuture<RunOutcome> future;
  };

  // A QPointer becomes null when its object is destroyed, which is what database() tests.
  QPointer<AppDatabase> db;
  std::shared_ptr<SyncTransport> transport;
  // A plain pointer without ownership: the clock has to outlive the runs as well as the engine.
  const Clock* clock;
  ReplicaWriter writer;
  // Holds the runs in progress by business id. It has no lock, so it may be touched only on the UI
  // thread and not from the transaction lambdas.
  std::map<std::string, Running> running;
  std::uint64_t nextRunId = 1;
};

namespace {

using Shared = SyncEngine::Shared;

// Takes its parameters by value because they must live in the coroutine's frame across
// suspensions. The raw writer and clock pointers used by the worker lambdas stay valid only
// because the frame holds the shared state.
QCoro::Task<PushResult> pushTask(std::shared_ptr<Shared> s, std::string businessId) {
  PushResult total;
  const ReplicaWriter* writer = &s->writer;
  const Clock* clock = s->clock;
  // Each turn sends one batch. With 250 eligible rows that are all settled, the turns take 100,
  // 100 and 50 rows, and a fourth finds none and ends the loop.
  for (;;) {
    const DateTime passTime = syncTimestamp(*clock);
    auto taking = s->database().transaction([businessId, passTime, clock](Sql& sql) {
      return takeBatch(sql, businessId, passTime, syncTimestamp(*clock));
    });
    std::vector<SyncQueueEntry> batch = co_await taking;
    if (batch.empty()) break;

    Json body = batchBody(batch);
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and recording the failure has to be awaited.
    std::optional<ApiException> failure;
    Json answer;
    try {
      auto sending = s->transport->sendChanges(businessId, std::move(body));
      answer = co_await sending;
    } catch (const ApiException& e) {
      failure = e;
    }
    if (failure) {
      auto recording =
          s->database().transaction([batch, passTime, code = failure->code()](Sql& sql) {
            recordFailure(sql, batch, code, passTime);
          });
      co_await recording;
      // Raised only after the failure is stored, so the retry times already hold when the caller
      // learns of it. In a full run this also skips the pull.
      throw *failure;
    }

    // An answer of the wrong shape is raised before anything is recorded. The rows stay uploading,
    // and a later push selects them again with the same keys.
    json::requireObject(answer, "push answer");
    auto results = std::make_shared<const Json>(json::requireArray(answer, "results"));
    auto recording =
        s->database().transaction([writer, businessId, batch, results, passTime](Sql& sql) {
          return recordResults(sql, *writer, businessId, batch, *results, passTime);
        });
    const PassOutcome outcome = co_await recording;
    total.applied += outcome.counts.applied;
    total.rejected += outcome.counts.rejected;
    total.conflicts += outcome.counts.conflicts;
    // Rows the answer did not settle stay uploading for the next call.
    if (outcome.settled == 0) break;
  }
  co_return total;
}

// A business without a metadata row starts at 0, that is, at the beginning of the feed.
std::int64_t cursorOf(Sql& sql, const std::string& businessId) {
  auto row = SyncMetadata().selectOptional(sql, Where{"business_id = ?", {businessId}});
  return row ? row->lastPulledSequence : 0;
}

// The feed numbers a business's changes 1, 2, 3, ..., so a page of n changes after the cursor
// ends at cursor + n at most. A "lastSequence" beyond that would move the cursor past changes
// this device never received, and no later pull would ask for them: the page is refused and the
// cursor stays. (A lastSequence at or below the cursor moves nothing and is let through.)
void requireCoveredByPage(std::int64_t cursor, std::int64_t lastSequence, std::size_t count) {
  if (lastSequence <= cursor) return;
  // The early return above guarantees a positive difference, and unsigned arithmetic keeps it from
  // overflowing even for values at the far ends of the range.
  const std::uint64_t step =
      static_cast<std::uint64_t>(lastSequence) - static_cast<std::uint64_t>(cursor);
  if (step > count) {
    throw json::JsonReadError("\"lastSequence\": " + std::to_string(lastSequence) +
                              " lies beyond the " + std::to_string(count) +
                              " changes of the page after " + std::to_string(cursor));
  }
}

// Pulls every page after the cursor; what was committed is added to `progress` page by page.
QCoro::Task<void> pullInto(std::shared_ptr<Shared> s, std::string businessId,
                           PullResult* progress) {
  const ReplicaWriter* writer = &s->writer;
  // The pages come one after another: the log is folded back into the file once they are all
  // in, not between every two of them (each time a copy of the pages just written and two syncs).
  const IdleWorkHold upkeepAfterThePull = s->database().worker().holdIdleWork();
  for (;;) {
    // The cursor is read from the database for each page rather than kept in a variable, so the
    // next request always starts from what was really committed.
    auto reading = s->database().run([businessId](Sql& sql) { return cursorOf(sql, businessId); });
    const std::int64_t cursor = co_await reading;

    auto fetching = s->transport->fetchChanges(businessId, cursor, SyncEngine::kPageSize);
    // An answer that is no JSON the reader accepts (nested too deep, say) is a page that cannot
    // be read.
    std::optional<std::string> unreadable;
    Json page;
    // Only unreadable JSON is turned into a page error here. An ApiException passes through, so
    // that runTask can tell a network or server failure from a bad page.
    try {
      page = co_await fetching;
    } catch (const json::JsonReadError& e) {
      unreadable = e.what();
    }
    if (unreadable) throw SyncPageError(cursor, *unreadable);

    std::shared_ptr<const Json> changes;
    std::int64_t lastSequence = 0;
    bool hasMore = false;
    try {
      json::requireObject(page, "change page");
      // The count is taken before the changes are moved out of the page, as it is needed for the
      // check of the last sequence.
      const std::size_t count = json::requireArray(page, "changes").size();
      lastSequence = json::requireInt(page, "lastSequence");
      auto more = page.find("hasMore");
      // A missing or non-boolean "hasMore" counts as false and ends the pull after this page.
      hasMore = more != page.end() && more->is_boolean() && more->get<bool>();
      requireCoveredByPage(cursor, lastSequence, count);
      // Taken out of the page, not copied: a page of 500 records is many small allocations.
      changes = std::make_shared<const Json>(std::move(page["changes"]));
    } catch (const std::exception& e) {
      throw SyncPageError(cursor, e.what());
    }

    std::optional<std::string> failure;
    PageResult applied;
    // Any standard exception from the transaction, a database error included, becomes a page error
    // for this cursor.
    try {
      auto applying =
          s->database().transaction([writer, businessId, changes, cursor, lastSequence](Sql& sql) {
            // The changes and the cursor must stay in this one transaction. If the cursor were
            // committed alone, a failure would skip the page for good.
            PageResult result = writer->applyPage(sql, businessId, *changes);
            SyncMetadataCompanion metadata = SyncMetadataCompanion::insert(businessId);
            // The cursor never moves back: at 40, a page that names 35 leaves it at 40.
            metadata.lastPulledSequence = std::max(cursor, lastSequence);
            // For an existing metadata row only the cursor is updated, so the time of the last
            // successful sync is kept.
            SyncMetadataCompanion update;
            update.lastPulledSequence = metadata.lastPulledSequence;
            SyncMetadata().upsert(sql, metadata, update);
            return result;
          });
      applied = co_await applying;
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (failure) throw SyncPageError(cursor, *failure);

    // Added only after the commit, so the caller's totals never include a page that was rolled
    // back.
    progress->received += static_cast<int>(applied.received);
    progress->foreign.insert(progress->foreign.end(), applied.foreign.begin(),
                             applied.foreign.end());
    // The second test ends the loop when the server promises more but the cursor did not move;
    // otherwise the same page would be fetched again and again.
    if (!hasMore || lastSequence <= cursor) break;
  }
}

// Owns the result that pullInto writes through a pointer, and so must await it before returning.
// An error reaches the caller without the partial counts, unlike in runTask.
QCoro::Task<PullResult> pullTask(std::shared_ptr<Shared> s, std::string businessId) {
  PullResult result;
  auto pulling = pullInto(std::move(s), std::move(businessId), &result);
  co_await pulling;
  co_return result;
}

// The counterpart of the cursor update in pullInto: an existing row gets a new time and keeps its
// pulled sequence.
void markSuccessful(Sql& sql, const std::string& businessId, const DateTime& now) {
  SyncMetadataCompanion metadata = SyncMetadataCompanion::insert(businessId);
  metadata.lastSuccessfulSyncAt = std::optional<DateTime>(now);
  SyncMetadataCompanion update;
  update.lastSuccessfulSyncAt = metadata.lastSuccessfulSyncAt;
  SyncMetadata().upsert(sql, metadata, update);
}

QCoro::Task<SyncReport> runTask(std::shared_ptr<Shared> s, std::string businessId) {
  auto readingMode = s->database().run([businessId](Sql& sql) -> std::optional<std::string> {
    auto row = sql.selectOptional("SELECT mode FROM ledger_businesses WHERE id = ?", {businessId});
    if (!row) return std::nullopt;
    return row->text("mode");
  });
  const std::optional<std::string> mode = co_await readingMode;
  SyncReport report;
  // Only a business stored as "local" stops here. One without a row gives an empty mode, which is
  // not equal to "local", and goes on to the server.
  if (mode == "local") co_return report;

  // Declared outside the try block so that pages committed before a failure still show in the
  // report. If the third page fails, the first two are counted.
  PullResult progress;
  std::optional<ApiException> apiFailure;
  bool pageFailed = false;
  // The order matters: a failed push prevents the pull, and the success time is written only after
  // both have ended without an exception.
  try {
    auto pushing = pushTask(s, businessId);
    const PushResult pushed = co_await pushing;
    report.pushed = pushed.applied;
    auto pulling = pullInto(s, businessId, &progress);
    co_await pulling;
    const Clock* clock = s->clock;
    auto marking = s->database().transaction(
        [businessId, clock](Sql& sql) { markSuccessful(sql, businessId, syncTimestamp(*clock)); });
    co_await marking;
  } catch (const ApiException& e) {
    apiFailure = e;
  } catch (const SyncPageError&) {
    pageFailed = true;
  }
  report.pulled = progress.received;
  report.foreignChanges = std::move(progress.foreign);
  if (apiFailure) {
    // A network failure sets only the offline flag and leaves the error code empty, so callers
    // must look at both fields to recognize a successful run.
    if (apiFailure->isNetwork()) {
      report.offline = true;
    } else {
      report.errorCode = apiFailure->code();
    }
  } else if (pageFailed) {
    report.errorCode = SyncEngine::kPageFailedCode;
  }
  co_return report;
}

QCoro::Task<void> settleRun(std::shared_ptr<Shared> s, std::string businessId, std::uint64_t id,
                            std::shared_ptr<QPromise<RunOutcome>> promise) {
  RunOutcome outcome;
  // Catches everything, because an exception that escaped would leave the promise unfinished and
  // every caller of the run waiting.
  try {
    auto running = runTask(s, businessId);
    outcome.report = co_await running;
  } catch (...) {
    outcome.error = std::current_exception();
  }
  // The entry is removed before the promise is finished. A caller resumed by the result then finds
  // the business idle and can start a new run instead of joining the finished one.
  auto entry = s->running.find(businessId);
  if (entry != s->running.end() && entry->second.id == id) s->running.erase(entry);
  promise->addResult(std::move(outcome));
  promise->finish();
}

// Gives a later caller the future of the run already in progress. That run may be past its push,
// so joining it does not guarantee that a change queued just now is uploaded.
QFuture<RunOutcome> startRun(const std::shared_ptr<Shared>& s, const std::string& businessId) {
  auto existing = s->running.find(businessId);
  if (existing != s->running.end()) return existing->second.future;
  auto promise = std::make_shared<QPromise<RunOutcome>>();
  promise->start();
  QFuture<RunOutcome> future = promise->future();
  const std::uint64_t id = s->nextRunId++;
  // The entry is stored before the run is started, so that settleRun finds and removes it even
  // when the run ends without ever suspending.
  s->running.insert_or_assign(businessId, Shared::Running{id, future});
  // The run goes on by itself; every caller waits on its future.
  startDetached(syncLog(), "settleRun in sync engine",
                settleRun(s, businessId, id, std::move(promise)));
  return future;
}

QCoro::Task<SyncReport> awaitRun(QFuture<RunOutcome> future) {
  RunOutcome outcome = co_await future;
  // The error must be tested first, since the report is empty when there is one. Every waiting
  // caller gets the same exception or a report of its own.
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(*outcome.report);
}

// ---- the two actions of the sync issues screen
// ---------------------------------------------------

SyncQueueEntry requireRow(Sql& sql, const std::string& rowId) {
  auto row = SyncQueue().selectOptional(sql, Where{"id = ?", {rowId}});
  // Thrown inside the caller's transaction, before it has written anything. This is what the
  // second of two actions on the same row meets once the first has deleted it.
  if (!row) throw std::out_of_range("No queued change has the id " + rowId);
  return std::move(*row);
}

void sendAgain(Sql& sql, const std::string& rowId, const DateTime& now) {
  const SyncQueueEntry row = requireRow(sql, rowId);
  Json payload = json::parseObject(row.payloadJson);
  // The newest version this device knows: the server's record of a conflict was written there.
  const std::string_view known =
      row.entityType == "Item"
          ? "SELECT server_row_version FROM ledger_items WHERE id = ? AND business_id = ?"
          : "SELECT server_row_version FROM ledger_parties WHERE id = ? AND business_id = ?";
  // When neither the party nor the item is found, the payload keeps the version it had. A record
  // found without a version sends null.
  if (auto record = sql.selectOptional(known, {row.entityId, row.businessId})) {
    auto version = record->optionalText("server_row_version");
    payload["rowVersion"] = version ? Json(*version) : Json(nullptr);
  }
  SyncQueueCompanion changes;
  changes.payloadJson = payload.dump();
  // With key "k" and 1 attempt the new key is "k:1"; if that change is answered with another
  // conflict, attempts is 2 and the next key is "k:1:2". The attempts count is not reset.
  changes.idempotencyKey = row.idempotencyKey + ":" + std::to_string(row.attempts);
  changes.status = SyncStatus::pendingUpload;
  changes.lastError = std::optional<std::string>();
  changes.updatedAt = now;
  // The creation time is not touched, so the change returns to its old place in the upload order
  // and not to the end.
  SyncQueue().update(sql, changes, Where{"id = ?", {rowId}});
}

// The money received with a refused invoice was posted by the same change, as a payment
// allocated to it alone: it goes with the invoice, while it has no number and pays nothing else.
void removePaymentNowOf(Sql& sql, const SyncQueueEntry& invoiceRow) {
  const Json payload = json::parseObject(invoiceRow.payloadJson);
  auto paymentId = payload.find("paymentRequestId");
  // An invoice queued without a payment has no such id, and there is nothing to take back.
  if (paymentId == payload.end() || !paymentId->is_string()) return;
  const std::string id = paymentId->get<std::string>();
  const bool removable =
      sql.selectOptional(
             "SELECT 1 AS found FROM ledger_transactions t WHERE t.id = ? AND t.business_id = ? "
             "AND (t.number IS NULL OR t.number = '') AND NOT EXISTS (SELECT 1 FROM "
             "ledger_payments p JOIN ledger_allocations a ON a.payment_id = p.id WHERE "
             "p.transaction_id = t.id AND a.target_transaction_id <> ?)",
             {id, invoiceRow.businessId, invoiceRow.entityId})
          .has_value();
  if (removable) ReplicaWriter::removeLocalTransaction(sql, id);
}

// What still names a party on this device, first found first: its ledger lines or transactions,
// a payment, an invoice line or an item's default supplier, another party's link. None when
// nothing does.
KeptPartyReason partyReference(Sql& sql, const std::string& partyId) {
  struct Check {
    const char* reason;
    const char* query;
  };
  // The order decides the reason given: a party used in both a transaction and an item is reported
  // as used in transactions. Every query uses ?1 throughout, so a single bound id serves all its
  // places.
  static constexpr Check kChecks[] = {
      {kPartyUsedInTransactions,
       "SELECT 1 AS found FROM ledger_lines WHERE customer_id = ?1 OR supplier_id = ?1 LIMIT 1"},
      {kPartyUsedInTransactions,
       "SELECT 1 AS found FROM ledger_transactions WHERE customer_id = ?1 OR supplier_id = ?1 "
       "LIMIT 1"},
      {kPartyUsedInTransactions,
       "SELECT 1 AS found FROM ledger_payments WHERE party_id = ?1 LIMIT 1"},
      {kPartyUsedInTransactions,
       "SELECT 1 AS found FROM ledger_invoice_lines WHERE supplier_id = ?1 LIMIT 1"},
      {kPartyUsedByItems,
       "SELECT 1 AS found FROM ledger_items WHERE default_supplier_id = ?1 LIMIT 1"},
      {kPartyLinked,
       "SELECT 1 AS found FROM ledger_parties WHERE (linked_party_id = ?1 AND id <> ?1) OR "
       "(id = ?1 AND linked_party_id IS NOT NULL AND linked_party_id <> '') LIMIT 1"},
  };
  for (const Check& check : kChecks) {
    if (sql.selectOptional(check.query, {partyId}).has_value()) return std::string(check.reason);
  }
  return std::nullopt;
}

// Undoes the local effect and deletes the queue row in the caller's one transaction, so a failure
// halfway leaves both as they were.
KeptPartyReason keepServer(Sql& sql, const std::string& rowId) {
  KeptPartyReason kept;
  const SyncQueueEntry row = requireRow(sql, rowId);
  // Only a refusal leaves something to undo. For a conflict, recordResults has already tried to
  // write the server's record, so removing the queue row is enough.
  if (row.status == SyncStatus::rejected) {
    const bool isTransaction = row.entityType == "FinancialTransaction";
    // The length is compared first because the subtraction is unsigned and would wrap round for a
    // text shorter than the tail.
    const auto endsWith = [](const std::string& text, std::string_view tail) {
      return text.size() >= tail.size() &&
             text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    // The row's entity is the transaction that was to be reversed, not the reversal. Its reversals
    // without a number are removed, and then the original becomes posted again with no link to
    // them.
    if (isTransaction && row.operation == "transaction.reverse") {
      for (const SqlRow& reversal : sql.select(
               "SELECT id FROM ledger_transactions WHERE business_id = ? AND reversal_of_id = ? "
               "AND (number IS NULL OR number = '')",
               {row.businessId, row.entityId})) {
        ReplicaWriter::removeLocalTransaction(sql, reversal.text("id"));
      }
      sql.execute(
          "UPDATE ledger_transactions SET status = 'Posted', reversed_by_id = NULL "
          "WHERE id = ? AND business_id = ?",
          {row.entityId, row.businessId});
    } else if (isTransaction) {
      // The payment has to go first, because the check below keeps an invoice that any allocation
      // still targets.
      if (row.operation == "transaction.invoice") removePaymentNowOf(sql, row);
      const bool removable =
          sql.selectOptional(
                 "SELECT 1 AS found FROM ledger_transactions WHERE id = ? AND business_id = ? AND "
                 "(number IS NULL OR number = '') AND NOT EXISTS (SELECT 1 FROM "
                 "ledger_allocations WHERE target_transaction_id = ledger_transactions.id)",
                 {row.entityId, row.businessId})
              .has_value();
      if (removable) ReplicaWriter::removeLocalTransaction(sql, row.entityId);
    } else if (endsWith(row.operation, ".create")) {
      // A party with a server version is known to the server, so a refused creation must not
      // delete it.
      const bool localOnly =
          sql.selectOptional(
                 "SELECT 1 AS found FROM ledger_parties WHERE id = ? AND business_id = ? AND "
                 "(server_row_version IS NULL OR server_row_version = '')",
                 {row.entityId, row.businessId})
              .has_value();
      if (localOnly) {
        kept = partyReference(sql, row.entityId);
        if (!kept) {
          sql.execute("DELETE FROM ledger_parties WHERE id = ? AND business_id = ?",
                      {row.entityId, row.businessId});
        }
      }
    }
  }
  // The queue row goes even when the party stays, so the returned reason is the only notice the
  // user gets of it.
  SyncQueue().deleteWhere(sql, Where{"id = ?", {rowId}});
  return kept;
}

}  // namespace

SyncPageError::SyncPageError(std::int64_t after, const std::string& reason)
    : std::runtime_error("The changes after sequence " + std::to_string(after) +
                         " could not be applied: " + reason),
      after_(after) {}

SyncEngine::SyncEngine(AppDatabase& db, std::shared_ptr<SyncTransport> transport,
                       const Clock& clock)
    : shared_(std::make_shared<Shared>(db, std::move(transport), clock)) {
  // Tests the stored pointer, since the parameter has already been moved from.
  if (!shared_->transport) throw std::invalid_argument("SyncEngine needs a transport");
}

// Releases only the engine's own share of the state; it neither stops nor waits for runs in
// progress.
SyncEngine::~SyncEngine() = default;

// The delays are 5, 10, 20 seconds and so on up to 640 for 7 earlier attempts. From 8 on, 5 * 256
// = 1280 would exceed the limit, so it is 900; returning early also keeps the shift small for
// large counts.
std::chrono::seconds SyncEngine::backoffDelay(std::int64_t attempts) {
  if (attempts < 0) attempts = 0;
  if (attempts >= 8) return std::chrono::seconds(900);
  return std::chrono::seconds(std::min<std::int64_t>(5LL << attempts, 900));
}

const ReplicaWriter& SyncEngine::replicaWriter() const { return shared_->writer; }

// Works outside the map of runs: isRunning does not see it, and a syncNow at the same time does
// not join it. The same holds for pull.
QCoro::Task<PushResult> SyncEngine::push(std::string businessId) {
  return pushTask(shared_, std::move(businessId));
}

QCoro::Task<PullResult> SyncEngine::pull(std::string businessId) {
  return pullTask(shared_, std::move(businessId));
}

// The run is started or joined before the task is returned, so it goes ahead even if the caller
// never awaits the result.
QCoro::Task<SyncReport> SyncEngine::syncNow(std::string businessId) {
  return awaitRun(startRun(shared_, businessId));
}

bool SyncEngine::isRunning(const std::string& businessId) const {
  return shared_->running.count(businessId) != 0;
}

QCoro::Task<void> SyncEngine::sendMineAgain(std::string rowId) {
  const Clock* clock = shared_->clock;
  // The lambda owns the row id because it runs later on the database worker, when this function
  // has already returned.
  return shared_->database().transaction([rowId = std::move(rowId), clock](Sql& sql) {
    sendAgain(sql, rowId, syncTimestamp(*clock));
  });
}

QCoro::Task<KeptPartyReason> SyncEngine::keepServerVersion(std::string rowId) {
  return shared_->database().transaction(
      [rowId = std::move(rowId)](Sql& sql) { return keepServer(sql, rowId); });
}

}  // namespace quenvar
