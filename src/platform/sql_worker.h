// SqlWorker: one background thread that owns the one SQLite connection.
//
// - Jobs are synchronous functions `(Sql&) -> T`; they run on the worker thread one at a time, in
//   the order they were given. `co_await worker.run(job)` resumes the awaiting coroutine on its
//   own thread with the job's value (moved, not copied), or rethrows the job's exception there.
// - `transaction(job)` is run() with the job inside Sql::transaction: all of it commits or none.
// - The connection is opened lazily by the opener, on the worker thread, before the first job. An
//   opener that throws fails that job, and every later job with the same error.
// - After a job whose writes committed, `tablesChanged` is emitted on the worker object's thread
//   with the names of the tables written, before the job's awaiter resumes. Nothing is emitted for
//   work that was rolled back.
// - watch() keeps a query fresh: it runs the query at once and again after every commit that
//   writes one of the tables it names, and hands each result to a callback.
// - close() lets the jobs already given run, then closes the connection and ends the thread. Jobs
//   given afterwards fail with DatabaseClosedError; nothing crashes. closeAsync() does the same
//   without blocking the caller's thread: its task ends once the thread has ended.
// - Idle work (optional): after jobs that wrote, while no job waits, the worker runs the idle
//   work one step at a time, each step a short unit of its own (it returns whether more is left),
//   and looks at the queue between steps: a job given meanwhile waits for one step at most. When
//   the work is done (or a step fails: it is tried again after the next write) idleWorkDone is
//   emitted. It does not run once close() was called, nor for a connection that failed to open.
//   Its writes are the database's own upkeep: no tablesChanged is emitted for them.
//   holdIdleWork() keeps it from starting while the hold lives (a step under way ends first): a
//   run of jobs given one after another, with little else between them, is not interleaved with
//   upkeep that each gap would otherwise start. It starts when the last hold goes, if due.
#pragma once

#include "platform/async.h"
#include "platform/sql.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace quenvar {

using TableSet = std::set<std::string>;

// What a job `(Sql&) -> T` hands back to its awaiter: a value of T, never a reference.
template <typename F>
using JobResult = std::decay_t<std::invoke_result_t<F&, Sql&>>;

namespace sqljob {
// A job's value or its exception, as carried back to the awaiter.
template <typename R>
using Outcome = detail::Outcome<R>;

// Refuses a job that left a transaction of its own open (rolls it back).
void requireNoOpenTransaction(Sql& sql);

template <typename R, typename F>
Outcome<R> invoke(F& job, Sql* sql, std::exception_ptr failure) {
  Outcome<R> outcome;
  if (!sql) {
    outcome.error = failure;
    return outcome;
  }
  try {
    if constexpr (std::is_void_v<R>) {
      job(*sql);
    } else {
      outcome.value.emplace(job(*sql));
    }
    requireNoOpenTransaction(*sql);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

// A move-only callable run on the worker: the connection, or null and the reason there is none.
class RawJob {
 public:
  RawJob() = default;
  template <typename F>
  explicit RawJob(F f) : impl_(std::make_unique<Impl<F>>(std::move(f))) {}
  void operator()(Sql* sql, std::exception_ptr failure) { impl_->call(sql, failure); }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void call(Sql* sql, std::exception_ptr failure) = 0;
  };
  template <typename F>
  struct Impl final : Base {
    explicit Impl(F f) : f(std::move(f)) {}
    void call(Sql* sql, std::exception_ptr failure) override { f(sql, failure); }
    F f;
  };
  std::unique_ptr<Base> impl_;
};
}  // namespace sqljob

class SqlWorker;

// A query kept fresh by SqlWorker::watch. Destroying it stops the watch; a result that arrives
// afterwards is dropped.
class QueryWatch : public QObject {
  Q_OBJECT
 public:
  ~QueryWatch() override;
  const TableSet& tables() const { return tables_; }
  // Runs the query again now (or as soon as the run in progress ends).
  void refresh();

