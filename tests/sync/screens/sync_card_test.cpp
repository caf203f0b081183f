// The home page's sync card of a server business in the started application, against the
// loopback sync server: "Sync now" runs one sync, shows a spinner meanwhile and says how it
// ended; a run the server fails says so and leaves the card ready for another press.
#include "dashboard/screens/sync_card.h"
#include "app/screens/app_shell.h"
#include "sync/screens/cloud_business_fixture.h"
#include "ui/forms/show_message.h"

#include <QToolButton>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class SyncCardTest : public CloudBusinessScreenTest {
 protected:
  std::size_t feedReads() const { return sync_.feedRequests().size(); }

  QString snack() {
    SnackBar* bar = currentSnackBar(window_->window());
    return bar != nullptr && bar->isVisible() ? bar->message() : QString();
  }

  // Presses "Sync now" and waits for the run it started to end with `message`.
  void syncNow(const QString& message) {
    if (SnackBar* bar = currentSnackBar(window_->window())) bar->dismiss();
    pump();
    auto* card = findOfType<SyncCard>(window_->window());
    ASSERT_NE(card, nullptr);
    const std::size_t before = feedReads();
    tap("sync.now", card);
    if (card->isBusy()) {  // the loopback server may already have answered within the tap
      EXPECT_TRUE(exists("sync.busy", card));
      EXPECT_FALSE(exists("sync.now", card));
      // A second start while it runs starts nothing (the button is not even there).
      QCoro::Task<void> again = card->sync();
    }
    ASSERT_TRUE(waitUntil([&] { return snack() == message; }, 30s)) << snack().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !card->isBusy(); }));
    EXPECT_TRUE(exists("sync.now", card));
    EXPECT_FALSE(exists("sync.busy", card));
    EXPECT_EQ(feedReads(), before + 1) << "one run for the press";
  }
};

TEST_F(SyncCardTest, SyncNowRunsOnceAndSaysHowItEnded) {
  writeReplica();
  start("Owner", {"business.read"});
  goTo("/dashboard");
  ASSERT_TRUE(waitFor("sync.card"));
  // A server business's header says whether the server is reachable.
  EXPECT_EQ(textOf("shell.connectivity"), "Online");
  settle();
  EXPECT_TRUE(textOf("sync.subtitle").startsWith("Online · "))
      << textOf("sync.subtitle").toStdString();

  syncNow("Synchronized");
  EXPECT_TRUE(textOf("sync.subtitle").contains("Last synchronized"))
      << textOf("sync.subtitle").toStdString();

  // The server answers the next feed with a page it cannot read: the run fails, not the network.
  sync_.failFeed(1, Reply::json(Json{{"changes", "not a list"}, {"lastSequence", 0}}));
  syncNow("Synchronization failed. It will be retried.");

  // And the card is ready again: the next press reaches the server and succeeds.
  syncNow("Synchronized");
}

}  // namespace
}  // namespace quenvar
