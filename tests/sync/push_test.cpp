// The push: batches, the blocker rule, back-off, result mapping, lost answers and the two faults
// of the loop (a pass that settles nothing, a conflict record that cannot be written).
#include "sync_fixture.h"

using namespace quenvar;
using namespace quenvar::testing;

namespace {

class PushTest : public SyncFixture {
 protected:
  void SetUp() override { addBusiness("b1"); }

  // Writes straight to the replica and queues nothing, so the test decides separately which
  // changes are pushed.
  void insertParty(const std::string& id, const std::string& name,
                   const std::string& kind = "Customer") {
    job([id, name, kind, now = syncTimestamp(clock_)](Sql& sql) {
      LedgerParties().insert(
          sql, LedgerPartiesCompanion::insert(id, "b1", kind, "code-" + id, name, "AFN", now, now));
    });
  }
  // An empty result means that there is no such party, which a test can tell from a party with an
  // unexpected name.
  std::optional<std::string> partyName(const std::string& id) {
    return job([id](Sql& sql) -> std::optional<std::string> {
      auto row = sql.selectOptional("SELECT name FROM ledger_parties WHERE id = ?", {id});
      if (!row) return std::nullopt;
      return row->text("name");
    });
  }

  // The change ids of every push request, in order.
  std::vector<std::vector<std::string>> sentChangeIds() const {
    // Built from the requests the server recorded, so batches that were refused or lost their
    // answer are included. The inner lists show where one batch ends and the next begins.
    std::vector<std::vector<std::string>> all;
    for (const auto& request : server_.requests("POST", "/api/v1/businesses/b1/sync/push")) {
      std::vector<std::string> ids;
      const Json body = request.json();
      for (const Json& change : body["changes"]) {
        ids.push_back(change["changeId"].get<std::string>());
      }
      all.push_back(std::move(ids));
    }
    return all;
  }

  // The three counts of the result are applied, rejected and conflicts, in that order.
  PushResult push() { return run(engine_.push("b1")); }

