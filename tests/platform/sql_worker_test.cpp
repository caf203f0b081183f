#include "platform/sql_worker.h"

#include "platform/async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quenvar;

namespace {

std::unique_ptr<Sql> openTestDatabase(const std::string& path) {
  auto sql = std::make_unique<Sql>(path);
  sql->executeScript(
      "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
      "CREATE TABLE IF NOT EXISTS other (id INTEGER PRIMARY KEY);");
  return sql;
}

std::int64_t countRows(Sql& sql) {
  return sql.selectSingle("SELECT COUNT(*) AS n FROM t").integer("n");
}

QCoro::Task<void> barrierTask(SqlWorker* worker) {
  auto task = worker->run([](Sql&) {});
  co_await task;
}

// Returns once every job given so far has run and the events it posted have arrived.
void settle(SqlWorker* worker) {
  if (!worker->isClosed()) runToCompletion(barrierTask(worker));
  QCoreApplication::processEvents();
}

class SqlWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    std::string path = dir_.filePath("worker.sqlite").toStdString();
    worker_ = std::make_unique<SqlWorker>([path] { return openTestDatabase(path); });
  }
  QTemporaryDir dir_;
  std::unique_ptr<SqlWorker> worker_;
};

QCoro::Task<std::vector<int>> runThree(SqlWorker* worker, std::vector<std::thread::id>* threads) {
  std::vector<int> order;
  std::mutex mutex;
  auto job = [&order, &mutex, threads](int n) {
    return [&order, &mutex, threads, n](Sql&) {
      std::lock_guard lock(mutex);
      order.push_back(n);
      threads->push_back(std::this_thread::get_id());
      return n;
    };
  };
  // All three are given before any is awaited.
  auto a = worker->run(job(1));
  auto b = worker->run(job(2));
  auto c = worker->run(job(3));
  int ra = co_await a;
  int rb = co_await b;
  int rc = co_await c;
  EXPECT_EQ(ra + rb + rc, 6);
  EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
  co_return order;
}

TEST_F(SqlWorkerTest, JobsRunInOrderOnOneWorkerThreadAndResumeOnTheCaller) {
  std::vector<std::thread::id> threads;
  auto order = runToCompletion(runThree(worker_.get(), &threads));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_EQ(threads[0], threads[1]);
  EXPECT_EQ(threads[1], threads[2]);
  EXPECT_NE(threads[0], std::this_thread::get_id());
}

QCoro::Task<void> failingTransaction(SqlWorker* worker) {
  auto task = worker->transaction([](Sql& sql) {
    sql.execute("INSERT INTO t (name) VALUES ('a')");
    throw std::runtime_error("job fails");
  });
  co_await task;
}

QCoro::Task<std::int64_t> countTask(SqlWorker* worker) {
  auto task = worker->run([](Sql& sql) { return countRows(sql); });
  co_return co_await task;
}

TEST_F(SqlWorkerTest, AFailingTransactionRollsBackAndRethrowsToTheAwaiter) {
  std::vector<TableSet> signals;
  QObject::connect(worker_.get(), &SqlWorker::tablesChanged,
                   [&signals](const TableSet& tables) { signals.push_back(tables); });
  EXPECT_THROW(runToCompletion(failingTransaction(worker_.get())), std::runtime_error);
  EXPECT_EQ(runToCompletion(countTask(worker_.get())), 0);
  settle(worker_.get());
  EXPECT_TRUE(signals.empty());  // nothing committed, nothing announced
}

QCoro::Task<void> insertAndObserve(SqlWorker* worker, const std::vector<TableSet>* signals,
                                   std::size_t* seenWhenResumed) {
  auto task = worker->transaction([](Sql& sql) {
    sql.execute("INSERT INTO t (name) VALUES ('a')");
    sql.transaction([](Sql& inner) { inner.execute("INSERT INTO other (id) VALUES (1)"); });
  });
  co_await task;
  *seenWhenResumed = signals->size();
}

TEST_F(SqlWorkerTest, TablesChangedFollowsTheCommitBeforeTheAwaiterResumes) {
  std::vector<TableSet> signals;
  QObject::connect(worker_.get(), &SqlWorker::tablesChanged,
                   [&signals](const TableSet& tables) { signals.push_back(tables); });
  std::size_t seen = 0;
  runToCompletion(insertAndObserve(worker_.get(), &signals, &seen));
  EXPECT_EQ(seen, 1u);
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_EQ(signals[0], (TableSet{"other", "t"}));
}

QCoro::Task<void> leaveTransactionOpen(SqlWorker* worker) {
  auto task = worker->run([](Sql& sql) {
    sql.execute("BEGIN");
    sql.execute("INSERT INTO t (name) VALUES ('a')");
  });
  co_await task;
}