 protected:
  QueryWatch(SqlWorker* worker, TableSet tables);
  SqlWorker* worker() const { return worker_.data(); }
  virtual void launch() = 0;
  // Called by a subclass when a run's result has been handed on.
  void runEnded();

 private:
  void onTablesChanged(const TableSet& changed);

  QPointer<SqlWorker> worker_;
  TableSet tables_;
  bool running_ = false;
  bool dirty_ = false;
};

// Marks the jobs the calling thread gives while it lives as writes of the open write group (an
// import's, AppDatabase::beginWriteGroup): a write given outside any such scope while a group is
// open commits the group at once, so that the rest of the program's writes are on the disk when
// their callers are told they are written. Made around the call that gives the job only, never
// across a co_await (the thread runs other code there).
class WriteGroupScope {
 public:
  WriteGroupScope();
  ~WriteGroupScope();
  WriteGroupScope(const WriteGroupScope&) = delete;
  WriteGroupScope& operator=(const WriteGroupScope&) = delete;
  // Whether the calling thread is inside one.
  static bool active();
};

// Keeps a worker's idle work from starting while it lives (see SqlWorker::holdIdleWork). Made
// and dropped on the worker object's thread; nothing once the worker is gone.
class IdleWorkHold {
 public:
  IdleWorkHold() = default;
  explicit IdleWorkHold(SqlWorker* worker);
  ~IdleWorkHold();
  IdleWorkHold(IdleWorkHold&& other) noexcept : worker_(std::move(other.worker_)) {
    other.worker_.clear();
  }
  IdleWorkHold& operator=(IdleWorkHold&&) = delete;
  IdleWorkHold(const IdleWorkHold&) = delete;
  IdleWorkHold& operator=(const IdleWorkHold&) = delete;

 private:
  QPointer<SqlWorker> worker_;
};

class SqlWorker : public QObject {
  Q_OBJECT
 public:
  using Opener = std::function<std::unique_ptr<Sql>()>;
  // One step of idle work; returns whether more is left.
  using IdleWork = std::function<bool(Sql&)>;

  explicit SqlWorker(Opener opener, QObject* parent = nullptr);
  SqlWorker(Opener opener, IdleWork idleWork, QObject* parent = nullptr);
  ~SqlWorker() override;  // closes
  SqlWorker(const SqlWorker&) = delete;
  SqlWorker& operator=(const SqlWorker&) = delete;

  template <typename F>
  QCoro::Task<JobResult<F>> run(F job);

  template <typename F>
  QCoro::Task<JobResult<F>> transaction(F job);

  // Runs `query` now and after every commit that writes one of `tables`; each result goes to
  // onResult (each failure to onError) on this object's thread.
  template <typename F, typename R = JobResult<F>>
  std::unique_ptr<QueryWatch> watch(TableSet tables, F query,
                                    std::function<void(const std::type_identity_t<R>&)> onResult,
                                    std::function<void(std::exception_ptr)> onError = {});

  // Lower level: runs `job` on the worker thread with the connection, or with null and the error
  // when the database is closed or could not be opened. After close() the job is called at once
  // on the calling thread with null and DatabaseClosedError.
  void post(sqljob::RawJob job);

  // Holds the idle work back until the hold is dropped (see the top of this file).
  IdleWorkHold holdIdleWork() { return IdleWorkHold(this); }

  // Runs the jobs already given, then closes the connection and ends the thread. Must not be
  // called from a job.
  void close();
  // close() for a thread that must keep turning its event loop meanwhile (the UI thread): no job
  // is taken after it, and the task ends, on the caller's thread, once the jobs already given
  // have run and the connection is closed. The caller keeps this object alive until then. Must
  // not be called from a job.
  QCoro::Task<void> closeAsync();
  bool isClosed() const;
  bool onWorkerThread() const;

  // Hands the committed changes recorded on `sql` to tablesChanged. Called on the worker thread
  // after every job; run() calls it before it resumes its awaiter.
  void flushChanges(Sql& sql);

