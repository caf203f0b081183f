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

// ---- SqlWorker --------------------------------------------------------------------------------

SqlWorker::SqlWorker(Opener opener, QObject* parent) : QObject(parent), opener_(std::move(opener)) {
  static const int registered = qRegisterMetaType<quenvar::TableSet>("quenvar::TableSet");
  (void)registered;
}

SqlWorker::~SqlWorker() { close(); }

void SqlWorker::post(sqljob::RawJob job) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      queue_.push_back(std::move(job));
      if (!thread_.joinable()) {
        thread_ = std::thread([this] { threadMain(); });
        threadId_ = thread_.get_id();
      }
      wake_.notify_one();
      return;
    }
  }
  job(nullptr, std::make_exception_ptr(DatabaseClosedError()));
}

void SqlWorker::close() {
  {
    std::lock_guard lock(mutex_);
    if (thread_.joinable() && std::this_thread::get_id() == threadId_) {
      throw std::logic_error("SqlWorker::close called from one of its own jobs");
    }
    closed_ = true;
    wake_.notify_one();
  }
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

void SqlWorker::threadMain() {
  std::unique_ptr<Sql> sql;
  std::exception_ptr openError;
  bool opened = false;
  for (;;) {
    sqljob::RawJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !queue_.empty() || closed_; });
      if (queue_.empty()) break;  // closed and drained
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!opened) {
      opened = true;
      try {
        sql = opener_();
        if (!sql) throw SqlError(0, "the database could not be opened");
      } catch (...) {
        openError = std::current_exception();
      }
    }
    if (openError) {
      job(nullptr, openError);
    } else {
      job(sql.get(), nullptr);
      flushChanges(*sql);
    }
  }
  sql.reset();
}

}  // namespace quenvar
