// FakeSyncServer: the server's side of sync (push and change feed) on a TestServer, for tests
// that post offline, reconnect, push, pull and compare.
//
// It registers two handlers on the TestServer it is given:
//   POST /api/v1/businesses/:id/sync/push     {"changes": [{"changeId", "operation", "entityId",
//                                               "payload"}]} -> {"results": [...]}
//   GET  /api/v1/businesses/:id/sync/changes  ?after=&limit= -> {"changes", "lastSequence",
//                                               "hasMore"}
// and plays the server by the contract:
// - Each business has a change feed: a list of {sequence, entityType, entityId, data} with
//   sequences 1, 2, 3, ... The server keeps the latest record of every entity (data null when it
//   was deleted). Tests add to the feed with addChange; applied pushes may add to it too.
// - A pushed change is judged once per change id. The verdict of a change id seen before is given
//   again without applying anything a second time (idempotency), so a change whose answer was lost
//   can be sent again safely.
// - The verdict of a new change comes from the judge (setJudge); the default judge applies every
//   change, except an ".update" whose payload "rowVersion" differs from the row version of the
//   record the server holds, which is a "conflict" ("concurrency_conflict") with that record as
//   "current".
// - An applied change goes to appliedChanges() and through the record maker (setRecordMaker),
//   which may add the records it made to the feed. The default maker knows customers and
//   suppliers: "<party>.create", ".update", ".archive" and "customer.link" give a "Customer" or
//   "Supplier" record (each record's row versions "1", "2", ...); other operations add nothing to
//   the feed.
// - The feed answers the changes after "after", at most "limit" (500 when not given) of them;
//   "lastSequence" is the sequence of the page's last change ("after" for an empty page).
//
// Faults, each for the next n requests of its kind:
//   dropPushAnswers(n)  the push is processed (the server commits), then the connection drops;
//   failPushes(n, r)    the push is answered with reply r and nothing is processed;
//   dropFeedAnswers(n), failFeed(n, r) the same for the feed;
// each optionally after letting `after` requests of its kind pass; omitResultFor(changeId) leaves
// that change out of every answer (it is still processed) until answerAll().
// A verdict with an empty status is answered without "status".
//
// Handlers run on the server's threads; every method may be called from any thread. The judge
// and the record maker run under the server's lock and may call the other methods.
#pragma once

#include "support/test_server.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::testing {

// The server's answer to one new change.
struct PushVerdict {
  std::string status = "applied";
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<std::string> currentJson;  // the "current" record as JSON text

  static PushVerdict applied();
  static PushVerdict conflict(const nlohmann::ordered_json& current,
                              std::string code = "concurrency_conflict",
                              std::optional<std::string> message = std::nullopt);
  static PushVerdict rejected(std::string code, std::optional<std::string> message = std::nullopt,
                              std::string status = "rejected");
};

class FakeSyncServer {
 public:
  using Judge = std::function<PushVerdict(const std::string& businessId,
                                          const nlohmann::ordered_json& change)>;
  using RecordMaker = std::function<void(FakeSyncServer& server, const std::string& businessId,
                                         const nlohmann::ordered_json& change)>;

  explicit FakeSyncServer(TestServer& server);
  ~FakeSyncServer();
  FakeSyncServer(const FakeSyncServer&) = delete;
  FakeSyncServer& operator=(const FakeSyncServer&) = delete;

  // ---- the feed ----
  // Appends a change (data: the record, or null) and returns its sequence.
  std::int64_t addChange(const std::string& businessId, const std::string& entityType,
                         const std::string& entityId, const nlohmann::ordered_json& data);
  std::int64_t lastSequence(const std::string& businessId) const;
  std::size_t feedSize(const std::string& businessId) const;
  // The latest record of an entity; none when the server never had it.
  std::optional<nlohmann::ordered_json> record(const std::string& businessId,
                                               const std::string& entityId) const;

  // ---- the push ----
  void setJudge(Judge judge);
  void setRecordMaker(RecordMaker maker);
  // The default rules, for a judge or maker that adds to them.
  PushVerdict defaultVerdict(const std::string& businessId, const nlohmann::ordered_json& change);
  void makeDefaultRecords(const std::string& businessId, const nlohmann::ordered_json& change);

  // Changes applied, each once, in the order they were applied.
  std::vector<nlohmann::ordered_json> appliedChanges(const std::string& businessId) const;
  // How often a change id arrived (repeats included).
  int timesReceived(const std::string& changeId) const;
  // The number of changes of every push request that reached the handler, in order.
  std::vector<std::size_t> pushBatchSizes() const;
  // The "after" of every feed request, in order.
  std::vector<std::int64_t> feedRequests() const;

  // ---- faults ----
  void dropPushAnswers(int count, int after = 0);
  void failPushes(int count, Reply reply, int after = 0);
  void omitResultFor(std::string changeId);
  void answerAll();
  void dropFeedAnswers(int count, int after = 0);
  void failFeed(int count, Reply reply, int after = 0);

 private:
  struct State;
  Reply handlePush(const RecordedRequest& request);
  Reply handleFeed(const RecordedRequest& request);

  std::shared_ptr<State> state_;
};

}  // namespace quenvar::testing