 Q_SIGNALS:
  void tablesChanged(const quenvar::TableSet& tables);
  // The idle work has run to its end after the latest writes.
  void idleWorkDone();

 private:
  friend class IdleWorkHold;
  void threadMain();
  void changeIdleHolds(int by);
  // Marks the worker closed and wakes its thread; whether the thread was started.
  bool markClosed();
  // Runs one step of the idle work; returns whether more is left.
  bool idleStep(Sql& sql);

  Opener opener_;
  IdleWork idleWork_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<sqljob::RawJob> queue_;
  std::thread thread_;
  std::thread::id threadId_;
  bool closed_ = false;
  int idleHolds_ = 0;
  // Finished by the thread as its last step, after the connection has closed.
  std::shared_ptr<QPromise<void>> threadEnded_ = std::make_shared<QPromise<void>>();
};

template <typename F>
QCoro::Task<JobResult<F>> SqlWorker::run(F job) {
  using R = JobResult<F>;
  using Outcome = sqljob::Outcome<R>;
  // The value comes back in a holder, not as the future's result (see detail::moveOut).
  auto outcome = std::make_shared<Outcome>();
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  post(sqljob::RawJob(
      [this, promise, outcome, job = std::move(job)](Sql* sql, std::exception_ptr failure) mutable {
        *outcome = sqljob::invoke<R>(job, sql, failure);
        if (sql) flushChanges(*sql);
        promise->finish();
      }));
  co_await future;
  co_return detail::moveOut(*outcome);
}

template <typename F>
QCoro::Task<JobResult<F>> SqlWorker::transaction(F job) {
  using R = JobResult<F>;
  auto inTransaction = [job = std::move(job)](Sql& sql) mutable -> R {
    return sql.transaction([&job](Sql& s) -> R { return job(s); });
  };
  return run(std::move(inTransaction));
}

namespace sqljob {
template <typename R>
class WatchedQuery final : public QueryWatch {
 public:
  WatchedQuery(SqlWorker* worker, TableSet tables, std::function<R(Sql&)> query,
               std::function<void(const R&)> onResult,
               std::function<void(std::exception_ptr)> onError)
      : QueryWatch(worker, std::move(tables)),
        query_(std::move(query)),
        onResult_(std::move(onResult)),
        onError_(std::move(onError)) {}

  void start() { refresh(); }

 protected:
  void launch() override {
    SqlWorker* owner = worker();
    if (!owner) return;
    QPointer<QueryWatch> self(this);
    owner->post(RawJob([query = query_, self, owner](Sql* sql, std::exception_ptr failure) mutable {
      auto outcome = std::make_shared<Outcome<R>>(invoke<R>(query, sql, failure));
      if (sql) owner->flushChanges(*sql);
      QMetaObject::invokeMethod(
          owner,
          [self, outcome]() {
            if (auto* watch = static_cast<WatchedQuery*>(self.data())) watch->deliver(*outcome);
          },
          Qt::QueuedConnection);
    }));
  }

 private:
  void deliver(const Outcome<R>& outcome) {
    QPointer<QueryWatch> self(this);
    if (outcome.error) {
      if (onError_) onError_(outcome.error);
    } else {
      onResult_(*outcome.value);
    }
    if (self) runEnded();
  }

  std::function<R(Sql&)> query_;
  std::function<void(const R&)> onResult_;
  std::function<void(std::exception_ptr)> onError_;
};
}  // namespace sqljob

template <typename F, typename R>
std::unique_ptr<QueryWatch> SqlWorker::watch(
    TableSet tables, F query, std::function<void(const std::type_identity_t<R>&)> onResult,
    std::function<void(std::exception_ptr)> onError) {
  static_assert(!std::is_void_v<R>, "a watched query must return its result");
  auto watch = std::make_unique<sqljob::WatchedQuery<R>>(this, std::move(tables),
                                                         std::function<R(Sql&)>(std::move(query)),
                                                         std::move(onResult), std::move(onError));
  watch->start();
  return watch;
}

}  // namespace quenvar

Q_DECLARE_METATYPE(quenvar::TableSet)
