// runSync and SyncScheduler over a real database file and the loopback sync server, inside a
// state container whose selected business and connectivity the test sets. The scheduler's period
// is driven by hand through a ticker; nothing waits for real time.
#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/sync_providers.h"
#include "services/shared_providers.h"
#include "support/fake_sync_server.h"
#include "sync/sync_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

namespace quenvar::testing {
namespace {

// The containers' selected business and connectivity follow these two providers, so a test changes
// the application's state by setting them.
inline const StateProvider<std::optional<BusinessSummary>> testSelected{std::nullopt,
                                                                        "testSelected"};
// none: connectivity has no value yet.
inline const StateProvider<std::optional<bool>> testOnline{true, "testOnline"};

BusinessSummary business(const std::string& id) {
  BusinessSummary b;
  b.id = id;
  b.name = "Shop " + id;
  return b;
}

// Stands in for the timer: it records the period and the callback, and time passes only when a
// test calls tick.
class ManualTicker final : public SyncTicker {
 public:
  // Shared with the test, because the ticker itself is moved into the scheduler and can no longer
  // be reached.
  struct Seen {
    std::optional<std::chrono::milliseconds> period;
    std::function<void()> tick;
  };
  explicit ManualTicker(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
  void start(std::chrono::milliseconds period, std::function<void()> onTick) override {
    seen_->period = period;
    seen_->tick = std::move(onTick);
  }

 private:
  std::shared_ptr<Seen> seen_;
};

class SyncSchedulerTest : public SyncFixture {
 protected:
  SyncSchedulerTest() {
    addBusiness("b1");
    addBusiness("b2");
    // The deleter does nothing: db_ is a member of the fixture, and the providers' handle must not
    // destroy it.
    dbHandle_ = std::shared_ptr<AppDatabase>(&db_, [](AppDatabase*) {});
  }

  // Puts the fixture's database, client and clock behind the application's providers. With
  // withInterval false the interval is overridden with no value, which turns the scheduler off.
  std::unique_ptr<StateContainer> makeContainer(bool withInterval = true) {
    std::vector<Override> overrides{
        databaseProvider.overrideWithValue(dbHandle_),
        apiClientProvider.overrideWithValue(client_),
        clockProvider.overrideWithValue(std::shared_ptr<const Clock>(&clock_, [](const Clock*) {})),
        selectedBusinessProvider.overrideWith([](Ref& ref) { return ref.watch(testSelected); }),
        connectivityProvider.overrideWith([](Ref& ref, StreamSink<bool> sink) {
          // The condition tests whether there is a value, not the value: false is passed on as
          // offline, while nullopt adds nothing and leaves connectivity unknown.
          if (std::optional<bool> online = ref.watch(testOnline)) sink.add(*online);
        }),
    };
    if (!withInterval) {
      overrides.push_back(syncIntervalProvider.overrideWithValue(std::nullopt));
    }
    return std::make_unique<StateContainer>(std::move(overrides));
  }

  void select(StateContainer& c, std::optional<std::string> id) {
    c.read(testSelected.notifier())->set(id ? std::optional(business(*id)) : std::nullopt);
  }
  void setOnline(StateContainer& c, std::optional<bool> online) {
    c.read(testOnline.notifier())->set(online);
  }
  // Lets queued triggers start and every started run end.
  void settle(StateContainer& c) {
    // Triggers are queued on the event loop. Without this pass the set of running syncs could be
    // empty simply because the run had not started yet.
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.read(syncRunningProvider).empty(); }, 60000));
    // Delivers what the finished run itself posted before the test looks at the results.
    QCoreApplication::processEvents();
  }
  // Runs so far per business: every run reads the change feed once at least (empty feeds: once).
  std::size_t runs() const { return fake_.feedRequests().size(); }

  std::shared_ptr<AppDatabase> dbHandle_;
};

// The steps share one scheduler, and each begins in the state the step before left, so their order
// is part of the test.
TEST_F(SyncSchedulerTest, TriggersStartRunsOnlyWhileOnlineAndOnlyOnRealChanges) {
  auto container = makeContainer();
  StateContainer& c = *container;
  // Selected before the scheduler exists, so that the first-frame run has a business to sync.
  select(c, "b1");
  auto seen = std::make_shared<ManualTicker::Seen>();
  SyncScheduler scheduler(c, nullptr, std::make_unique<ManualTicker>(seen));
  ASSERT_EQ(seen->period, std::chrono::milliseconds(120000));
  EXPECT_EQ(runs(), 0u) << "the first run waits for the first frame";

  struct Step {
    const char* what;
    std::function<void()> act;
    // The growth in feed reads during this step, not a running total.
    std::size_t newRuns;
  };
  // The selection stays empty until the offline step picks "b1", which starts nothing. Going
  // online then makes up for it with one run. In the last step the tick accounts for the single
  // run; losing the connectivity value adds none.
  const std::vector<Step> steps{
      {"first frame", [] {}, 1},
      {"a tick of the period", [&] { seen->tick(); }, 1},
      {"another business selected", [&] { select(c, "b2"); }, 1},
      {"the same business selected again", [&] { select(c, "b2"); }, 0},
      {"no business selected", [&] { select(c, std::nullopt); }, 0},
      {"a tick with no business", [&] { seen->tick(); }, 0},
      {"a business selected while offline", [&] { setOnline(c, false); select(c, "b1"); }, 0},
      {"a tick while offline", [&] { seen->tick(); }, 0},
      {"online again", [&] { setOnline(c, true); }, 1},
      {"online to online", [&] { setOnline(c, true); }, 0},
      {"connectivity unknown counts as online", [&] { setOnline(c, std::nullopt); seen->tick(); },
       1},
  };
  for (const Step& step : steps) {
    const std::size_t before = runs();
    step.act();
    settle(c);
    EXPECT_EQ(runs() - before, step.newRuns) << step.what;
  }
  // Reports are kept per business, so the later runs for "b1" did not replace the one for "b2".
  EXPECT_EQ(c.read(lastSyncReportProvider).count("b1"), 1u);
  EXPECT_EQ(c.read(lastSyncReportProvider).count("b2"), 1u);
}

