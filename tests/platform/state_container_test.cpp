/*
 * Exercises a container that builds the values of providers on demand, keeps them, and rebuilds
 * what watches them when they change. Definitions hold how a value is made; the state lives in the
 * container, so each test makes its own and works through read, listen, set and invalidate.
 * Asynchronous builds go through scriptedLoad or wait at a Gate directly, so a test decides when,
 * and in which order, each one ends. Build counters and logs are captured by reference, and the
 * expectations on them check how often something ran as well as what it gave. The later tests
 * cover the end of a container: the order of disposal, and coroutines still suspended when it
 * goes.
 */
#include "platform/state_container.h"

#include "platform/async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using namespace std::chrono_literals;

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::state_container_test {

// A hand-driven asynchronous source: builds wait on it until the test lets them go, in any order.
class Gate {
 public:
  // await_ready is false, so each co_await on the gate suspends, and await_suspend appends the
  // handle. The waiting list is therefore in order of arrival, which is what the indexes given to
  // release rely on.
  struct Awaiter {
    Gate* gate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiting_.push_back(handle); }
    void await_resume() const noexcept {}
  };
  Gate() = default;
  // A copy would hold the same handles and resume each of them a second time, which is undefined
  // for a coroutine that has already moved on or ended.
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  // Lets what still waits run on, so that no suspended frame is left behind. Whatever those
  // coroutines touch after the wait must still exist when the gate is destroyed.
  ~Gate() { releaseAll(); }

  Awaiter wait() { return Awaiter{this}; }
  std::size_t waiting() const { return waiting_.size(); }
  // Resumes one waiter, on the caller's stack. Later waiters move down by one: with two waiting,
  // release(1) then release(0) runs the newer before the older. An index out of range throws from
  // at().
  void release(std::size_t index) {
    auto handle = waiting_.at(index);
    // Erased before the resume: the coroutine may wait at this gate again while it runs, and that
    // would change the vector under us.
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
    handle.resume();
  }
  // Oldest first. The size is checked anew each time, so a coroutine that comes back to the gate
  // while being released is let go as well.
  void releaseAll() {
    while (!waiting_.empty()) release(0);
  }

 private:
  std::vector<std::coroutine_handle<>> waiting_;
};

// The outcome of each build in turn: a number, or a failure with a message.
using Outcome = std::variant<int, std::string>;

struct Script {
  // Declared first, so destroyed last: its destructor may resume builds when outcomes and builds
  // are already gone. That works because scriptedLoad keeps its own copy of the outcome and leaves
  // the script alone after the wait.
  Gate gate;
  std::deque<Outcome> outcomes;
  int builds = 0;
};

// Takes its outcome when it starts, then waits at the gate; touches nothing of the script after.
QCoro::Task<int> scriptedLoad(Ref ref, Script* script) {
  (void)ref;
  // Counts builds started, not finished; a build that is superseded at the gate counts too.
  ++script->builds;
  // With no outcome left the build gives 0 instead of failing.
  Outcome outcome = script->outcomes.empty() ? Outcome(0) : script->outcomes.front();
  // Taken before the wait, so outcomes go to builds in the order they start. With {1, 2} the first
  // build holds 1 even when the second is released before it.
  if (!script->outcomes.empty()) script->outcomes.pop_front();
  Gate::Awaiter awaiter = script->gate.wait();
  co_await awaiter;
  if (auto* message = std::get_if<std::string>(&outcome)) throw std::runtime_error(*message);
  co_return std::get<int>(outcome);
}

// Rethrowing is the way to reach the message inside an exception_ptr. The pointer must not be
// null, and an exception not derived from std::exception passes through to the caller.
std::string errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

// ---- rebuilds --------------------------------------------------------------------------------

