// A customer made and edited offline goes to the server, meets another device's edit, and ends
// with the replica equal to the server's record.
#include "sync_fixture.h"

using namespace quenvar;
using namespace quenvar::testing;

namespace {

class OfflineRoundTripTest : public SyncFixture {
 protected:
  void SetUp() override { addBusiness("b1"); }

  // Writes the customer locally and queues the change, in one transaction, as the ledger
  // repository does while offline.
  void saveOffline(const std::string& operation, const std::string& name,
                   const std::optional<std::string>& rowVersion) {
    Json payload = Json::object();
    payload["code"] = nullptr;
    payload["name"] = name;
    payload["phone"] = "0700111222";
    payload["currencyCode"] = "AFN";
    payload["rowVersion"] = rowVersion ? Json(*rowVersion) : Json(nullptr);
    payload["clientRequestId"] = "p1";
    job([this, operation, name, payload, now = syncTimestamp(clock_)](Sql& sql) {
      sql.transaction([&](Sql& s) {
        LedgerPartiesCompanion party = LedgerPartiesCompanion::insert(
            "p1", "b1", "Customer", "LOCAL-1", name, "AFN", now, now);
        LedgerPartiesCompanion update;
        update.name = name;
        update.updatedAt = now;
        LedgerParties().upsert(s, party, update);
        queue_.enqueue(s, {"b1", "p1", "Customer", operation}, payload);
      });
    });
  }

  LedgerParty party() {
    return job([](Sql& sql) { return LedgerParties().selectSingle(sql, Where{"id = ?", {"p1"}}); });
  }
  std::vector<SyncQueueEntry> issues() {
    return job([](Sql& sql) { return SyncQueueRepository::issues(sql, "b1"); });
  }
};

TEST_F(OfflineRoundTripTest, PostOfflineReconnectPushPullAndCompare) {
  saveOffline("customer.create", "Nasir", std::nullopt);
  EXPECT_EQ(run(queue_.outstandingCount("b1")), 1);

  // Reconnect: the change goes up, and the server's record comes back down.
  EXPECT_EQ(run(engine_.syncNow("b1")), (SyncReport{1, 1, false, std::nullopt, {}}));
  EXPECT_EQ(run(queue_.outstandingCount("b1")), 0);
  LedgerParty local = party();
  EXPECT_EQ(local.code, "C-1");  // numbered by the server
  EXPECT_EQ(local.serverRowVersion, "1");

  // Offline again, the user renames the customer; meanwhile another device renamed it too.
  clock_.advance(1h);
  saveOffline("customer.update", "Nasir Ahmad", local.serverRowVersion);
  Json other = *fake_.record("b1", "p1");
  other["name"] = "N. Ahmadi";
  other["rowVersion"] = "2";
  fake_.addChange("b1", "Customer", "p1", other);

  // The server refuses the stale edit; its version replaces the local one at once, and the feed's
  // copy is skipped while the conflict waits for the user.
  EXPECT_EQ(run(engine_.syncNow("b1")), (SyncReport{0, 1, false, std::nullopt, {}}));
  ASSERT_EQ(issues().size(), 1u);
  EXPECT_EQ(issues()[0].status, SyncStatus::conflict);
  EXPECT_EQ(party().name, "N. Ahmadi");
  EXPECT_EQ(party().serverRowVersion, "2");

  // "Send my version": the change goes again with the newest row version and is applied.
  run(engine_.sendMineAgain(issues()[0].id));
  EXPECT_EQ(run(engine_.syncNow("b1")), (SyncReport{1, 1, false, std::nullopt, {}}));
  EXPECT_TRUE(issues().empty());

  const Json server = *fake_.record("b1", "p1");
  local = party();
  EXPECT_EQ(local.name, server["name"].get<std::string>());
  EXPECT_EQ(local.name, "Nasir Ahmad");
  EXPECT_EQ(local.code, server["code"].get<std::string>());
  EXPECT_EQ(local.phone, server["phone"].get<std::string>());
  EXPECT_EQ(local.serverRowVersion, server["rowVersion"].get<std::string>());
  EXPECT_EQ(fake_.appliedChanges("b1").size(), 2u);
  EXPECT_EQ(metadata("b1")->lastPulledSequence, fake_.lastSequence("b1"));
  EXPECT_EQ(metadata("b1")->lastSuccessfulSyncAt, syncTimestamp(clock_));
}

}  // namespace