TEST_F(SqlWorkerTest, AJobThatLeavesItsOwnTransactionOpenIsRefusedAndRolledBack) {
  EXPECT_THROW(runToCompletion(leaveTransactionOpen(worker_.get())), SqlError);
  EXPECT_EQ(runToCompletion(countTask(worker_.get())), 0);
}

TEST_F(SqlWorkerTest, ClosingRunsTheJobsGivenAndFailsLaterOnes) {
  std::atomic<int> ran{0};
  // Given before close, awaited after: they still run.
  auto first = worker_->run([&ran](Sql& sql) {
    sql.execute("INSERT INTO t (name) VALUES ('before close')");
    return ++ran;
  });
  worker_->close();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(runToCompletion(std::move(first)), 1);
  EXPECT_TRUE(worker_->isClosed());
  EXPECT_THROW(runToCompletion(countTask(worker_.get())), DatabaseClosedError);
  worker_->close();  // closing twice is harmless
}

QCoro::Task<void> closeAwaited(SqlWorker* worker) {
  QCoro::Task<void> closing = worker->closeAsync();
  co_await closing;
}

// The awaited close ends once the jobs given have run and the connection has closed (a
// connection in write-ahead-log mode removes its log when it closes); later jobs fail.
TEST(SqlWorker, AnAwaitedCloseEndsWithTheConnectionClosed) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("worker.sqlite").toStdString();
  SqlWorker worker([path] {
    auto sql = openTestDatabase(path);
    sql->select("PRAGMA journal_mode = WAL");
    return sql;
  });
  auto first = worker.run([](Sql& sql) {
    sql.execute("INSERT INTO t (name) VALUES ('before close')");
    return countRows(sql);
  });
  runToCompletion(closeAwaited(&worker));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path + "-wal")));
  EXPECT_EQ(runToCompletion(std::move(first)), 1);
  EXPECT_THROW(runToCompletion(countTask(&worker)), DatabaseClosedError);
  runToCompletion(closeAwaited(&worker));  // again, and a blocking close after it: harmless
  worker.close();

  SqlWorker unused([path] { return openTestDatabase(path); });
  runToCompletion(closeAwaited(&unused));  // no thread was ever started
  EXPECT_TRUE(unused.isClosed());
}

TEST(SqlWorker, AnOpenFailureFailsEveryJobWithTheSameError) {
  int attempts = 0;
  SqlWorker worker([&attempts]() -> std::unique_ptr<Sql> {
    ++attempts;
    throw SqlError(0, "cannot open: disk on fire");
  });
  for (int i = 0; i < 2; ++i) {
    try {
      runToCompletion(countTask(&worker));
      FAIL() << "expected the open error";
    } catch (const SqlError& e) {
      EXPECT_STREQ(e.what(), "cannot open: disk on fire");
    }
  }
  EXPECT_EQ(attempts, 1);
}

QCoro::Task<void> insertName(SqlWorker* worker, std::string table, std::string name) {
  auto task = worker->run([table, name](Sql& sql) {
    if (table == "t") {
      sql.execute("INSERT INTO t (name) VALUES (?)", {name});
    } else {
      sql.execute("INSERT INTO other DEFAULT VALUES");
    }
  });
  co_await task;
}

TEST_F(SqlWorkerTest, AWatchedQueryEmitsOnListenAndAfterCommitsToItsTables) {
  std::vector<std::int64_t> counts;
  int errors = 0;
  auto watch = worker_->watch(
      TableSet{"t"}, [](Sql& sql) { return countRows(sql); },
      [&counts](const std::int64_t& n) { counts.push_back(n); },
      [&errors](std::exception_ptr) { ++errors; });
  settle(worker_.get());
  EXPECT_EQ(counts, (std::vector<std::int64_t>{0}));

  runToCompletion(insertName(worker_.get(), "t", "a"));
  settle(worker_.get());
  EXPECT_EQ(counts, (std::vector<std::int64_t>{0, 1}));

  runToCompletion(insertName(worker_.get(), "other", ""));  // a table it does not read
  settle(worker_.get());
  EXPECT_EQ(counts.size(), 2u);

  watch.reset();  // stopped: later commits reach nobody
  runToCompletion(insertName(worker_.get(), "t", "b"));
  settle(worker_.get());
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(errors, 0);
}