TEST(StateContainer, AChangeRebuildsTheChainOnceEachAndStopsAtAnEqualValue) {
  std::map<std::string, int> builds;
  StateProvider<int> base{1, "base"};
  Provider<int> doubled{[&](Ref& ref) {
                          ++builds["doubled"];
                          return ref.watch(base) * 2;
                        },
                        "doubled"};
  // The place where a change can stop: going from 1 to 5 moves base but leaves this true, so what
  // depends on it alone has no reason to run.
  Provider<bool> positive{[&](Ref& ref) {
                            ++builds["positive"];
                            return ref.watch(base) > 0;
                          },
                          "positive"};
  // A diamond: both sides come from base; the join must see both new values at once.
  Provider<std::string> joined{[&](Ref& ref) {
                                 ++builds["joined"];
                                 return std::to_string(ref.watch(doubled)) + "/" +
                                        (ref.watch(positive) ? "+" : "-");
                               },
                               "joined"};
  Provider<std::string> tail{[&](Ref& ref) {
                               ++builds["tail"];
                               return "[" + ref.watch(joined) + "]";
                             },
                             "tail"};
  Provider<std::string> signOnly{[&](Ref& ref) {
                                   ++builds["signOnly"];
                                   return ref.watch(positive) ? std::string("plus")
                                                              : std::string("minus");
                                 },
                                 "signOnly"};
  StateContainer container;
  // Reading the end of the chain builds all it needs: 1 gives doubled 2 and positive true, hence
  // "[2/+]".
  EXPECT_EQ(container.read(tail), "[2/+]");
  EXPECT_EQ(container.read(signOnly), "plus");
  // The first builds are done; from here the counts belong to the change alone.
  builds.clear();

  std::vector<std::string> seen;
  // The handle is kept because destroying it ends the listening. No call is made for the present
  // value, so seen starts empty.
  auto subscription =
      container.listen(tail, [&](const std::string& next) { seen.push_back(next); });
  container.read(base.notifier())->set(5);
  EXPECT_EQ(container.read(tail), "[10/+]");
  EXPECT_EQ(seen, std::vector<std::string>{"[10/+]"});  // no intermediate "[10/+]" twice or glitch
  EXPECT_EQ(builds["doubled"], 1);
  EXPECT_EQ(builds["positive"], 1);
  EXPECT_EQ(builds["joined"], 1);
  EXPECT_EQ(builds["tail"], 1);
  // positive stayed true: what watches only it is not rebuilt.
  EXPECT_EQ(builds["signOnly"], 0);

  builds.clear();
  container.read(base.notifier())->set(5);  // the same value: nothing moves
  EXPECT_TRUE(builds.empty());

  // 5 becomes -5: doubled is -10 and positive turns false, so this time signOnly has to follow.
  container.read(base.notifier())->update([](int v) { return -v; });
  EXPECT_EQ(container.read(tail), "[-10/-]");
  EXPECT_EQ(container.read(signOnly), "minus");
  EXPECT_EQ(seen.back(), "[-10/-]");
}

TEST(StateContainer, InvalidateRebuildsTheProviderAndItsWatchersEvenWhenTheValueIsEqual) {
  int sourceBuilds = 0;
  int watcherBuilds = 0;
  Provider<int> source{[&](Ref&) {
    ++sourceBuilds;
    return 7;
  }};
  Provider<int> watcher{[&](Ref& ref) {
    ++watcherBuilds;
    return ref.watch(source) + 1;
  }};
  StateContainer container;
  EXPECT_EQ(container.read(watcher), 8);
  // The counts are checked with no read in between: the rebuild of the source and of its watcher
  // happens within this call. The source gives 7 again, yet the watcher runs too, unlike after a
  // set to an equal value.
  container.invalidate(source);
  EXPECT_EQ(sourceBuilds, 2);
  EXPECT_EQ(watcherBuilds, 2);
  // Invalidating the watcher alone leaves its source alone.
  container.invalidate(watcher);
  EXPECT_EQ(sourceBuilds, 2);
  EXPECT_EQ(watcherBuilds, 3);
}

TEST(StateContainer, AFailedBuildReachesItsWatchersAndTheyRecoverWithIt) {
  StateProvider<int> divisor{0};
  Provider<int> quotient{[&](Ref& ref) {
    int d = ref.watch(divisor);
    if (d == 0) throw std::domain_error("division by zero");
    return 100 / d;
  }};
  Provider<std::string> label{[&](Ref& ref) { return std::to_string(ref.watch(quotient)); }};
  StateContainer container;
  // The exception of quotient comes out of ref.watch inside label and then out of read, with its
  // type kept.
  EXPECT_THROW(container.read(label), std::domain_error);
  std::vector<std::string> heard;
  ListenOptions options;
  options.onError = [&](std::exception_ptr error) {
    heard.push_back("error: " + errorText(error));
  };
  // The listening starts while quotient is in its failed state and has never had a value, which is
  // why the first call reports "none" as the previous one.
  auto subscription = container.listen(
      quotient,
      [&](const std::optional<int>& previous, const int& next) {
        heard.push_back((previous ? std::to_string(*previous) : std::string("none")) + " -> " +
                        std::to_string(next));
      },
      options);
  container.read(divisor.notifier())->set(4);
  EXPECT_EQ(container.read(label), "25");
  container.read(divisor.notifier())->set(0);
  container.read(divisor.notifier())->set(5);
  // 100 / 4 is 25 and 100 / 5 is 20. The failure in between goes to onError and does not count as
  // a value: the next call still has 25 as its previous.
  EXPECT_EQ(heard, (std::vector<std::string>{"none -> 25", "error: division by zero", "25 -> 20"}));
}

