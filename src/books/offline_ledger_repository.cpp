// OfflineLedgerRepository's construction and the parts of its ways that do not depend on the value
// of a call: the business's mode, the queue row, the queue check before a write and the
// background sync run. The calls themselves are in offline_ledger_repository_parties.cpp,
// _transactions.cpp, _cash.cpp and _catalog.cpp, over the ways of offline_ledger_routes.h.
#include "books/offline_ledger_repository.h"

#include "books/offline_ledger_routes.h"
#include "core/api_exception.h"
#include "core/log_categories.h"
#include "database/app_database.h"
#include "ledger/local/local_ledger_exception.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/detached_task.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

namespace quenvar {

ApiException apiExceptionOf(const LocalLedgerException& refusal) {
  FieldErrors fieldErrors;
  if (refusal.field()) fieldErrors[*refusal.field()] = {refusal.message()};
  return ApiException(refusal.code(), std::nullopt, refusal.message(), std::move(fieldErrors));
}

OfflineLedgerRepository::OfflineLedgerRepository(LedgerRepository server,
                                                 std::shared_ptr<AppDatabase> database,
                                                 std::shared_ptr<LocalPostingEngine> engine,
                                                 std::shared_ptr<LocalLedgerReader> reader,
                                                 std::shared_ptr<SyncQueueRepository> queue,
                                                 std::shared_ptr<SyncEngine> sync) {
  if (!database || !engine || !reader || !queue || !sync) {
    throw std::invalid_argument("OfflineLedgerRepository needs every one of its parts");
  }
  parts_ =
      std::make_shared<const Parts>(Parts{std::move(server), std::move(database), std::move(engine),
                                          std::move(reader), std::move(queue), std::move(sync)});
}

// The ways below are free coroutines that take everything by value, the shared parts included: a
// call never reaches back into the repository object, which may be gone before it ends.
namespace offline_ledger {

Mode modeOf(Sql& sql, const std::string& businessId) {
  auto row = sql.selectOptional("SELECT mode FROM ledger_businesses WHERE id = ?", {businessId});
  if (!row) return Mode::none;
  const std::optional<std::string> mode = row->optionalText("mode");
  if (mode == "local") return Mode::local;
  if (mode == "cloud") return Mode::cloud;
  return Mode::none;
}

QCoro::Task<Mode> readMode(PartsPtr parts, std::string businessId) {
  auto reading = parts->database->run([businessId](Sql& sql) { return modeOf(sql, businessId); });
  co_return co_await std::move(reading);
}

void enqueueIfCloud(Sql& sql, const OfflineLedgerRepository::Parts& parts, QueuedChange change,
                    const nlohmann::ordered_json& payload) {
  if (modeOf(sql, change.businessId) != Mode::cloud) return;
  parts.queue->enqueue(sql, change, payload);
}

namespace {
// Keeps a sync run going after the write that started it; nothing of it reaches the writer.
QCoro::Task<void> syncInBackground(std::shared_ptr<SyncEngine> sync,
                                   std::shared_ptr<AppDatabase> database, std::string businessId) {
  (void)database;  // held so that the run's database outlives the run
  try {
    QCoro::Task<SyncReport> running = sync->syncNow(businessId);
    co_await std::move(running);
  } catch (...) {
    // The run keeps its own report and queue state; the write it follows already succeeded.
  }
}
}  // namespace

void startSync(const PartsPtr& parts, const std::string& businessId) {
  // Not awaited: the task runs on by itself and ends with the run.
  startDetached(booksLog(), "syncInBackground in offline ledger repository",
                syncInBackground(parts->sync, parts->database, businessId));
}

QCoro::Task<bool> mustQueueBehind(PartsPtr parts, std::string businessId) {
  auto counting = parts->queue->outstandingCount(businessId);
  if (co_await std::move(counting) == 0) co_return false;
  bool unreachable = false;
  try {
    auto pushing = parts->sync->push(businessId);
    co_await std::move(pushing);
  } catch (const ApiException& e) {
    if (!e.isNetwork()) throw;
    unreachable = true;
  }
  if (unreachable) co_return true;
  auto recounting = parts->queue->outstandingCount(businessId);
  co_return co_await std::move(recounting) > 0;
}

QCoro::Task<Done> finished(QCoro::Task<void> task) {
  co_await std::move(task);
  co_return Done{};
}

QCoro::Task<void> discard(QCoro::Task<Done> task) { co_await std::move(task); }

namespace {
QCoro::Task<void> attachThrough(PartsPtr parts, std::string businessId, std::string transactionId,
                                QByteArray bytes, std::string fileName) {
  auto reading = readMode(parts, businessId);
  const Mode mode = co_await std::move(reading);
  // Attachments exist only on the server.
  if (mode == Mode::local) throw ApiException("network");
  LedgerRepository server = parts->server;
  auto uploading = server.attach(std::move(businessId), std::move(transactionId), std::move(bytes),
                                 std::move(fileName));
  co_await std::move(uploading);
}
}  // namespace

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
  if (text && !text->empty()) return text;
  return std::nullopt;
}

}  // namespace offline_ledger

QCoro::Task<void> OfflineLedgerRepository::attach(std::string businessId, std::string transactionId,
                                                  QByteArray bytes, std::string fileName) {
  return offline_ledger::attachThrough(parts_, std::move(businessId), std::move(transactionId),
                                       std::move(bytes), std::move(fileName));
}

QCoro::Task<bool> OfflineLedgerRepository::beginWriteGroup(std::string businessId) {
  const offline_ledger::PartsPtr parts = parts_;
  QCoro::Task<offline_ledger::Mode> reading = offline_ledger::readMode(parts, std::move(businessId));
  if (co_await std::move(reading) != offline_ledger::Mode::local) co_return false;
  QCoro::Task<void> beginning = parts->database->beginWriteGroup();
  co_await std::move(beginning);
  co_return true;
}

QCoro::Task<void> OfflineLedgerRepository::endWriteGroup() {
  return parts_->database->endWriteGroup();
}

}  // namespace quenvar