TEST_F(SqlWorkerTest, AWatchOnAClosedWorkerReportsTheError) {
  worker_->close();
  std::vector<std::int64_t> counts;
  std::exception_ptr error;
  auto watch = worker_->watch(
      TableSet{"t"}, [](Sql& sql) { return countRows(sql); },
      [&counts](const std::int64_t& n) { counts.push_back(n); },
      [&error](std::exception_ptr e) { error = e; });
  settle(worker_.get());
  EXPECT_TRUE(counts.empty());
  ASSERT_TRUE(error);
  EXPECT_THROW(std::rethrow_exception(error), DatabaseClosedError);
}

// A worker over a file of its own with the given idle work; counts the rounds of it that end.
struct IdleWorker {
  explicit IdleWorker(SqlWorker::IdleWork work) {
    const std::string path = dir.filePath("worker.sqlite").toStdString();
    worker =
        std::make_unique<SqlWorker>([path] { return openTestDatabase(path); }, std::move(work));
    QObject::connect(worker.get(), &SqlWorker::idleWorkDone, [this] { ++done; });
  }
  // Processes events until `target` rounds have ended (the harness's deadline of ten seconds).
  void waitForRounds(int target) {
    QDeadlineTimer deadline(10000);
    while (done.load() < target && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    settle(worker.get());
  }
  std::int64_t otherRows() {
    return runToCompletion(worker->run(
        [](Sql& sql) { return sql.selectSingle("SELECT COUNT(*) AS n FROM other").integer("n"); }));
  }

  QTemporaryDir dir;
  std::atomic<int> done{0};
  std::unique_ptr<SqlWorker> worker;
};

TEST(SqlWorker, IdleWorkRunsAStepAtATimeAfterWritesOnlyAndAnnouncesNothing) {
  std::atomic<int> steps{0};
  // Three steps a round, each a write of its own; the third says nothing is left.
  IdleWorker idle([&steps](Sql& sql) {
    sql.transaction([&sql] { sql.execute("INSERT INTO other DEFAULT VALUES"); });
    return ++steps % 3 != 0;
  });
  SqlWorker* worker = idle.worker.get();
  std::vector<TableSet> signals;
  QObject::connect(worker, &SqlWorker::tablesChanged,
                   [&signals](const TableSet& tables) { signals.push_back(tables); });

  runToCompletion(insertName(worker, "t", "a"));
  idle.waitForRounds(1);
  EXPECT_EQ(steps.load(), 3);

  // Reads leave the work at rest; the next write starts one more round, and only one.
  EXPECT_EQ(runToCompletion(countTask(worker)), 1);
  runToCompletion(insertName(worker, "t", "b"));
  idle.waitForRounds(2);
  EXPECT_EQ(steps.load(), 6);
  EXPECT_EQ(idle.done.load(), 2);
  // The steps' own writes are upkeep: only the jobs' commits were announced.
  EXPECT_EQ(signals, (std::vector<TableSet>{{"t"}, {"t"}}));
  EXPECT_EQ(idle.otherRows(), 6);
}

// A run of writes given one after another under a hold (a pull's pages) is not interleaved with
// the idle work: it starts once, after the last of them, when the hold goes.
TEST(SqlWorker, IdleWorkWaitsForTheHoldAndStartsWhenItGoes) {
  std::vector<std::int64_t> seen;  // the rows of t each step found
  IdleWorker idle([&seen](Sql& sql) {
    seen.push_back(countRows(sql));
    return false;
  });
  SqlWorker* worker = idle.worker.get();
  {
    const IdleWorkHold hold = worker->holdIdleWork();
    for (const char* name : {"a", "b", "c"}) runToCompletion(insertName(worker, "t", name));
    EXPECT_EQ(runToCompletion(countTask(worker)), 3);
  }
  idle.waitForRounds(1);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{3}));
  // A hold that goes with nothing written since the last round starts none.
  { const IdleWorkHold hold = worker->holdIdleWork(); }
  runToCompletion(insertName(worker, "t", "d"));
  idle.waitForRounds(2);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ(idle.done.load(), 2);
}

TEST(SqlWorker, AFailingIdleStepEndsTheRoundAndIsTriedAgainAfterTheNextWrite) {
  std::atomic<int> steps{0};
  IdleWorker idle([&steps](Sql& sql) -> bool {
    ++steps;
    sql.transaction([&sql] {
      sql.execute("INSERT INTO other DEFAULT VALUES");
      throw SqlError(0, "disk full");
    });
    return true;
  });
  runToCompletion(insertName(idle.worker.get(), "t", "a"));
  idle.waitForRounds(1);
  runToCompletion(insertName(idle.worker.get(), "t", "b"));
  idle.waitForRounds(2);
  EXPECT_EQ(steps.load(), 2);
  EXPECT_EQ(idle.otherRows(), 0);  // each failed step rolled back
  EXPECT_EQ(runToCompletion(countTask(idle.worker.get())), 2);
}

}  // namespace
