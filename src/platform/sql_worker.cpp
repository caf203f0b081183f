/*
 * Runs SQL jobs one at a time on a single background thread that opens, uses and closes the
 * connection. post() puts a job in a queue and starts the thread when the first one arrives;
 * threadMain() takes jobs from the front, announces the tables they committed, and fills the gaps
 * with steps of idle work. The queue, the closed flag and the count of idle holds are shared
 * between threads under one mutex, while the connection stays local to the thread's loop. A
 * QueryWatch listens for the announcements and launches its query again when one of its tables was
 * written.
 */
#include "platform/sql_worker.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace quenvar {

namespace sqljob {
void requireNoOpenTransaction(Sql& sql) {
  if (!sql.inTransaction() && !sqlite3_get_autocommit(sql.handle())) {
    sqlite3_exec(sql.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw SqlError(0,
                   "a job left a transaction of its own open; it was rolled back (use "
                   "Sql::transaction)");
  }
}
}  // namespace sqljob

// ---- QueryWatch -------------------------------------------------------------------------------

QueryWatch::QueryWatch(SqlWorker* worker, TableSet tables)
    : worker_(worker), tables_(std::move(tables)) {
  connect(worker, &SqlWorker::tablesChanged, this, &QueryWatch::onTablesChanged);
}

QueryWatch::~QueryWatch() = default;

void QueryWatch::refresh() {
  if (running_) {
    // However many requests come during a run, they merge into one: three commits meanwhile cause
    // a single further run, which starts after the last of them.
    dirty_ = true;
    return;
  }
  running_ = true;
  launch();
}

void QueryWatch::runEnded() {
  running_ = false;
  if (dirty_) {
    dirty_ = false;
    refresh();
  }
}

void QueryWatch::onTablesChanged(const TableSet& changed) {
  bool touched = std::any_of(changed.begin(), changed.end(),
                             [this](const std::string& table) { return tables_.count(table); });
  if (touched) refresh();
}

// ---- WriteGroupScope --------------------------------------------------------------------------

namespace {
// A count rather than a flag, so that leaving an inner scope (2 to 1) keeps the outer one active.
// Each thread has its own.
thread_local int writeGroupScopes = 0;
}  // namespace

WriteGroupScope::WriteGroupScope() { ++writeGroupScopes; }
WriteGroupScope::~WriteGroupScope() { --writeGroupScopes; }
bool WriteGroupScope::active() { return writeGroupScopes > 0; }

// ---- SqlWorker --------------------------------------------------------------------------------

SqlWorker::SqlWorker(Opener opener, QObject* parent) : SqlWorker(std::move(opener), {}, parent) {}

SqlWorker::SqlWorker(Opener opener, IdleWork idleWork, QObject* parent)
    : QObject(parent), opener_(std::move(opener)), idleWork_(std::move(idleWork)) {
  static const int registered = qRegisterMetaType<quenvar::TableSet>("quenvar::TableSet");
  (void)registered;
  threadEnded_->start();
}

SqlWorker::~SqlWorker() { close(); }

void SqlWorker::post(sqljob::RawJob job) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      queue_.push_back(std::move(job));
      if (!thread_.joinable()) {
        // The new thread's first act is to lock mutex_, held here, so no job can run before
        // threadId_ is set.
        thread_ = std::thread([this] { threadMain(); });
        threadId_ = thread_.get_id();
      }
      wake_.notify_one();
      return;
    }
  }
  // Called with the mutex released, since the job runs on this thread and may call back into the
  // worker, which would lock it again.
  job(nullptr, std::make_exception_ptr(DatabaseClosedError()));
}

bool SqlWorker::markClosed() {
  std::lock_guard lock(mutex_);
  // A thread cannot join itself. The throw comes before closed_ is set, so the worker goes on
  // taking jobs.
  if (thread_.joinable() && std::this_thread::get_id() == threadId_) {
    throw std::logic_error("SqlWorker::close called from one of its own jobs");
  }
  closed_ = true;
  wake_.notify_one();
  return thread_.joinable();
}