TEST(StateContainer, ACycleIsAnErrorNotACrash) {
  // Each builder needs the other provider, so both reach it through a pointer that is read when
  // the build runs, by which time both are set.
  struct Cycle {
    std::unique_ptr<Provider<int>> a;
    std::unique_ptr<Provider<int>> b;
  } cycle;
  cycle.a = std::make_unique<Provider<int>>([&](Ref& ref) { return ref.watch(*cycle.b) + 1; });
  cycle.b = std::make_unique<Provider<int>>([&](Ref& ref) { return ref.watch(*cycle.a) + 1; });
  StateContainer container;
  // a watches b, which watches a while a is still being built. That has to surface as an exception
  // and not as endless recursion.
  EXPECT_THROW(container.read(*cycle.a), std::logic_error);
}

// ---- select ----------------------------------------------------------------------------------

struct Prefs {
  std::string serverUrl;
  std::string language;
  bool operator==(const Prefs&) const = default;
};

class PrefsController : public Notifier<Prefs> {
 public:
  Prefs build() override { return Prefs{"https://a.example", "fa"}; }
  // Edits a copy of the current state and sets the whole, so the field not named here keeps its
  // value.
  void setLanguage(std::string language) {
    Prefs next = state();
    next.language = std::move(language);
    setState(next);
  }
  void setServerUrl(std::string url) {
    Prefs next = state();
    next.serverUrl = std::move(url);
    setState(next);
  }
};

TEST(StateContainer, SelectRebuildsOnlyWhenTheSelectedPartChanges) {
  NotifierProvider<PrefsController> prefs{"prefs"};
  int urlBuilds = 0;
  Provider<std::string> serverUrl{[&](Ref& ref) {
    ++urlBuilds;
    // The selector returns the string by value, so what is compared between two states is the URL
    // and not the whole Prefs.
    return ref.watch(prefs.select([](const Prefs& p) { return p.serverUrl; }));
  }};
  StateContainer container;
  EXPECT_EQ(container.read(serverUrl), "https://a.example");

  int urlEvents = 0;
  int prefsEvents = 0;
  auto onUrl = container.listen(prefs.select([](const Prefs& p) { return p.serverUrl; }),
                                [&](const std::string&) { ++urlEvents; });
  auto onPrefs = container.listen(prefs, [&](const Prefs&) { ++prefsEvents; });

  auto controller = container.read(prefs.notifier());
  controller->setLanguage("en");
  EXPECT_EQ(urlBuilds, 1);
  EXPECT_EQ(urlEvents, 0);
  EXPECT_EQ(prefsEvents, 1);

  controller->setServerUrl("https://b.example");
  EXPECT_EQ(urlBuilds, 2);
  EXPECT_EQ(urlEvents, 1);
  EXPECT_EQ(container.read(serverUrl), "https://b.example");

  // Even an invalidation of the whole settings passes by an unchanged selection.
  container.invalidate(prefs);
  EXPECT_EQ(container.read(prefs).serverUrl, "https://a.example");  // build() again
  // build() puts back a.example where b.example was set, so this first invalidation does change
  // the selection and adds a build and an event. The second goes from a.example to a.example, and
  // both counts stay where they are.
  EXPECT_EQ(urlBuilds, 3);
  container.invalidate(prefs);
  EXPECT_EQ(urlBuilds, 3);
  EXPECT_EQ(urlEvents, 2);
}

// ---- families --------------------------------------------------------------------------------

TEST(StateContainer, FamilyEntriesAreIndependentAndKeptPerKey) {
  std::map<std::string, int> builds;
  StateProvider<int> revision{1};
  ProviderFamily<std::string, std::string> greeting{[&](Ref& ref, const std::string& id) {
                                                      ++builds[id];
                                                      return id + "#" +
                                                             std::to_string(ref.watch(revision));
                                                    },
                                                    "greeting"};
  StateContainer container;
  EXPECT_EQ(container.read(greeting("a")), "a#1");
  EXPECT_EQ(container.read(greeting("b")), "b#1");
  // greeting("a") is called afresh here, yet the entry is found by its key: the count for "a"
  // stays at 1.
  EXPECT_EQ(container.read(greeting("a")), "a#1");
  EXPECT_EQ(builds, (std::map<std::string, int>{{"a", 1}, {"b", 1}}));

  container.invalidate(greeting("a"));
  EXPECT_EQ(builds, (std::map<std::string, int>{{"a", 2}, {"b", 1}}));
  container.invalidate(greeting);  // every entry
  EXPECT_EQ(builds, (std::map<std::string, int>{{"a", 3}, {"b", 2}}));
  // The predicate is given the keys of the entries; "a" does not match and stays at 3.
  container.invalidateWhere(greeting, [](const std::string& key) { return key == "b"; });
  EXPECT_EQ(builds, (std::map<std::string, int>{{"a", 3}, {"b", 3}}));
  // Invalidating an entry never asked for makes nothing.
  container.invalidate(greeting("c"));
  // count() and not operator[], which would itself add "c" to the map.
  EXPECT_EQ(builds.count("c"), 0u);

  // A shared dependency moves every entry, nobody watching or not.
  container.read(revision.notifier())->set(2);
  EXPECT_EQ(builds, (std::map<std::string, int>{{"a", 4}, {"b", 4}}));
  EXPECT_EQ(container.read(greeting("b")), "b#2");
}