  // Returns the exception so that the caller can check its code. If the push succeeds, the test is
  // marked as failed and the placeholder "none" lets the caller's comparison fail too. Other
  // exception types pass through.
  ApiException pushFailure() {
    try {
      push();
    } catch (const ApiException& e) {
      return e;
    }
    ADD_FAILURE() << "the push did not fail";
    return ApiException("none");
  }
};

TEST_F(PushTest, AnEmptyQueueSendsNothing) {
  EXPECT_EQ(push(), (PushResult{0, 0, 0}));
  EXPECT_EQ(pushRequests(), 0u);
}

// The sending order must match the order of creation across batch limits and among rows made at
// the same instant.
TEST_F(PushTest, TwoHundredFiftyChangesGoInBatchesOfOneHundredInTheOrderTheyWereMade) {
  std::vector<std::string> made;
  for (int i = 0; i < 250; ++i) {
    // Up to seven rows share a time, and the id alone decides their order. The comparison with the
    // made list holds only if ids made later sort later.
    if (i % 7 == 0) clock_.advance(1s);  // several rows share one created_at
    Json payload = Json::object();
    payload["n"] = i;
    made.push_back(
        enqueue("b1", "party-" + std::to_string(i), "customer.update", "Customer", payload));
  }

  EXPECT_EQ(push(), (PushResult{250, 0, 0}));

  // A full batch holds 100 changes, and the rest goes as a smaller last one, all in a single call.
  EXPECT_EQ(fake_.pushBatchSizes(), (std::vector<std::size_t>{100, 100, 50}));
  std::vector<std::string> sent;
  for (const auto& batch : sentChangeIds()) sent.insert(sent.end(), batch.begin(), batch.end());
  EXPECT_EQ(sent, made);  // created_at, then id

  // Each change: changeId, operation, entityId, payload - in that order; the token goes along.
  const auto first = server_.requests("POST", "/api/v1/businesses/b1/sync/push").front();
  EXPECT_EQ(first.header("Authorization"), "Bearer access-1");
  const Json change = first.json()["changes"][0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : change.items()) keys.push_back(key);
  // Sorted by name, entityId would come before operation, so this check tells the intended order
  // from an alphabetical one.
  EXPECT_EQ(keys, (std::vector<std::string>{"changeId", "operation", "entityId", "payload"}));
  EXPECT_EQ(change["operation"], "customer.update");
  EXPECT_EQ(change["entityId"], "party-0");
  // The payload goes out as a JSON object, not as a string that contains JSON.
  EXPECT_EQ(change["payload"], Json::parse(R"({"n":0})"));

  for (const auto& entry : rows("b1")) {
    EXPECT_EQ(entry.status, SyncStatus::synchronized);
    // A send that is answered counts as an attempt as well, not only a failed one.
    EXPECT_EQ(entry.attempts, 1);
    EXPECT_EQ(entry.lastError, std::nullopt);
  }
  EXPECT_EQ(run(queue_.outstandingCount("b1")), 0);
}

// The wait doubles from 5 seconds with each failure: the eighth gives 5 * 128 = 640, and the ninth
// would give 1280 but is held at 900.
TEST_F(PushTest, AFailedBatchBacksOffFiveTenTwentyUpToNineHundredSeconds) {
  const std::string id = enqueue("b1", "party-1");
  // Far more failures than the eleven rounds use up, so each push in the loop meets one.
  fake_.failPushes(1000, Reply::error(503, "server_busy", "Busy"));
  const std::vector<int> delays = {5, 10, 20, 40, 80, 160, 320, 640, 900, 900, 900};
  std::size_t requests = 0;
  for (std::size_t n = 0; n < delays.size(); ++n) {
    // Taken before the push. The clock does not move during it, so the wait can be checked to the
    // microsecond.
    const DateTime passTime = syncTimestamp(clock_);
    EXPECT_EQ(pushFailure().code(), "server_busy");
    EXPECT_EQ(pushRequests(), ++requests);
    const SyncQueueEntry entry = row(id);
    EXPECT_EQ(entry.status, SyncStatus::failed);
    // n starts at 0, so the first failure leaves one attempt.
    EXPECT_EQ(entry.attempts, static_cast<std::int64_t>(n + 1));
    EXPECT_EQ(entry.lastError, "server_busy");
    EXPECT_EQ(entry.updatedAt, passTime);
    ASSERT_TRUE(entry.nextAttemptAt.has_value());
    EXPECT_EQ(entry.nextAttemptAt->microsecondsSinceEpoch() - passTime.microsecondsSinceEpoch(),
              delays[n] * 1'000'000LL)
        << "after failure " << n + 1;

    // Before its time the change waits: no request at all.
    clock_.advance(std::chrono::seconds(delays[n]) - 1ms);
    // A change that is waiting is no error: the push returns zero counts instead of raising the
    // old failure again.
    EXPECT_EQ(push(), (PushResult{0, 0, 0}));
    EXPECT_EQ(pushRequests(), requests);
    clock_.advance(1ms);  // due exactly now
  }
  EXPECT_EQ(SyncEngine::backoffDelay(-1), 5s);
  // 5 * 2^62 does not fit in 64 bits, so large counts must reach the cap without the doubling
  // being worked out in full. A negative count gives the first wait.
  EXPECT_EQ(SyncEngine::backoffDelay(62), 900s);
  EXPECT_EQ(SyncEngine::backoffDelay(1'000'000), 900s);

  // Once the server answers again the change goes and its retry time is cleared.
  fake_.failPushes(0, Reply::empty());
  EXPECT_EQ(push(), (PushResult{1, 0, 0}));
  EXPECT_EQ(row(id).status, SyncStatus::synchronized);
  EXPECT_EQ(row(id).nextAttemptAt, std::nullopt);
  EXPECT_EQ(row(id).lastError, std::nullopt);
}

// Changes reach the server in the order they were made. A row whose retry time lies ahead
// therefore holds back everything after it, while rows before it still go.
TEST_F(PushTest, AChangeWaitingForItsRetryBlocksEveryLaterChange) {
  const std::string retryNow = enqueue("b1", "a");  // failed, no retry time: eligible at once
  clock_.advance(1s);
  const std::string older = enqueue("b1", "b");
  clock_.advance(1s);
  const std::string blocker = enqueue("b1", "c");
  // Has the same created_at as the blocker but a later id. Comparing times alone would let it slip
  // past.
  const std::string sameInstant = enqueue("b1", "d");
  clock_.advance(1s);
  const std::string newer = enqueue("b1", "e");
  const DateTime later = DateTime::fromTimePoint(clock_.now() + 60s);
  // Sets the failed states directly. The same companion serves both updates: the first leaves the
  // retry time untouched, and the second adds it for the blocker only.
  job([&](Sql& sql) {
    SyncQueueCompanion failed;
    failed.status = SyncStatus::failed;
    failed.attempts = 1;
    SyncQueue().update(sql, failed, Where{"id = ?", {retryNow}});
    failed.nextAttemptAt = std::optional<DateTime>(later);
    SyncQueue().update(sql, failed, Where{"id = ?", {blocker}});
  });

  // Only a and b go, as they come before the blocker. The two rows behind it keep their pending
  // status.
  EXPECT_EQ(push(), (PushResult{2, 0, 0}));
  EXPECT_EQ(sentChangeIds(), (std::vector<std::vector<std::string>>{{retryNow, older}}));
  EXPECT_EQ(row(sameInstant).status, SyncStatus::pendingUpload);
  EXPECT_EQ(row(newer).status, SyncStatus::pendingUpload);

  // The clock is set to exactly the retry time, which already counts as due. The blocker then goes
  // first, with the rows it held back in the same batch.
  clock_.set(later.timePoint());
  EXPECT_EQ(push(), (PushResult{3, 0, 0}));
  EXPECT_EQ(sentChangeIds().back(), (std::vector<std::string>{blocker, sameInstant, newer}));
}

// A result that is neither applied nor a conflict ends as rejected, even with an unknown or empty
// status. The last error is "code: message", the code alone, or nothing when there is no code.
TEST_F(PushTest, ResultsMapToStatusesCountsAndLastErrors) {
  struct Case {
    std::string entity;
    PushVerdict verdict;
    SyncStatus status;
    std::optional<std::string> lastError;
  };
  const std::vector<Case> cases = {
      {"applied", PushVerdict::applied(), SyncStatus::synchronized, std::nullopt},
      {"conflict", PushVerdict::conflict(Json::object(), "concurrency_conflict", "Changed"),
       SyncStatus::conflict, "concurrency_conflict: Changed"},
      {"refused", PushVerdict::rejected("validation_failed", "Enter the name."),
       SyncStatus::rejected, "validation_failed: Enter the name."},
      {"code-only", PushVerdict::rejected("validation_failed"), SyncStatus::rejected,
       "validation_failed"},
      {"other-status", PushVerdict::rejected("period_closed", std::nullopt, "failed"),
       SyncStatus::rejected, "period_closed"},
      {"no-status", PushVerdict::rejected("odd", std::nullopt, ""), SyncStatus::rejected, "odd"},
      {"no-code", PushVerdict::rejected("", std::nullopt, "refused"), SyncStatus::rejected,
       std::nullopt},
  };
  std::map<std::string, std::string> ids;
  // The entity id doubles as the case name, which is how the judge below finds the verdict for a
  // change.
  for (const auto& c : cases) ids[c.entity] = enqueue("b1", c.entity);
  fake_.setJudge([&cases](const std::string&, const Json& change) {
    for (const auto& c : cases) {
      if (change["entityId"] == c.entity) {
        PushVerdict verdict = c.verdict;
        // In the table an empty code means that the answer carries no code at all, so it is
        // removed before the verdict is used.
        if (verdict.code == "") verdict.code.reset();
        return verdict;
      }
    }
    return PushVerdict::applied();
  });

  // A first, failed attempt leaves a last error that the answer replaces.
  fake_.failPushes(1, Reply::error(500, "server_error"));
  EXPECT_EQ(pushFailure().code(), "server_error");
  clock_.advance(5s);
  // One applied and one conflict; the other five cases all count as rejected. The clock step
  // before this is needed because the failed first pass put every row on a wait of five seconds.
  EXPECT_EQ(push(), (PushResult{1, 5, 1}));

  for (const auto& c : cases) {
    const SyncQueueEntry entry = row(ids[c.entity]);
    EXPECT_EQ(entry.status, c.status) << c.entity;
    EXPECT_EQ(entry.lastError, c.lastError) << c.entity;
    // The failed first pass and the answered second one make two attempts.
    EXPECT_EQ(entry.attempts, 2) << c.entity;
    // The first pass had set a retry time. A final answer clears it whatever the verdict, so no
    // settled row looks as if it were still waiting.
    EXPECT_EQ(entry.nextAttemptAt, std::nullopt) << c.entity;
  }
  // Refusals and conflicts are issues, not outstanding: nothing more is sent.
  EXPECT_EQ(push(), (PushResult{0, 0, 0}));
  EXPECT_EQ(pushRequests(), 2u);
}

// Batches are settled one by one. A failure in a later batch raises out of the call but leaves the
// rows of the earlier ones synchronized.
TEST_F(PushTest, ANetworkFailureOnTheSecondBatchKeepsTheFirstAndRaises) {
  for (int i = 0; i < 150; ++i) enqueue("b1", "p" + std::to_string(i));
  // The setting after=1 lets the first batch of 100 through, so the failure hits the remaining 50.
  fake_.failPushes(1, Reply::dropped(), /*after=*/1);
  const DateTime passTime = syncTimestamp(clock_);
  EXPECT_EQ(pushFailure().code(), "network");

  const auto all = rows("b1");
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i < 100) {
      EXPECT_EQ(all[i].status, SyncStatus::synchronized) << i;
    } else {
      EXPECT_EQ(all[i].status, SyncStatus::failed) << i;
      EXPECT_EQ(all[i].lastError, "network");
      EXPECT_EQ(all[i].attempts, 1);
      // The whole failed batch gets the same retry time, so its rows become due together.
      EXPECT_EQ(all[i].nextAttemptAt, DateTime::fromTimePoint(passTime.timePoint() + 5s));
    }
  }
  EXPECT_EQ(fake_.appliedChanges("b1").size(), 100u);
}

