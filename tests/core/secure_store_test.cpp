/*
 * Runs PlatformSecureStore against a ChannelRegistry: a read, write or remove becomes a call on
 * the secure-storage channel, and runToCompletion waits for the result or lets its
 * ChannelException through. Where plain storage is enough, an in-memory one answers and exposes
 * its values and a failure switch; where timing or the shape of the answer matters, the test
 * registers a handler of its own. Such a handler may run on another thread, so what it shares with
 * the test is kept under a lock.
 */
#include "core/secure_store.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/async.h"
#include "platform/channels.h"
#include "support/in_memory_secure_storage.h"

using namespace quenvar;
using namespace quenvar::testing;

namespace {

TEST(SecureStore, ReadsWritesReplacesAndDeletesThroughTheChannel) {
  ChannelRegistry channels;
  auto storage = InMemorySecureStorage::install(channels);
  PlatformSecureStore store(channels);

  EXPECT_EQ(runToCompletion(store.read("auth.session")), std::nullopt);
  runToCompletion(store.write("auth.session", R"({"accessToken":"a"})"));
  // An empty text is a stored value of its own: it must read back as "", not as the nullopt of a
  // missing key.
  runToCompletion(store.write("lock.pin", ""));
  EXPECT_EQ(runToCompletion(store.read("auth.session")), R"({"accessToken":"a"})");
  EXPECT_EQ(runToCompletion(store.read("lock.pin")), "");

  runToCompletion(store.write("auth.session", "second"));
  EXPECT_EQ(runToCompletion(store.read("auth.session")), "second");

  runToCompletion(store.remove("auth.session"));
  runToCompletion(store.remove("auth.session"));  // a missing key is no error
  EXPECT_EQ(runToCompletion(store.read("auth.session")), std::nullopt);
  EXPECT_EQ(storage->values, (std::map<std::string, std::string>{{"lock.pin", ""}}));
}

TEST(SecureStore, PlatformFailuresAreRaisedUnchanged) {
  ChannelRegistry channels;
  PlatformSecureStore store(channels);
  try {
    runToCompletion(store.read("auth.session"));
    // Reached when nothing was thrown; without it a read that quietly succeeded would pass the
    // test.
    ADD_FAILURE() << "no failure without a plug-in";
  } catch (const ChannelException& e) {
    EXPECT_EQ(e.code(), "missing_plugin");
  }

  // The store was built before this handler existed and must still reach it, so it may not hold on
  // to the earlier missing_plugin result.
  auto storage = InMemorySecureStorage::install(channels);
  storage->failWith = secure_storage::kUnavailable;
  for (int step = 0; step < 3; ++step) {
    try {
      if (step == 0) runToCompletion(store.read("k"));
      if (step == 1) runToCompletion(store.write("k", "v"));
      if (step == 2) runToCompletion(store.remove("k"));
      ADD_FAILURE() << "step " << step << " did not fail";
    } catch (const ChannelException& e) {
      EXPECT_EQ(e.code(), secure_storage::kUnavailable);
    }
  }
  EXPECT_TRUE(storage->values.empty());
}

TEST(SecureStore, ASlowPlatformCallLeavesTheEventLoopRunning) {
  // A keyring that waits for its password prompt: each call answers only once the calling
  // program's event loop has served a few more ticks of a timer (on the event loop's own thread
  // the call would wait in vain, and gives up after a long while).
  ChannelRegistry channels;
  // Guards ticks, servedMeanwhile, callThreads and calls, which both the handler and the test's
  // thread touch.
  std::mutex mutex;
  std::condition_variable ticked;
  int ticks = 0;
  bool servedMeanwhile = true;
  std::vector<std::thread::id> callThreads;
  std::vector<std::string> calls;
  channels.registerChannel(channels::kSecureStorage,
                           [&](const std::string& method, const nlohmann::ordered_json& args) {
                             std::unique_lock lock(mutex);
                             const int at = ticks;
                             // The wait releases the mutex, so the timer can count meanwhile: a
                             // call that starts at tick 5 goes on at tick 8. False means 20
                             // seconds passed without three ticks.
                             if (!ticked.wait_for(lock, std::chrono::seconds(20),
                                                  [&] { return ticks >= at + 3; })) {
                               servedMeanwhile = false;
                             }
                             callThreads.push_back(std::this_thread::get_id());
                             // Recorded after the wait, so the list shows the order in which calls
                             // finished. A remove arrives under the method name "delete".
                             calls.push_back(method + " " + args["key"].get<std::string>());
                             return nlohmann::ordered_json{{"value", "v"}};
                           });
  PlatformSecureStore store(channels);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    {
      // The lock ends before notify_all, so the woken handler need not wait for this thread to let
      // go of the mutex.
      std::lock_guard lock(mutex);
      ++ticks;
    }
    ticked.notify_all();
  });
  timer.start(10);

  // Given together, the calls still reach the platform one at a time, in order.
  auto writing = store.write("a", "1");
  auto removing = store.remove("b");
  // The call given last is awaited first: its answer can come only after the write and the delete
  // queued before it.
  EXPECT_EQ(runToCompletion(store.read("c")), "v");
  runToCompletion(std::move(writing));
  runToCompletion(std::move(removing));

  std::lock_guard lock(mutex);
  EXPECT_TRUE(servedMeanwhile);
  EXPECT_EQ(calls, (std::vector<std::string>{"write a", "delete b", "read c"}));
  for (const auto& id : callThreads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(SecureStore, UnreadableAnswerOfAPlugInIsAFailure) {
  ChannelRegistry channels;
  channels.registerChannel(channels::kSecureStorage,
                           [](const std::string&, const nlohmann::ordered_json&) {
                             // The answer has the right key but a number in it, which must surface
                             // as kFailed and not as a JSON library exception or a converted "42".
                             return nlohmann::ordered_json{{"value", 42}};
                           });
  PlatformSecureStore store(channels);
  try {
    runToCompletion(store.read("k"));
    ADD_FAILURE() << "a number was taken as a text";
  } catch (const ChannelException& e) {
    EXPECT_EQ(e.code(), secure_storage::kFailed);
  }
}

}  // namespace
