/*
 * Checks background jobs and the keyed lock, with coroutines run to their end by runToCompletion.
 * A job must run on another thread, and its value or its exception must come back to the coroutine
 * that awaits it. The lock must queue holders of one key and leave other keys alone, which is read
 * from the order of entries in a shared log.
 */
#include "platform/async.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QThread>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

using namespace quenvar;

namespace {

QCoro::Task<int> addInBackground(int a, int b, QThread** seenThread) {
  int sum = co_await runInBackground([a, b, seenThread] {
    *seenThread = QThread::currentThread();
    return a + b;
  });
  co_return sum;
}

QCoro::Task<void> failInBackground() {
  co_await runInBackground([]() -> void { throw std::runtime_error("job failed"); });
}

TEST(Async, BackgroundJobRunsOffThisThreadAndReturnsItsValue) {
  QThread* seen = nullptr;
  EXPECT_EQ(runToCompletion(addInBackground(2, 3, &seen)), 5);
  EXPECT_NE(seen, QThread::currentThread());
}

TEST(Async, BackgroundJobExceptionReachesTheAwaiter) {
  EXPECT_THROW(runToCompletion(failInBackground()), std::runtime_error);
}

QCoro::Task<void> holdKey(KeyedMutex* mutex, std::string key, std::string name, int waitMs,
                          std::vector<std::string>* log) {
  // guard lives until the coroutine ends, so the ":out" entry is written while the key is still
  // held.
  auto guard = co_await mutex->lock(key);
  log->push_back(name + ":in");
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(waitMs);
  co_await timer;
  log->push_back(name + ":out");
}

QCoro::Task<void> runAll(KeyedMutex* mutex, std::vector<std::string>* log) {
  // Each call starts at once and runs to its first wait, so all three overlap; the awaits below
  // only collect them. b needs just 1 ms itself but must first wait out a's 20.
  auto a = holdKey(mutex, "b1", "a", 20, log);
  auto b = holdKey(mutex, "b1", "b", 1, log);
  auto c = holdKey(mutex, "b2", "c", 1, log);
  co_await a;
  co_await b;
  co_await c;
}

TEST(Async, KeyedMutexSerialisesOneKeyAndLetsOthersThrough) {
  KeyedMutex mutex;
  std::vector<std::string> log;
  runToCompletion(runAll(&mutex, &log));
  // b waits for a on the same key; c, on another key, does not.
  auto pos = [&](const std::string& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
  EXPECT_LT(pos("a:out"), pos("b:in"));
  EXPECT_LT(pos("c:in"), pos("a:out"));
  EXPECT_FALSE(mutex.isLocked("b1"));
  EXPECT_FALSE(mutex.isLocked("b2"));
}

}  // namespace