void SqlWorker::close() {
  markClosed();
  if (thread_.joinable()) thread_.join();
}

QCoro::Task<void> SqlWorker::closeAsync() {
  // Without a thread nothing would ever finish the promise, so the wait is skipped when no job was
  // posted.
  if (markClosed()) {
    QFuture<void> ended = threadEnded_->future();
    co_await ended;
  }
  // The thread has finished its work: the join only collects it.
  if (thread_.joinable()) thread_.join();
}

bool SqlWorker::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool SqlWorker::onWorkerThread() const {
  std::lock_guard lock(mutex_);
  return thread_.joinable() && std::this_thread::get_id() == threadId_;
}

void SqlWorker::flushChanges(Sql& sql) {
  TableSet changed = sql.takeCommittedChanges();
  if (changed.empty()) return;
  QMetaObject::invokeMethod(
      this, [this, changed = std::move(changed)]() { Q_EMIT tablesChanged(changed); },
      Qt::QueuedConnection);
}

IdleWorkHold::IdleWorkHold(SqlWorker* worker) : worker_(worker) {
  if (worker) worker->changeIdleHolds(1);
}

IdleWorkHold::~IdleWorkHold() {
  if (worker_) worker_->changeIdleHolds(-1);
}

void SqlWorker::changeIdleHolds(int by) {
  std::lock_guard lock(mutex_);
  idleHolds_ += by;
  if (idleHolds_ == 0) wake_.notify_one();
}

bool SqlWorker::idleStep(Sql& sql) {
  bool more = false;
  try {
    more = idleWork_(sql);
  } catch (...) {
    // The step's transaction was rolled back; the work is tried again after the next write, not
    // over and over now.
    more = false;
  }
  // Upkeep of the database's own structures: nobody watches them.
  sql.takeCommittedChanges();
  if (!more) {
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT idleWorkDone(); }, Qt::QueuedConnection);
  }
  return more;
}

void SqlWorker::threadMain() {
  std::unique_ptr<Sql> sql;
  std::exception_ptr openError;
  bool opened = false;
  // The connection's count of changed rows when the idle work last ended: it is due again once
  // a job has written.
  std::int64_t changesAtRest = 0;
  bool idleDue = false;
  for (;;) {
    sqljob::RawJob job;
    {
      std::unique_lock lock(mutex_);
      const auto idleReady = [&] { return idleDue && idleHolds_ == 0; };
      if (idleReady() && queue_.empty() && !closed_) {
        // Released for the length of the step, so that post() can add jobs meanwhile; the loop
        // then looks at the queue again.
        lock.unlock();
        idleDue = idleStep(*sql);
        // Counts the idle work's own writes as seen: if it moves the total from 100 to 105, a job
        // that only reads leaves 105 and starts no new round.
        if (!idleDue) changesAtRest = sql->totalChanges();
        continue;
      }
      wake_.wait(lock, [&] { return !queue_.empty() || closed_ || idleReady(); });
      if (queue_.empty() && !closed_) continue;  // the last hold went: the idle work is due
      if (queue_.empty()) break;                 // closed and drained
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!opened) {
      // Set before the attempt, so a failed opener is not called again and its error goes to every
      // later job.
      opened = true;
      try {
        sql = opener_();
        if (!sql) throw SqlError(0, "the database could not be opened");
        changesAtRest = sql->totalChanges();
      } catch (...) {
        openError = std::current_exception();
      }
    }
    if (openError) {
      job(nullptr, openError);
    } else {
      job(sql.get(), nullptr);
      flushChanges(*sql);
      if (idleWork_ && sql->totalChanges() != changesAtRest) idleDue = true;
    }
  }
  // The connection closes before the promise finishes, so whoever awaits closeAsync() resumes with
  // it already closed.
  sql.reset();
  threadEnded_->finish();
}

}  // namespace quenvar