// A family key made of two fields. The defaulted <=> also brings ==, and compares businessId
// first, then kind.
struct PartyKey {
  std::string businessId;
  int kind;
  auto operator<=>(const PartyKey&) const = default;
};

TEST(StateContainer, AsyncFamilyEntriesFailAndSucceedOnTheirOwn) {
  FutureProviderFamily<std::string, PartyKey> parties{[](Ref, PartyKey key) {
    // Thrown before there is any task to await. It must still end up in the entry's AsyncValue,
    // not escape from read.
    if (key.businessId.empty()) throw std::invalid_argument("no business");
    return detail::readyTask<std::string>(key.businessId + ":" + std::to_string(key.kind));
  }};
  StateContainer container;
  auto good = container.read(parties(PartyKey{"b1", 2}));
  auto bad = container.read(parties(PartyKey{"", 1}));
  // readyTask has its result from the start, so the first read already shows a value, with no turn
  // of the event loop.
  ASSERT_TRUE(good.hasValue());
  EXPECT_EQ(*good.value(), "b1:2");
  EXPECT_TRUE(bad.hasError());
  EXPECT_FALSE(bad.hasValue());
  EXPECT_EQ(errorText(bad.error()), "no business");
}

// ---- asynchronous values ---------------------------------------------------------------------

TEST(StateContainer, AsyncValueKeepsThePreviousValueWhileReloadingAndAfterAFailure) {
  Script script;
  script.outcomes = {1, std::string("offline"), 3};
  FutureProvider<int> numbers{[&script](Ref ref) { return scriptedLoad(ref, &script); }};
  // A watcher that uses the value it had before while the source reloads or failed.
  Provider<std::string> shown{[&](Ref& ref) {
    auto value = ref.watch(numbers);
    return value.hasValue() ? std::to_string(*value.value()) : std::string("-");
  }};
  StateContainer container;

  auto first = container.read(numbers);
  EXPECT_TRUE(first.isLoading());
  EXPECT_FALSE(first.hasValue());
  EXPECT_FALSE(first.isRefreshing());
  EXPECT_EQ(container.read(shown), "-");

  // The build ends inside this call, so the next read sees its result without running the event
  // loop.
  script.gate.releaseAll();
  auto loaded = container.read(numbers);
  EXPECT_FALSE(loaded.isLoading());
  EXPECT_EQ(loaded.requireValue(), 1);
  EXPECT_EQ(container.read(shown), "1");

  container.invalidate(numbers);
  auto reloading = container.read(numbers);
  EXPECT_TRUE(reloading.isLoading());
  // Loading and refreshing differ in whether there is an earlier value to show: the very first
  // load was loading but not refreshing.
  EXPECT_TRUE(reloading.isRefreshing());
  EXPECT_EQ(*reloading.value(), 1);
  EXPECT_EQ(container.read(shown), "1");

  script.gate.releaseAll();
  auto failed = container.read(numbers);
  EXPECT_FALSE(failed.isLoading());
  EXPECT_TRUE(failed.hasError());
  EXPECT_EQ(errorText(failed.error()), "offline");
  // The error is set beside the value from the last success and does not replace it, so code that
  // looks at the value alone would miss the failure.
  ASSERT_TRUE(failed.hasValue());
  EXPECT_EQ(*failed.value(), 1);
  EXPECT_EQ(container.read(shown), "1");

  container.invalidate(numbers);
  auto retrying = container.read(numbers);
  // During a retry all three hold at once: loading, the error of the last attempt and the value
  // from before it. Checks on an AsyncValue must not treat them as exclusive.
  EXPECT_TRUE(retrying.isLoading());
  EXPECT_TRUE(retrying.hasError());
  EXPECT_EQ(*retrying.value(), 1);
  script.gate.releaseAll();
  auto recovered = container.read(numbers);
  EXPECT_FALSE(recovered.hasError());
  EXPECT_EQ(recovered.requireValue(), 3);
  EXPECT_EQ(container.read(shown), "3");
}

