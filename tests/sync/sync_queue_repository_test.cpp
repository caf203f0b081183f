/*
 * Queues changes in a real database and checks what the repository stores, refuses, counts and
 * reports. A change enters through enqueue inside a transaction, and its status then decides where
 * it shows up: among the outstanding rows, among the issues, or in neither. The tests set that
 * status directly, so no push is involved. The watches are checked last, by committing changes and
 * waiting on the event loop for their callbacks.
 */
#include "sync/sync_queue_repository.h"

#include "platform/uuid.h"
#include "sync/sync_status.h"
#include "sync_fixture.h"

#include <QCoreApplication>
#include <QTest>

using namespace quenvar;
using namespace quenvar::testing;

namespace {

// "b1" and "b2" are server businesses, two of them so that counts can be seen to stay apart;
// "local" is a device business, which may not queue anything.
class SyncQueueTest : public SyncFixture {
 protected:
  void SetUp() override {
    addBusiness("b1");
    addBusiness("b2");
    addBusiness("local", "local");
  }

  void setStatus(const std::string& id, SyncStatus status) {
    job([id, status](Sql& sql) {
      SyncQueueCompanion changes;
      changes.status = status;
      SyncQueue().update(sql, changes, Where{"id = ?", {id}});
    });
  }
};

TEST_F(SyncQueueTest, EnqueueWritesOneRowInTheCallersTransaction) {
  Json payload = Json::object();
  payload["name"] = "Nasir";
  // The JSON type keeps keys in the order they were added, and a null member is kept too, so the
  // stored text can be compared exactly.
  payload["rowVersion"] = nullptr;
  const std::string id = enqueue("b1", "party-1", "customer.create", "Customer", payload);

  const SyncQueueEntry entry = row(id);
  EXPECT_TRUE(uuid::isValid(id));
  // In the 8-4-4-4-12 form the version digit opens the third group: 8 + 1 + 4 + 1 = index 14.
  EXPECT_EQ(id[14], '7');  // a version-7 UUID
  // A new change uses its own id as the key; sending it again later gives it another one.
  EXPECT_EQ(entry.idempotencyKey, id);
  EXPECT_EQ(entry.businessId, "b1");
  EXPECT_EQ(entry.entityType, "Customer");
  EXPECT_EQ(entry.entityId, "party-1");
  EXPECT_EQ(entry.operation, "customer.create");
  EXPECT_EQ(entry.payloadJson, R"({"name":"Nasir","rowVersion":null})");
  EXPECT_EQ(entry.status, SyncStatus::pendingUpload);
  EXPECT_EQ(entry.attempts, 0);
  EXPECT_EQ(entry.lastError, std::nullopt);
  EXPECT_EQ(entry.nextAttemptAt, std::nullopt);
  EXPECT_EQ(entry.createdAt, DateTime::fromTimePoint(syncTestStart()));
  EXPECT_EQ(entry.updatedAt, entry.createdAt);
  // Stored in status by name.
  EXPECT_EQ(
      job([id](Sql& sql) {
        // Reads the column as raw text, past the conversion to SyncStatus that row does.
        return sql.selectSingle("SELECT status FROM sync_queue WHERE id = ?", {id}).text("status");
      }),
      "pendingUpload");

  // The archive of a party queues the empty object.
  const std::string archive = enqueue("b1", "party-1", "customer.archive");
  EXPECT_EQ(row(archive).payloadJson, "{}");

  // A failure of the caller's write rolls the queue row back with it.
  EXPECT_THROW(
      job([this](Sql& sql) {
        // The enqueue succeeds and the next statement fails, so only the rollback can remove the
        // row for "party-2".
        sql.transaction([&](Sql& s) {
          queue_.enqueue(s, {"b1", "party-2", "Customer", "customer.create"}, Json::object());
          s.execute("INSERT INTO no_such_table VALUES (1)");
        });
      }),
      SqlError);
  // The creation and the archive from above, and nothing from the failed transaction.
  EXPECT_EQ(rows("b1").size(), 2u);
}

// The refusal comes as an exception, and the empty tables afterwards show that no row was written
// before it.
TEST_F(SyncQueueTest, EnqueueRefusesDeviceBusinessesUnknownBusinessesAndNonObjects) {
  EXPECT_THROW(enqueue("local", "p"), std::invalid_argument);
  EXPECT_THROW(enqueue("nowhere", "p"), std::invalid_argument);
  EXPECT_THROW(enqueue("b1", "p", "customer.update", "Customer", Json::array()),
               std::invalid_argument);
  EXPECT_TRUE(rows("local").empty());
  EXPECT_TRUE(rows("b1").empty());
}

TEST_F(SyncQueueTest, CountsTakeOnlyOutstandingRowsOfTheBusiness) {
  EXPECT_EQ(run(queue_.outstandingCount("b1")), 0);
  EXPECT_EQ(run(queue_.outstandingCountAll()), 0);

  const std::vector<SyncStatus> statuses = {SyncStatus::pendingUpload, SyncStatus::uploading,
                                            SyncStatus::failed,        SyncStatus::synchronized,
                                            SyncStatus::conflict,      SyncStatus::rejected,
                                            SyncStatus::localOnly};
  for (SyncStatus status : statuses) {
    // One row for each listed status. Three count as outstanding: pendingUpload, uploading and
    // failed.
    setStatus(enqueue("b1", "e-" + std::string(enumValueName(status))), status);
  }
  enqueue("b2", "other");
  EXPECT_EQ(run(queue_.outstandingCount("b1")), 3);
  EXPECT_EQ(run(queue_.outstandingCount("b2")), 1);
  // Three rows of "b1" and the one of "b2".
  EXPECT_EQ(run(queue_.outstandingCountAll()), 4);

  // The issues: conflicts and refusals only, newest first.
  auto issues = job([](Sql& sql) { return SyncQueueRepository::issues(sql, "b1"); });
  ASSERT_EQ(issues.size(), 2u);
  // The clock stands still, so both issues have the same creation time; the refusal, queued later,
  // must still come first.
  EXPECT_EQ(issues[0].status, SyncStatus::rejected);
  EXPECT_EQ(issues[1].status, SyncStatus::conflict);
}

TEST_F(SyncQueueTest, AStatusThatIsNoMemberFailsTheRead) {
  const std::string id = enqueue("b1", "p");
  // Raw SQL gets the unknown name past the enum. Reading it has to fail, as a silent default could
  // send or drop the change.
  job([id](Sql& sql) { sql.execute("UPDATE sync_queue SET status = 'lost' WHERE id = ?", {id}); });
  EXPECT_THROW(row(id), SqlError);
}

TEST_F(SyncQueueTest, WatchesFollowEveryCommittedChange) {
  std::vector<std::int64_t> counts;
  std::vector<std::size_t> issueCounts;
  std::vector<std::optional<DateTime>> syncs;
  // The returned handle keeps the watch alive; resetting it further down ends the watch.
  auto countWatch =
      queue_.watchOutstandingCount("b1", [&](std::int64_t n) { counts.push_back(n); });
  auto issueWatch = queue_.watchIssues(
      "b1", [&](std::vector<SyncQueueEntry> rows) { issueCounts.push_back(rows.size()); });
  auto syncWatch = queue_.watchLastSuccessfulSync(
      "b1", [&](std::optional<DateTime> at) { syncs.push_back(at); });
  // The first values arrive through the event loop, and back() on an empty vector would be
  // undefined, so all three are awaited.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !counts.empty() && !issueCounts.empty() && !syncs.empty(); }));
  EXPECT_EQ(counts.back(), 0);
  EXPECT_EQ(issueCounts.back(), 0u);  // an empty list for a business without rows
  EXPECT_EQ(syncs.back(), std::nullopt);

  const std::string id = enqueue("b1", "p");
  ASSERT_TRUE(QTest::qWaitFor([&] { return counts.back() == 1; }));
  setStatus(id, SyncStatus::rejected);  // refused: an issue, no longer outstanding
  ASSERT_TRUE(QTest::qWaitFor([&] { return counts.back() == 0 && issueCounts.back() == 1u; }));

  // A metadata row without a sync time still has none; then the time arrives.
  job([](Sql& sql) { SyncMetadata().insert(sql, SyncMetadataCompanion::insert("b1")); });
  // The value is still empty, so only the growing list shows that the watch spoke again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return syncs.size() >= 2; }));
  EXPECT_EQ(syncs.back(), std::nullopt);
  const DateTime at = syncTimestamp(clock_);
  job([at](Sql& sql) {
    SyncMetadataCompanion changes;
    changes.lastSuccessfulSyncAt = std::optional<DateTime>(at);
    SyncMetadata().update(sql, changes, Where{"business_id = ?", {"b1"}});
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return syncs.back() == at; }));

  // A stopped watch hears nothing more.
  countWatch.reset();
  const std::size_t before = counts.size();
  const std::size_t issuesBefore = issueCounts.size();
  enqueue("b1", "q");
  // The issue watch is still running, so its callback proves that the commit was announced; only
  // then does an unchanged count mean anything.
  ASSERT_TRUE(QTest::qWaitFor([&] { return issueCounts.size() > issuesBefore; }));
  EXPECT_EQ(counts.size(), before);
}

}  // namespace