// After a lost answer the device cannot know whether the server applied the batch. Sending it
// again is harmless only because the change ids stay the same.
TEST_F(PushTest, ALostAnswerIsSentAgainWithTheSameChangeIdAndCreatesNothingTwice) {
  std::vector<std::string> ids;
  for (const char* name : {"Ahmad", "Bashir", "Karim"}) {
    Json payload = Json::object();
    payload["name"] = name;
    payload["currencyCode"] = "AFN";
    ids.push_back(
        enqueue("b1", std::string("party-") + name, "customer.create", "Customer", payload));
  }
  // The server commits the batch, then the connection drops before its answer arrives.
  fake_.dropPushAnswers(1);
  EXPECT_EQ(pushFailure().code(), "network");
  // The two sides disagree here: the server holds three changes while the device has marked all
  // three as failed.
  EXPECT_EQ(fake_.appliedChanges("b1").size(), 3u);
  for (const auto& id : ids) EXPECT_EQ(row(id).status, SyncStatus::failed);

  clock_.advance(5s);
  // The repeated changes count as applied for the device, although the server has nothing new to
  // do.
  EXPECT_EQ(push(), (PushResult{3, 0, 0}));
  const auto sent = sentChangeIds();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], sent[1]);
  EXPECT_EQ(sent[1], ids);  // the idempotency keys are the row ids
  for (const auto& id : ids) {
    EXPECT_EQ(fake_.timesReceived(id), 2);
    EXPECT_EQ(row(id).status, SyncStatus::synchronized);
    EXPECT_EQ(row(id).attempts, 2);
  }
  // Both sends together leave three applied changes and three feed entries, so the repeat added
  // neither.
  EXPECT_EQ(fake_.appliedChanges("b1").size(), 3u);
  EXPECT_EQ(fake_.feedSize("b1"), 3u);

  // Pulled back, each customer is in the replica once.
  EXPECT_EQ(run(engine_.pull("b1")).received, 3);
  EXPECT_EQ(job([](Sql& sql) {
              return sql.selectSingle("SELECT COUNT(*) AS n FROM ledger_parties").integer("n");
            }),
            3);
  EXPECT_EQ(partyName("party-Bashir"), "Bashir");
}

