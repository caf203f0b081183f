// The sync issues screen in the started application: a signed-in user on the server business
// "b-1", whose queue on a real database file holds a conflict and refusals; the loopback server
// plays the accounts and the sync endpoints.
#include "core/api_exception.h"
#include "core/describe_error.h"
#include "localization/app_localizations.h"
#include "sync/screens/cloud_business_fixture.h"
#include "sync/sync_queue_repository.h"
#include "ui/lists/card_list.h"

#include <QLabel>
#include <QPushButton>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

class SyncIssuesScreenTest : public CloudBusinessScreenTest {
 protected:
  // Writes the replica of "b-1" and queue rows before the application starts.
  void prepare() {
    writeReplica([](Sql& sql) {
      const auto add = [&](const std::string& id, const std::string& type, const std::string& op,
                           SyncStatus status, std::optional<std::string> error, int minute) {
        const DateTime at = DateTime::utcFromParts(2025, 3, 1, 9, minute);
        SyncQueueCompanion row = SyncQueueCompanion::insert(
            id, kBusinessId, type, id + "-entity", op, "{\"name\":\"x\"}", id + "-key", status,
            at, at);
        row.lastError = std::move(error);
        SyncQueue().insert(sql, row);
      };
      add("q-conflict", "Customer", "customer.update", SyncStatus::conflict,
          "concurrency_conflict: changed elsewhere", 1);
      add("q-closed", "FinancialTransaction", "transaction.income", SyncStatus::rejected,
          "period_closed: The period is closed", 2);
      add("q-item", "Item", "item.update", SyncStatus::rejected, std::string(), 3);
    });
  }
};

TEST_F(SyncIssuesScreenTest, ListsConflictsAndRefusalsWithTheirReasonsAndSettlesThem) {
  prepare();
  start("Owner", {"business.read"});
  goTo("/settings/sync-issues");
  ASSERT_TRUE(waitFor("sync.issue.q-closed"));

  struct Expected {
    const char* row;
    const char* title;
    std::string reason;
    bool sendMine;
  };
  const std::vector<Expected> cards{
      {"q-item", "Transactions · Refused by the server",
       describeError(lookupAppLocalizations(AppLanguage::english), ApiException("unknown")), false},
      {"q-closed", "Transactions · Refused by the server",
       describeError(lookupAppLocalizations(AppLanguage::english), ApiException("period_closed")),
       false},
      {"q-conflict", "Customers · Changed on another device",
       describeError(lookupAppLocalizations(AppLanguage::english),
                     ApiException("concurrency_conflict")),
       true},
  };
  const QList<ListTile*> tiles = findAllOfType<ListTile>(page());
  ASSERT_EQ(tiles.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const Expected& card = cards[static_cast<std::size_t>(i)];
    EXPECT_EQ(tiles[i]->objectName().toStdString(), std::string("sync.issue.") + card.row)
        << "newest first";
    EXPECT_EQ(tiles[i]->title()->text(), QString::fromUtf8(card.title)) << card.row;
    ASSERT_NE(tiles[i]->subtitle(), nullptr);
    EXPECT_EQ(tiles[i]->subtitle()->text().toStdString(), card.reason) << card.row;
    EXPECT_EQ(findAllByKey(QString("sync.mine.") + card.row, page()).size(), card.sendMine ? 1 : 0)
        << card.row;
    EXPECT_EQ(findAllByKey(QString("sync.keep.") + card.row, page()).size(), 1) << card.row;
  }
  EXPECT_NE(cards[0].reason, cards[1].reason) << "a known code reads as its own sentence";

  // Keeping the server's version of the refused income removes the row and its card.
  tap(QString("sync.keep.q-closed"), page());
  EXPECT_TRUE(waitUntil([&] { return findAllByKey("sync.issue.q-closed", page()).isEmpty(); }));

  // Sending mine again takes the conflict off the list and the run pushes it to the server.
  tap(QString("sync.mine.q-conflict"), page());
  EXPECT_TRUE(waitUntil([&] { return findAllByKey("sync.issue.q-conflict", page()).isEmpty(); }));
  EXPECT_TRUE(waitUntil([&] { return sync_.timesReceived("q-conflict-key:0") == 1; },
                        std::chrono::milliseconds(15000)))
      << "the change goes out under a fresh id";

  tap(QString("sync.keep.q-item"), page());
  EXPECT_TRUE(waitFor("sync.issues.empty"));
  EXPECT_EQ(textOf(find<QLabel>("sync.issues.empty", page())), "Everything is synchronized.");
}

TEST_F(SyncIssuesScreenTest, ARunThatFailedOnThisDeviceIsShownAboveTheList) {
  prepare();
  // The push answer has the wrong shape: the run fails on this device, not on the network.
  sync_.failPushes(10, Reply::json(Json{{"results", "not a list"}}));
  start("Owner", {"business.read"});
  goTo("/settings/sync-issues");
  ASSERT_TRUE(waitFor("sync.issue.q-closed"));
  // Send the conflict again at once, while the run that start-up began may still be going: the
  // change goes out in a run of its own, not two minutes later with the next period.
  tap(QString("sync.mine.q-conflict"), page());
  ASSERT_TRUE(waitFor("sync.issues.lastError"));
  EXPECT_TRUE(textOf(find<QLabel>("sync.issues.lastError", page()))
                  .startsWith(QStringLiteral("Last sync: Sync stopped")));
  EXPECT_TRUE(window_->window()->isVisible()) << "the failure did not end the application";
}

}  // namespace
}  // namespace quenvar
