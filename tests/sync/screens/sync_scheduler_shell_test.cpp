// The sync scheduler as the started application runs it: the tab shell's own scheduler and its
// two-minute timer, for a signed-in user on the server business "b-1", against the loopback
// sync server. The timer is moved on the harness's virtual clock (advanceTimers), so nothing
// waits two minutes; what a run did is read on the sync issues screen's last-run line.
#include "localization/app_localizations.h"
#include "sync/screens/cloud_business_fixture.h"
#include "sync/sync_engine.h"
#include "sync/sync_error_text.h"

#include <QLabel>
#include <QTimer>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class SchedulerInTheShellTest : public CloudBusinessScreenTest {
 protected:
  std::size_t feedReads() const { return sync_.feedRequests().size(); }

  QString lastRunLine() {
    const QList<QWidget*> shown = findAllByKey("sync.issues.lastError");
    return shown.isEmpty() ? QString() : textOf(shown.front());
  }
};

TEST_F(SchedulerInTheShellTest, EveryTwoMinutesARunReachesTheServerAndItsReportIsShown) {
  writeReplica();
  start("Owner", {"business.read"});
  goTo("/settings/sync-issues");
  ASSERT_TRUE(waitUntil([&] { return feedReads() >= 1; })) << "a run after the first frame";
  settle();
  EXPECT_EQ(lastRunLine(), QString()) << "the first run went well";

  QObject* scheduler = window_->window()->findChild<QObject*>("sync.scheduler");
  ASSERT_NE(scheduler, nullptr) << "the shell has its scheduler";
  auto* timer = scheduler->findChild<QTimer*>("sync.timer");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 120000);

  // The next run gets a change page it cannot read: a failure of this run, not of the network.
  sync_.failFeed(1, Reply::json(Json{{"changes", "not a list"}, {"lastSequence", 0}}));
  const std::size_t before = feedReads();
  EXPECT_EQ(advanceTimers(119s, scheduler), 0);
  pump();
  EXPECT_EQ(feedReads(), before) << "nothing runs before two minutes have passed";
  EXPECT_EQ(advanceTimers(1s, scheduler), 1);
  ASSERT_TRUE(waitUntil([&] { return !lastRunLine().isEmpty(); }));
  EXPECT_EQ(feedReads(), before + 1) << "the timer's run read the server's feed";
  const std::string failed =
      describeSyncError(lookupAppLocalizations(AppLanguage::english), SyncEngine::kPageFailedCode);
  EXPECT_EQ(lastRunLine().toStdString(), "Last sync: " + failed);
  EXPECT_TRUE(window_->window()->isVisible()) << "the failed run did not end the application";

  // Two minutes later the timer runs again; the server answers well and the line goes.
  EXPECT_EQ(advanceTimers(120s, scheduler), 1);
  ASSERT_TRUE(waitUntil([&] { return feedReads() == before + 2 && lastRunLine().isEmpty(); }))
      << lastRunLine().toStdString();
  settle();
  EXPECT_EQ(feedReads(), before + 2) << "one run per tick";
  EXPECT_TRUE(timer->isActive()) << "a failed run does not stop the timer";
}

}  // namespace
}  // namespace quenvar