TEST(StateContainer, AFailedProviderIsNotRetriedUntilInvalidated) {
  Script script;
  // The 42 waits behind the failure: a retry nobody asked for would take it early and show up in
  // the build count.
  script.outcomes = {std::string("server down"), 42};
  FutureProvider<int> data{[&script](Ref ref) { return scriptedLoad(ref, &script); }};
  int watcherBuilds = 0;
  StateProvider<int> unrelated{0};
  Provider<bool> watcher{[&](Ref& ref) {
    ++watcherBuilds;
    // The value is not used; the watch makes the dependency that lets the test rebuild this
    // provider for a reason other than data.
    ref.watch(unrelated);
    return ref.watch(data).hasError();
  }};
  StateContainer container;
  container.read(watcher);
  script.gate.releaseAll();
  EXPECT_TRUE(container.read(watcher));

  // What the event loop had to run has run, it is read and its watcher is rebuilt for other
  // reasons: no new attempt.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  container.read(data);
  container.read(unrelated.notifier())->set(1);
  // One build for the first read, one when the failure arrived and one for unrelated. None of them
  // may start data again.
  EXPECT_GE(watcherBuilds, 3);
  EXPECT_EQ(script.builds, 1);
  EXPECT_EQ(script.gate.waiting(), 0u);
  EXPECT_TRUE(container.read(data).hasError());

  container.invalidate(data);
  // Invalidation starts the new attempt at once, before anybody reads.
  EXPECT_EQ(script.builds, 2);
  script.gate.releaseAll();
  EXPECT_EQ(container.read(data).requireValue(), 42);
  EXPECT_FALSE(container.read(watcher));
}

TEST(StateContainer, AnOlderComputationThatEndsLaterIsDiscarded) {
  Script script;
  script.outcomes = {1, 2};
  FutureProvider<int> data{[&script](Ref ref) { return scriptedLoad(ref, &script); }};
  StateContainer container;
  container.read(data);
  container.invalidate(data);  // the first build still waits
  // An assertion that stops the test, since the releases below need two waiters: index 0 is the
  // build that holds 1, index 1 the one that holds 2.
  ASSERT_EQ(script.gate.waiting(), 2u);

  script.gate.release(1);  // the newer one ends first
  EXPECT_EQ(container.read(data).requireValue(), 2);
  script.gate.release(0);  // then the older one: dropped
  auto state = container.read(data);
  EXPECT_EQ(state.requireValue(), 2);
  EXPECT_FALSE(state.isLoading());
}

// Both parameters are taken by value, so the coroutine frame owns them. The builder that calls
// this returns at the first suspension, and its own arguments may be gone when the wait ends.
QCoro::Task<int> plusOne(Ref ref, FutureProvider<int> source) {
  QCoro::Task<int> pending = ref.watch(source.future());
  int value = co_await pending;
  co_return value + 1;
}

TEST(StateContainer, AWatcherCanAwaitTheResultOfAnAsyncProvider) {
  Script script;
  script.outcomes = {10, 20};
  FutureProvider<int> source{[&script](Ref ref) { return scriptedLoad(ref, &script); }};
  // Captures a copy of source. The invalidation below goes through the original and still restarts
  // this provider, so a copy stands for the same definition.
  FutureProvider<int> next{[source](Ref ref) { return plusOne(std::move(ref), source); }};
  StateContainer container;
  EXPECT_TRUE(container.read(next).isLoading());
  script.gate.releaseAll();
  // The awaiting build is resumed from the event loop, so releasing the gate is not enough;
  // runToCompletion waits until 10 + 1 has arrived.
  EXPECT_EQ(runToCompletion(container.read(next.future())), 11);

  // A new computation of the source starts a new one of its watcher.
  container.invalidate(source);
  EXPECT_TRUE(container.read(next).isLoading());
  EXPECT_EQ(*container.read(next).value(), 11);
  script.gate.releaseAll();
  EXPECT_EQ(runToCompletion(container.read(next.future())), 21);
}

// ---- streams ---------------------------------------------------------------------------------

TEST(StateContainer, AStreamPushesValuesAndARebuildSilencesTheOldSource) {
  // Keeps the sink of each build, so the test can speak as the old source and as the new one:
  // index 0 belongs to the first build, index 1 to the rebuild.
  std::vector<StreamSink<bool>> sinks;
  int closed = 0;
  StreamProvider<bool> online{[&](Ref& ref, StreamSink<bool> sink) {
    sinks.push_back(sink);
    // Belongs to this build and not to the provider as a whole: the invalidation below runs it
    // once.
    ref.onDispose([&] { ++closed; });
  }};
  StateContainer container;
  std::vector<bool> events;
  auto subscription = container.listen(online, [&](const AsyncValue<bool>& value) {
    // Reloads and errors reach the listener as well. They may carry an older value, which would
    // otherwise be recorded a second time.
    if (!value.isLoading() && !value.hasError()) events.push_back(*value.value());
  });
  EXPECT_TRUE(container.read(online).isLoading());
  sinks.at(0).add(true);
  sinks.at(0).add(false);
  EXPECT_EQ(events, (std::vector<bool>{true, false}));
  EXPECT_FALSE(container.read(online).isLoading());

  container.invalidate(online);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(sinks.at(0).active());
  sinks.at(0).add(true);  // the old subscription speaks no more
  auto state = container.read(online);
  EXPECT_TRUE(state.isLoading());
  // The new source has said nothing yet; false is the last value of the old one.
  EXPECT_EQ(*state.value(), false);
  sinks.at(1).addError(std::make_exception_ptr(std::runtime_error("no adapter")));
  state = container.read(online);
  EXPECT_TRUE(state.hasError());
  EXPECT_EQ(*state.value(), false);
  sinks.at(1).add(true);
  EXPECT_FALSE(container.read(online).hasError());
  // Had the true sent through the old sink got in, there would be four entries.
  EXPECT_EQ(events, (std::vector<bool>{true, false, true}));
}