// Goes through the triggers that start runs in the test above, a new selection and a return to
// online, and expects none here.
TEST_F(SyncSchedulerTest, WithoutAnIntervalNothingEverRuns) {
  auto container = makeContainer(false);
  select(*container, "b1");
  auto seen = std::make_shared<ManualTicker::Seen>();
  {
    // The block ends the scheduler before the final checks, so its destruction is covered as well.
    SyncScheduler scheduler(*container, nullptr, std::make_unique<ManualTicker>(seen));
    EXPECT_FALSE(scheduler.active());
    settle(*container);
    select(*container, "b2");
    setOnline(*container, false);
    setOnline(*container, true);
    settle(*container);
  }
  // The ticker was never started, so there is no callback that could fire later.
  EXPECT_FALSE(seen->period.has_value());
  EXPECT_EQ(runs(), 0u);
}

// Three runs in a row: an empty feed, a feed with one customer, and a feed whose answer is lost.
TEST_F(SyncSchedulerTest, RunSyncRecordsTheReportAndRefreshesTheLedgerOnlyWhenSomethingMoved) {
  auto container = makeContainer();
  StateContainer& c = *container;
  const auto revision = [&] { return c.read(transactionsRevisionProvider); };

  const int start = revision();
  const SyncReport quiet = run(runSync(c, "b1"));
  EXPECT_EQ(quiet.pulled, 0);
  // Raising the revision makes the ledger views load again, which would be wasted work on a quiet
  // run every two minutes.
  EXPECT_EQ(revision(), start) << "a run that moved nothing leaves the ledger views alone";
  EXPECT_EQ(c.read(lastSyncReportProvider).at("b1"), quiet);

  fake_.addChange("b1", "Customer", "c1",
                  Json{{"id", "c1"}, {"kind", "Customer"}, {"code", "C-1"}, {"name", "Ali"},
                       {"currencyCode", "AFN"}, {"isArchived", false}});
  const SyncReport moved = run(runSync(c, "b1"));
  EXPECT_EQ(moved.pulled, 1);
  // Only growth is required; how many steps the revision takes is left open.
  EXPECT_GT(revision(), start);
  EXPECT_EQ(c.read(lastSyncReportProvider).at("b1").pulled, 1);
  EXPECT_TRUE(c.read(syncRunningProvider).empty());

  fake_.dropFeedAnswers(1);
  const SyncReport offline = run(runSync(c, "b1"));
  // A lost answer comes back as a normal report with offline set, not as an exception.
  EXPECT_TRUE(offline.offline);
  EXPECT_TRUE(c.read(lastSyncReportProvider).at("b1").offline);
}

// A run called directly passes the error to its caller, while the scheduler has to swallow it;
// both leave the failure in the last report.
TEST_F(SyncSchedulerTest, ARunThatFailsOnThisDeviceIsRecordedAndNeverReachesTheScheduler) {
  auto container = makeContainer();
  StateContainer& c = *container;
  // Gives the run something to push, so that it meets the malformed answer prepared below. That
  // answer is used twice: by the direct run and by the first-frame run. The tick's run is the
  // third and gets a sound one.
  enqueue("b1", "t9", "transaction.sale", "FinancialTransaction");
  // An answer of the wrong shape is no server error the run can report: the engine raises it.
  fake_.failPushes(2, Reply::json(Json{{"results", "not a list"}}));

  EXPECT_ANY_THROW(run(runSync(c, "b1")));
  EXPECT_EQ(c.read(lastSyncReportProvider).at("b1").errorCode, std::string(kSyncFailedCode));
  // The business leaves the running set even when the run throws; otherwise settle would wait for
  // it until its time limit.
  EXPECT_TRUE(c.read(syncRunningProvider).empty());

  select(c, "b1");
  auto seen = std::make_shared<ManualTicker::Seen>();
  SyncScheduler scheduler(c, nullptr, std::make_unique<ManualTicker>(seen));
  settle(c);  // the first-frame run fails the same way; the process and the scheduler go on
  EXPECT_EQ(c.read(lastSyncReportProvider).at("b1").errorCode, std::string(kSyncFailedCode));
  // The scheduler still reacts to its ticker after a failed run.
  seen->tick();
  settle(c);
  EXPECT_EQ(c.read(lastSyncReportProvider).at("b1").errorCode, std::nullopt)
      << "the next run, with a sound answer, replaces the failure";
}

}  // namespace
}  // namespace quenvar::testing