// Sending goes on as long as a pass settles something. Without the stop after an idle pass, an
// unanswered row would be sent over and over within one call.
TEST_F(PushTest, APassThatSettlesNoRowEndsTheCall) {
  const std::string a = enqueue("b1", "a");
  const std::string b = enqueue("b1", "b");
  const std::string c = enqueue("b1", "c");
  fake_.omitResultFor(b);

  EXPECT_EQ(push(), (PushResult{2, 0, 0}));
  // The first pass settles a and c; the second sends b alone, settles nothing and ends the call.
  EXPECT_EQ(sentChangeIds(), (std::vector<std::vector<std::string>>{{a, b, c}, {b}}));
  // A row without a result stays in uploading. No attempt is counted and no wait is set, so the
  // next call can send it without the clock moving.
  EXPECT_EQ(row(b).status, SyncStatus::uploading);
  EXPECT_EQ(row(b).attempts, 0);
  EXPECT_EQ(run(queue_.outstandingCount("b1")), 1);

  // The next call sends it again, with the same id, and it settles once answered.
  EXPECT_EQ(push(), (PushResult{0, 0, 0}));
  // Two requests came from the first call and one from this call, which ends after its single idle
  // pass.
  EXPECT_EQ(pushRequests(), 3u);
  fake_.answerAll();
  EXPECT_EQ(push(), (PushResult{1, 0, 0}));
  EXPECT_EQ(row(b).status, SyncStatus::synchronized);
  // b was sent twice in the first call and once in each of the next two. The three applied changes
  // below show that it still took effect once.
  EXPECT_EQ(fake_.timesReceived(b), 4);
  EXPECT_EQ(fake_.appliedChanges("b1").size(), 3u);
}