// ---- notifiers -------------------------------------------------------------------------------

struct Session {
  std::string user;
  bool operator==(const Session&) const = default;
};

class SessionController : public AsyncNotifier<Session> {
 public:
  explicit SessionController(Script* script) : script_(script) {}
  QCoro::Task<Session> build() override { return restore(ref(), script_); }
  // Sign-in replaces whatever the restore would have given.
  void signIn(std::string user) { setState(AsyncValue<Session>::data(Session{std::move(user)})); }

 private:
  // Static, and given all it needs by value: nothing after the wait goes through the controller,
  // so this coroutine does not depend on it staying alive.
  static QCoro::Task<Session> restore(Ref ref, Script* script) {
    QCoro::Task<int> load = scriptedLoad(ref, script);
    int value = co_await load;
    co_return Session{"restored-" + std::to_string(value)};
  }
  Script* script_;
};

TEST(StateContainer, AnAsyncNotifierSetsItsStateAndSupersedesAPendingBuild) {
  Script script;
  script.outcomes = {1};
  AsyncNotifierProvider<SessionController> session{
      [&script] { return std::make_shared<SessionController>(&script); }, "session"};
  int redirects = 0;
  StateContainer container;
  // The loading state that the session starts in is not reported, so the sign-in is the first call
  // counted.
  auto refresh = container.listen(session, [&](const AsyncValue<Session>&) { ++redirects; });
  EXPECT_TRUE(container.read(session).isLoading());

  container.read(session.notifier())->signIn("nadia");
  EXPECT_EQ(container.read(session).requireValue().user, "nadia");
  EXPECT_EQ(redirects, 1);
  script.gate.releaseAll();  // the restore ends after the sign-in: dropped
  EXPECT_EQ(container.read(session).requireValue().user, "nadia");
  EXPECT_EQ(redirects, 1);

  // The controller is kept across rebuilds.
  auto before = container.read(session.notifier());
  // The first build has already taken the only outcome, so the script needs another before the
  // rebuild.
  script.outcomes = {5};
  container.invalidate(session);
  // The same object, not an equal one: invalidation calls build() again on the controller that
  // exists. The sign-in made on it gives way to the new restore.
  EXPECT_EQ(container.read(session.notifier()), before);
  script.gate.releaseAll();
  EXPECT_EQ(runToCompletion(container.read(session.future())).user, "restored-5");
}

// ---- overrides -------------------------------------------------------------------------------

TEST(StateContainer, OverridesReplaceDefinitionsInOneContainerOnly) {
  int defaultBuilds = 0;
  Provider<std::string> version{[&](Ref&) {
    ++defaultBuilds;
    return std::string("1.0.0");
  }};
  Provider<std::string> label{[&](Ref& ref) { return "v" + ref.watch(version); }};
  FutureProvider<int> count{[](Ref) { return detail::readyTask<int>(1); }};
  ProviderFamily<int, std::string> lengths{
      [](Ref&, const std::string& key) { return static_cast<int>(key.size()); }};
  StateProvider<int> revision{0};

  // The overrides are handed over when the container is made, before anything is built in it.
  StateContainer overridden({version.overrideWithValue("1.0.1"), count.overrideWithValue(9),
                             lengths.overrideWith([](Ref&, const std::string&) { return -1; }),
                             revision.overrideWithValue(40)});
  // label is not overridden itself; it gets the replacement through its watch of version, whose
  // own builder never runs here.
  EXPECT_EQ(overridden.read(label), "v1.0.1");
  EXPECT_EQ(overridden.read(count).requireValue(), 9);
  EXPECT_EQ(overridden.read(lengths("abc")), -1);
  EXPECT_EQ(overridden.read(revision), 40);
  EXPECT_EQ(defaultBuilds, 0);

  // The same provider objects in a second container: the overrides left no trace in the
  // definitions.
  StateContainer plain;
  EXPECT_EQ(plain.read(label), "v1.0.0");
  EXPECT_EQ(plain.read(lengths("abc")), 3);
  EXPECT_EQ(defaultBuilds, 1);

  // Two overrides of one provider are refused, so there is no question of which would win.
  EXPECT_THROW(StateContainer({version.overrideWithValue("a"), version.overrideWithValue("b")}),
               std::invalid_argument);
}

// ---- listen ----------------------------------------------------------------------------------

TEST(StateContainer, ListenersGetPreviousAndNextUntilTheyUnsubscribe) {
  StateProvider<int> counter{0};
  StateContainer container;
  std::vector<std::pair<std::optional<int>, int>> calls;
  ListenOptions immediately;
  // Makes listen call once for the value already there. Nothing came before it, hence the
  // {nullopt, 0} that opens the list below.
  immediately.fireImmediately = true;
  auto subscription = container.listen(
      counter,
      [&](const std::optional<int>& previous, const int& next) {
        calls.emplace_back(previous, next);
      },
      immediately);
  auto controller = container.read(counter.notifier());
  controller->set(1);
  // Equal to the current value, so no call: the list goes from {0, 1} straight to {1, 2}.
  controller->set(1);
  controller->set(2);
  EXPECT_TRUE(subscription.active());
  subscription.close();
  EXPECT_FALSE(subscription.active());
  controller->set(3);
  using Call = std::pair<std::optional<int>, int>;
  EXPECT_EQ(calls, (std::vector<Call>{{std::nullopt, 0}, {0, 1}, {1, 2}}));

  // Destroying the handle unsubscribes too, and a listener may close itself while called.
  int scoped = 0;
  {
    auto temporary = container.listen(counter, [&](const int&) { ++scoped; });
    controller->set(4);
  }
  controller->set(5);
  EXPECT_EQ(scoped, 1);
  // Declared before the listen so that the callback can refer to it. The callback first runs at
  // the set below, when the handle has been assigned.
  Subscription selfClosing;
  int once = 0;
  selfClosing = container.listen(counter, [&](const int&) {
    ++once;
    selfClosing.close();
  });
  controller->set(6);
  controller->set(7);
  EXPECT_EQ(once, 1);
}

TEST(StateContainer, AListenMadeInABuildEndsWithThatBuild) {
  StateProvider<int> source{0};
  StateProvider<int> trigger{0};
  std::vector<int> heard;
  Provider<int> listener{[&](Ref& ref) {
    int round = ref.watch(trigger);
    // round is captured by value because the callback outlives the build's locals. It marks which
    // build's listen was heard: 0 * 100 + 1 is 1, and 1 * 100 + 2 is 102. A first listen still
    // alive would have added a plain 2.
    ref.listen(source, [&heard, round](const int& v) { heard.push_back(round * 100 + v); });
    return round;
  }};
  StateContainer container;
  container.read(listener);
  container.read(source.notifier())->set(1);
  container.read(trigger.notifier())->set(1);  // rebuilt: the first listen ends
  container.read(source.notifier())->set(2);
  EXPECT_EQ(heard, (std::vector<int>{1, 102}));
}

// ---- disposal --------------------------------------------------------------------------------

struct Tracked {
  Tracked(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
  // Writes to the log on destruction, so the log must outlive the container that holds the value.
  ~Tracked() { log->push_back("free " + name); }
  std::string name;
  std::vector<std::string>* log;
};

TEST(StateContainer, DisposalRunsInReverseOrderOfCreationAndOnRebuild) {
  std::vector<std::string> log;
  StateProvider<int> round{0};
  Provider<std::shared_ptr<Tracked>> database{[&](Ref& ref) {
    ref.onDispose([&] { log.push_back("close database"); });
    return std::make_shared<Tracked>("database", &log);
  }};
  Provider<std::shared_ptr<Tracked>> repository{[&](Ref& ref) {
    // Makes the dependency only: the local ends with the build and the repository does not hold
    // the database. The order checked at the end is thus the container's doing, not that of shared
    // ownership.
    auto db = ref.watch(database);
    int r = ref.watch(round);
    ref.onDispose([&log, r] { log.push_back("end repository " + std::to_string(r)); });
    return std::make_shared<Tracked>("repository " + std::to_string(r), &log);
  }};
  {
    StateContainer container;
    container.read(repository);
    // The database does not watch round, so it is neither ended nor freed by this rebuild.
    container.read(round.notifier())->set(1);
    // The rebuild ends the old build first, and frees the old value once it is replaced.
    EXPECT_EQ(log, (std::vector<std::string>{"end repository 0", "free repository 0"}));
    log.clear();
  }
  // repository was created after database (and round): it goes first.
  EXPECT_EQ(log, (std::vector<std::string>{"end repository 1", "free repository 1",
                                           "close database", "free database"}));
}

QCoro::Task<int> slowBuild(Ref ref, StateProvider<int> other, Gate* gate, int* outcome) {
  Gate::Awaiter awaiter = gate->wait();
  co_await awaiter;
  try {
    // The first use of ref comes after the wait, when the container is gone. Were the watch to
    // succeed, outcome would stay 0.
    co_return ref.watch(other);
  } catch (const ProviderDisposedException&) {
    *outcome = -1;
    // Passed on so that the task ends as failed; the catch is there just to leave a mark for the
    // test.
    throw;
  }
}

// Unlike SessionController, its build() is itself the coroutine and reads members after the wait,
// so it needs the controller to outlive the container.
class SlowController : public AsyncNotifier<int> {
 public:
  SlowController(Gate* gate, int* seen) : gate_(gate), seen_(seen) {}
  QCoro::Task<int> build() override {
    Gate::Awaiter awaiter = gate_->wait();
    co_await awaiter;
    // Runs after the container ended: the running build keeps this object alive.
    *seen_ = marker_;
    co_return marker_;
  }