// A conflict answer brings the server's record, which should replace the local one. If that record
// cannot be stored, the row is still settled as a conflict and the replica stays unchanged.
TEST_F(PushTest, AConflictRecordThatCannotBeWrittenLeavesTheReplicaAndTheQueueGoingOn) {
  // Both parties start with the same local name, so the names read at the end show which record
  // was replaced.
  insertParty("good", "Local name");
  insertParty("bad", "Local name");
  const std::string good = enqueue("b1", "good");
  const std::string bad = enqueue("b1", "bad");
  // The server's record for this cash account refers to a ledger account that does not exist. It
  // fails on the reference, where the "bad" record fails on a missing field.
  const std::string dangling = enqueue("b1", "till", "cashAccount.update", "CashAccount");
  const std::string plain = enqueue("b1", "other");

  Json goodRecord = Json::parse(R"({"kind": "Customer", "code": "C-9", "name": "Server name",
      "currencyCode": "AFN", "isArchived": false, "rowVersion": "7"})");
  Json badRecord = Json::parse(R"({"kind": "Customer", "code": "C-8", "currencyCode": "AFN",
      "isArchived": false})");  // no "name"
  Json danglingRecord = Json::parse(R"({"name": "Till", "kind": "Cash", "currencyCode": "AFN",
      "ledgerAccountId": "no-such-account", "isActive": true})");
  fake_.setJudge([&](const std::string&, const Json& change) {
    const std::string entity = change["entityId"].get<std::string>();
    if (entity == "good") return PushVerdict::conflict(goodRecord);
    if (entity == "bad") return PushVerdict::conflict(badRecord);
    if (entity == "till") return PushVerdict::conflict(danglingRecord);
    return PushVerdict::applied();
  });

  // All three conflicts are counted, including the two whose records could not be stored, and the
  // plain change in the same batch is applied.
  EXPECT_EQ(push(), (PushResult{1, 0, 3}));
  EXPECT_EQ(row(good).status, SyncStatus::conflict);
  EXPECT_EQ(row(bad).status, SyncStatus::conflict);
  EXPECT_EQ(row(dangling).status, SyncStatus::conflict);
  EXPECT_EQ(row(plain).status, SyncStatus::synchronized);
  EXPECT_EQ(row(bad).lastError, "concurrency_conflict");

  // The good record replaced the local one; the others left the replica as it was.
  EXPECT_EQ(partyName("good"), "Server name");
  EXPECT_EQ(partyName("bad"), "Local name");
  EXPECT_EQ(
      job([](Sql& sql) {
        return sql.selectSingle("SELECT COUNT(*) AS n FROM ledger_cash_accounts").integer("n");
      }),
      0);
  EXPECT_TRUE(job([](Sql& sql) { return sql.select("PRAGMA foreign_key_check").empty(); }));

  // The queue is not blocked: the next change goes.
  const std::string next = enqueue("b1", "next");
  // Only the new change goes. The rows in conflict are settled, so they are neither sent again nor
  // hold back what comes after them.
  EXPECT_EQ(push(), (PushResult{1, 0, 0}));
  EXPECT_EQ(row(next).status, SyncStatus::synchronized);
}

// An answer that cannot be read is handled differently from a failed request: a read error is
// raised instead of an ApiException, and the row gets no failed status, no attempt and no
// back-off.
TEST_F(PushTest, AnAnswerWithoutResultsFailsWithoutSettlingAnything) {
  const std::string id = enqueue("b1", "p");
  server_.reply("POST", "/api/v1/businesses/b1/sync/push", Reply::json(Json::parse("{}")));
  EXPECT_THROW(push(), json::JsonReadError);
  EXPECT_EQ(row(id).status, SyncStatus::uploading);  // goes with the next call
  EXPECT_EQ(row(id).attempts, 0);
}

}  // namespace