 private:
  Gate* gate_;
  int* seen_;
  int marker_ = 77;
};

TEST(StateContainer, ContainerDestroyedWhileAsyncWorkIsPendingDropsItSafely) {
  int outcome = 0;
  int seen = 0;
  StateProvider<int> other{5};
  // Also declared after outcome and seen, so that if the test stops early the gate's destructor
  // resumes the builds while both can still be written.
  Gate gate;  // both builds wait here until the container has ended
  FutureProvider<int> slow{
      [&outcome, &gate, other](Ref ref) { return slowBuild(ref, other, &gate, &outcome); }};
  AsyncNotifierProvider<SlowController> controller{
      [&seen, &gate] { return std::make_shared<SlowController>(&gate, &seen); }};
  // Outside the scope of the container, to be awaited after its end; optional because the task can
  // be had only inside.
  std::optional<QCoro::Task<int>> awaiting;
  {
    StateContainer container;
    EXPECT_TRUE(container.read(slow).isLoading());
    EXPECT_TRUE(container.read(controller).isLoading());
    awaiting.emplace(container.read(slow.future()));
  }
  // Ending the container neither resumed the builds nor destroyed their frames: both still wait at
  // the gate.
  ASSERT_EQ(gate.waiting(), 2u);
  gate.releaseAll();
  EXPECT_EQ(outcome, -1);  // its Ref refused to watch after the end
  EXPECT_EQ(seen, 77);
  // Whoever awaits a result that can no longer come gets an exception instead of waiting for good.
  EXPECT_THROW(runToCompletion(std::move(*awaiting)), ProviderDisposedException);
}

// Counts, in its destructor, the coroutine frames that ended.
struct FrameEnd {
  int* ended;
  ~FrameEnd() { ++*ended; }
};

QCoro::Task<int> plusOneCountingItsEnd(Ref ref, FutureProvider<int> source, int* ended) {
  // Made before the wait, so it lives in the frame across the suspension and counts whether the
  // coroutine returns, throws or is destroyed.
  FrameEnd end{ended};
  QCoro::Task<int> pending = ref.watch(source.future());
  int value = co_await pending;
  co_return value + 1;
}

TEST(StateContainer, AWatcherWokenJustBeforeTheContainerEndsFinishesWithoutTheEventLoop) {
  // Once woken, a waiter is resumed from the event loop; when the container ends first (the
  // application closing), the loop may never turn again, and the waiter's frames would be lost.
  for (const bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "its source settled" : "its source still loading");
    Script script;
    script.outcomes = {10};
    int ended = 0;
    FutureProvider<int> source{[&script](Ref ref) { return scriptedLoad(ref, &script); }};
    FutureProvider<int> next{[source, &ended](Ref ref) {
      return plusOneCountingItsEnd(std::move(ref), source, &ended);
    }};
    {
      StateContainer container;
      EXPECT_TRUE(container.read(next).isLoading());
      // Settles the source and wakes the waiter, but nothing here turns the event loop, so the
      // waiter is still suspended when the container ends.
      if (settled) script.gate.releaseAll();
    }
    // Checked before the gate is touched again: with the source still loading, it is the end of
    // the container that has to finish the waiter.
    EXPECT_EQ(ended, 1);
    // In the case not settled, the source's own build still waits and ends here, after its
    // container. In the other there is nothing left to release.
    script.gate.releaseAll();
  }
}

TEST(StateContainerDeathTest, UseFromAnotherThreadIsFatal) {
  // This style runs the test binary anew for the child process instead of carrying on from a plain
  // fork, which is unreliable once threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Provider<int> one{[](Ref&) { return 1; }};
  // The container is made inside the statement, so it belongs to the main thread of the child
  // process, and the read from the second thread is the one that must end it. Either of the two
  // messages is accepted.
  EXPECT_DEATH(
      {
        StateContainer container;
        std::thread other([&] { container.read(one); });
        other.join();
      },
      "another thread|other than the one");
}

}  // namespace quenvar::state_container_test
