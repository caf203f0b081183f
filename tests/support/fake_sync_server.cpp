/*
 * Plays the server's half of sync for tests: a push handler that judges changes and a feed handler
 * that pages through each business's list of records. Both work on one State, shared with the
 * handlers and guarded by its mutex. A new change goes through the judge, its verdict is stored
 * under the change id, and, if applied, it reaches the record maker, which feeds records back
 * through addChange for a later pull. Set the judge, maker and faults before the requests they are
 * meant to affect.
 */
#include "support/fake_sync_server.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

namespace quenvar::testing {

using Json = nlohmann::ordered_json;

PushVerdict PushVerdict::applied() { return PushVerdict{}; }

// The record is kept as JSON text, so PushVerdict stays a complete type where only json_fwd.hpp is
// included; handlePush parses it back into "current".
PushVerdict PushVerdict::conflict(const Json& current, std::string code,
                                  std::optional<std::string> message) {
  PushVerdict verdict;
  verdict.status = "conflict";
  verdict.code = std::move(code);
  verdict.message = std::move(message);
  verdict.currentJson = current.dump();
  return verdict;
}

// Any status other than "applied" keeps the change out of the applied list and away from the
// record maker. An empty status makes handlePush leave "status" out of the result.
PushVerdict PushVerdict::rejected(std::string code, std::optional<std::string> message,
                                  std::string status) {
  PushVerdict verdict;
  verdict.status = std::move(status);
  verdict.code = std::move(code);
  verdict.message = std::move(message);
  return verdict;
}

struct FakeSyncServer::State {
  struct FeedEntry {
    std::int64_t sequence;
    std::string entityType;
    std::string entityId;
    Json data;
  };
  struct Business {
    std::vector<FeedEntry> feed;
    std::map<std::string, FeedEntry> records;  // latest by entity id
    std::vector<Json> applied;
  };
  // Lets `after` requests pass, then hits the next `count`. With after 1 and count 2, request one
  // passes, two and three are hit, and four passes.
  struct Fault {
    int after = 0;
    int count = 0;
    // Sent for failPush and failFeeds; the drop faults only use the counters, as their handlers
    // answer Reply::dropped() themselves.
    Reply reply;
    // True when this request is one the fault hits.
    bool hits() {
      if (after > 0) {
        --after;
        return false;
      }
      if (count <= 0) return false;
      --count;
      return true;
    }
  };

  // Recursive because a handler holds it while the judge and maker run, and these call record()
  // and addChange(), which lock it again on the same thread.
  mutable std::recursive_mutex mutex;
  // Null once the FakeSyncServer is destroyed; the handlers check it under the mutex before
  // calling into the object.
  FakeSyncServer* owner = nullptr;
  std::map<std::string, Business> businesses;
  // Keyed by change id alone, across businesses, so an id reused for another business gets the
  // first verdict again.
  std::map<std::string, Json> verdicts;  // change id -> result object (without "changeId")
  std::map<std::string, int> received;
  std::set<std::string> omitted;
  std::vector<std::size_t> batchSizes;
  std::vector<std::int64_t> feedAfters;
  Fault dropPushes;
  Fault failPush;
  Fault dropFeeds;
  Fault failFeeds;
  Judge judge;
  RecordMaker maker;
  int nextCode = 1;
};

namespace {

// The size check must come first: the subtraction is unsigned and would wrap for a text shorter
// than the tail. For "customer.update" and ".update" the comparison starts at 15 - 7 = 8.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// None when the parameter is absent; throws when it is not wholly a number. "12x" parses as 12
// with 2 of 3 characters used, so it is refused; handleFeed turns the exception into a 400.
std::optional<std::int64_t> integerQuery(const RecordedRequest& request, std::string_view name) {
  auto value = request.queryValue(name);
  if (!value) return std::nullopt;
  std::size_t used = 0;
  const std::int64_t number = std::stoll(*value, &used);
  if (used != value->size()) throw std::invalid_argument("not an integer");
  return number;
}

}  // namespace

FakeSyncServer::FakeSyncServer(TestServer& server) : state_(std::make_shared<State>()) {
  state_->owner = this;
  // The handlers capture the shared state and not `this`, since the TestServer may still call them
  // after this object is gone.
  std::shared_ptr<State> state = state_;
  server.on("POST", "/api/v1/businesses/:id/sync/push", [state](const RecordedRequest& request) {
    std::lock_guard lock(state->mutex);
    if (!state->owner) return Reply::error(404, "no_handler");
    return state->owner->handlePush(request);
  });
  server.on("GET", "/api/v1/businesses/:id/sync/changes", [state](const RecordedRequest& request) {
    std::lock_guard lock(state->mutex);
    if (!state->owner) return Reply::error(404, "no_handler");
    return state->owner->handleFeed(request);
  });
}

// Taking the lock waits for a request in progress to finish; later ones find no owner and get a
// 404.
FakeSyncServer::~FakeSyncServer() {
  std::lock_guard lock(state_->mutex);
  state_->owner = nullptr;
}

std::int64_t FakeSyncServer::addChange(const std::string& businessId, const std::string& entityType,
                                       const std::string& entityId, const Json& data) {
  std::lock_guard lock(state_->mutex);
  auto& business = state_->businesses[businessId];
  // Entries are never removed, so size plus one gives 1, 2, 3, ... without gaps, and
  // lastSequence() can return the feed's size.
  const std::int64_t sequence = static_cast<std::int64_t>(business.feed.size()) + 1;
  State::FeedEntry entry{sequence, entityType, entityId, data};
  // Copied into the records before the feed takes the entry by move; the other order would store
  // an emptied entry. The key is the entity id alone, whatever its type.
  business.records.insert_or_assign(entityId, entry);
  business.feed.push_back(std::move(entry));
  return sequence;
}

std::int64_t FakeSyncServer::lastSequence(const std::string& businessId) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->businesses.find(businessId);
  return found == state_->businesses.end() ? 0
                                           : static_cast<std::int64_t>(found->second.feed.size());
}

std::size_t FakeSyncServer::feedSize(const std::string& businessId) const {
  return static_cast<std::size_t>(lastSequence(businessId));
}

// A deleted entity gives a value holding JSON null, not an empty optional, so callers check
// is_object() before reading fields.
std::optional<Json> FakeSyncServer::record(const std::string& businessId,
                                           const std::string& entityId) const {
  std::lock_guard lock(state_->mutex);
  auto business = state_->businesses.find(businessId);
  if (business == state_->businesses.end()) return std::nullopt;
  auto found = business->second.records.find(entityId);
  if (found == business->second.records.end()) return std::nullopt;
  return found->second.data;
}

void FakeSyncServer::setJudge(Judge judge) {
  std::lock_guard lock(state_->mutex);
  state_->judge = std::move(judge);
}

void FakeSyncServer::setRecordMaker(RecordMaker maker) {
  std::lock_guard lock(state_->mutex);
  state_->maker = std::move(maker);
}

PushVerdict FakeSyncServer::defaultVerdict(const std::string& businessId, const Json& change) {
  const std::string operation = change.value("operation", "");
  const Json& payload = change.at("payload");
  // A missing or null "rowVersion" skips the check, and so does an entity with no record here.
  if (endsWith(operation, ".update") && payload.contains("rowVersion") &&
      !payload["rowVersion"].is_null()) {
    if (auto current = record(businessId, change.value("entityId", ""))) {
      // A record at "2" and a payload at "1" conflict. The JSON values are compared with their
      // types, so the number 2 does not match the string "2".
      if (current->is_object() && current->value("rowVersion", Json()) != payload["rowVersion"]) {
        return PushVerdict::conflict(*current, "concurrency_conflict",
                                     "The record was changed by someone else.");
      }
    }
  }
  return PushVerdict::applied();
}

void FakeSyncServer::makeDefaultRecords(const std::string& businessId, const Json& change) {
  const std::string operation = change.value("operation", "");
  const std::string entityId = change.value("entityId", "");
  const Json& payload = change.at("payload");
  const auto dot = operation.find('.');
  if (dot == std::string::npos) return;
  const std::string word = operation.substr(0, dot);
  const std::string action = operation.substr(dot + 1);
  if (word != "customer" && word != "supplier") return;
  const std::string kind = word == "customer" ? "Customer" : "Supplier";

  // Starting from the held record keeps the fields this operation does not set, such as the
  // archive flag and the link during an update.
  std::optional<Json> existing = record(businessId, entityId);
  Json data = existing && existing->is_object() ? *existing : Json::object();
  if (action == "create" || action == "update") {
    std::string code;
    {
      std::lock_guard lock(state_->mutex);
      // A number is taken on every create and update, even when the code goes unused, and both
      // parties share the counter. Creating a customer takes C-1, updating it uses up 2 but keeps
      // C-1, and the next supplier gets S-3.
      code = (kind == "Customer" ? "C-" : "S-") + std::to_string(state_->nextCode++);
    }
    data["kind"] = kind;
    if (payload.contains("code") && payload["code"].is_string()) {
      data["code"] = payload["code"];
    } else if (!data.contains("code")) {
      data["code"] = code;
    }
    // An update replaces the whole set: a field left out of the payload becomes null and does not
    // keep its old value.
    for (const char* key :
         {"name", "phone", "email", "address", "notes", "creditLimit", "currencyCode"}) {
      data[key] = payload.contains(key) ? payload[key] : Json(nullptr);
    }
    if (!data.contains("isArchived")) data["isArchived"] = false;
    if (kind == "Customer" && !data.contains("linkedSupplierId")) {
      data["linkedSupplierId"] = nullptr;
    }
  } else if (action == "archive") {
    if (!existing) return;
    data["isArchived"] = true;
  } else if (action == "link" && kind == "Customer") {
    if (!existing) return;
    // A payload without "supplierId" sets null, which clears the link.
    data["linkedSupplierId"] = payload.contains("supplierId") ? payload["supplierId"] : Json();
  } else {
    return;
  }
  // The row version counts the record's versions: "1", "2", ...
  long version = 0;
  // "7" becomes "8"; a record without a version, or with one that is not a number, becomes "1".
  if (data.contains("rowVersion") && data["rowVersion"].is_string()) {
    try {
      version = std::stol(data["rowVersion"].get<std::string>());
    } catch (const std::exception&) {
      version = 0;
    }
  }
  data["rowVersion"] = std::to_string(version + 1);
  addChange(businessId, kind, entityId, data);
}

std::vector<Json> FakeSyncServer::appliedChanges(const std::string& businessId) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->businesses.find(businessId);
  return found == state_->businesses.end() ? std::vector<Json>{} : found->second.applied;
}

int FakeSyncServer::timesReceived(const std::string& changeId) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->received.find(changeId);
  return found == state_->received.end() ? 0 : found->second;
}

std::vector<std::size_t> FakeSyncServer::pushBatchSizes() const {
  std::lock_guard lock(state_->mutex);
  return state_->batchSizes;
}

std::vector<std::int64_t> FakeSyncServer::feedRequests() const {
  std::lock_guard lock(state_->mutex);
  return state_->feedAfters;
}

// Replaces what is left of an earlier drop fault: two calls with count 1 drop one answer, not two,
// and count 0 turns it off. Pushes refused or failed earlier in handlePush do not use it up.
void FakeSyncServer::dropPushAnswers(int count, int after) {
  std::lock_guard lock(state_->mutex);
  state_->dropPushes = State::Fault{after, count, Reply::dropped()};
}

void FakeSyncServer::failPushes(int count, Reply reply, int after) {
  std::lock_guard lock(state_->mutex);
  state_->failPush = State::Fault{after, count, std::move(reply)};
}

// The omitted changes kept their verdicts, so sending one again now returns the stored result.
void FakeSyncServer::answerAll() {
  std::lock_guard lock(state_->mutex);
  state_->omitted.clear();
}

void FakeSyncServer::omitResultFor(std::string changeId) {
  std::lock_guard lock(state_->mutex);
  state_->omitted.insert(std::move(changeId));
}

void FakeSyncServer::dropFeedAnswers(int count, int after) {
  std::lock_guard lock(state_->mutex);
  state_->dropFeeds = State::Fault{after, count, Reply::dropped()};
}

void FakeSyncServer::failFeed(int count, Reply reply, int after) {
  std::lock_guard lock(state_->mutex);
  state_->failFeeds = State::Fault{after, count, std::move(reply)};
}

// Runs with the state's mutex already held by the registered handler.
Reply FakeSyncServer::handlePush(const RecordedRequest& request) {
  State& s = *state_;
  const std::string businessId = request.params.at("id");
  // Comes before parsing, so a failed push leaves no trace in the received counts, batch sizes or
  // verdicts.
  if (s.failPush.hits()) return s.failPush.reply;
  Json body;
  try {
    body = Json::parse(request.body);
  } catch (const std::exception&) {
    return Reply::error(400, "validation_failed", "The body is not JSON");
  }
  if (!body.is_object() || !body.contains("changes") || !body["changes"].is_array()) {
    return Reply::error(400, "validation_failed", "\"changes\" must be a list");
  }
  // The whole batch is checked before any change is judged, so one malformed change refuses the
  // request with nothing applied.
  for (const Json& change : body["changes"]) {
    if (!change.is_object() || !change.contains("changeId") || !change["changeId"].is_string() ||
        !change.contains("operation") || !change["operation"].is_string() ||
        !change.contains("entityId") || !change["entityId"].is_string() ||
        !change.contains("payload") || !change["payload"].is_object()) {
      return Reply::error(400, "validation_failed", "A change is malformed");
    }
  }
  s.batchSizes.push_back(body["changes"].size());

  Json results = Json::array();
  for (const Json& change : body["changes"]) {
    const std::string changeId = change["changeId"].get<std::string>();
    // Counts repeats too, including the same id twice in one batch, where the second gets the
    // first one's verdict.
    ++s.received[changeId];
    auto known = s.verdicts.find(changeId);
    if (known == s.verdicts.end()) {
      const PushVerdict verdict =
          s.judge ? s.judge(businessId, change) : defaultVerdict(businessId, change);
      Json result = Json::object();
      if (!verdict.status.empty()) result["status"] = verdict.status;
      if (verdict.code) result["code"] = *verdict.code;
      if (verdict.message) result["message"] = *verdict.message;
      if (verdict.currentJson) result["current"] = Json::parse(*verdict.currentJson);
      // Stored before the maker runs; from here on, a repeat skips the judge, the applied list and
      // the maker.
      known = s.verdicts.emplace(changeId, std::move(result)).first;
      if (verdict.status == "applied") {
        s.businesses[businessId].applied.push_back(change);
        if (s.maker) {
          s.maker(*this, businessId, change);
        } else {
          makeDefaultRecords(businessId, change);
        }
      }
    }
    // Skipped only after judging and applying, so the client sees no result for a change the
    // server has taken.
    if (s.omitted.count(changeId)) continue;
    Json result = Json::object();
    result["changeId"] = changeId;
    for (const auto& [key, value] : known->second.items()) result[key] = value;
    results.push_back(std::move(result));
  }
  Json answer = Json::object();
  answer["results"] = std::move(results);
  // Checked last, when changes are applied and verdicts stored; a client that sends the batch
  // again gets the same results.
  if (s.dropPushes.hits()) return Reply::dropped();
  return Reply::json(answer);
}

Reply FakeSyncServer::handleFeed(const RecordedRequest& request) {
  State& s = *state_;
  const std::string businessId = request.params.at("id");
  std::int64_t after = 0;
  std::int64_t limit = 500;
  try {
    after = integerQuery(request, "after").value_or(0);
    limit = integerQuery(request, "limit").value_or(500);
  } catch (const std::exception&) {
    return Reply::error(400, "validation_failed", "\"after\" and \"limit\" must be integers");
  }
  // Noted before the faults, so failed and dropped feed requests are listed too, but not those
  // with unreadable numbers.
  s.feedAfters.push_back(after);
  if (s.failFeeds.hits()) return s.failFeeds.reply;
  const auto& feed = s.businesses[businessId].feed;
  Json changes = Json::array();
  std::int64_t last = after;
  bool hasMore = false;
  for (const auto& entry : feed) {
    if (entry.sequence <= after) continue;
    // Tested only when a further entry exists, so hasMore is exact. With five entries, after 1 and
    // limit 2, the page holds 2 and 3, lastSequence is 3 and hasMore is true; asking after 3 gives
    // 4 and 5 with hasMore false.
    if (static_cast<std::int64_t>(changes.size()) >= limit) {
      hasMore = true;
      break;
    }
    Json change = Json::object();
    change["entityType"] = entry.entityType;
    change["entityId"] = entry.entityId;
    change["data"] = entry.data;
    changes.push_back(std::move(change));
    last = entry.sequence;
  }
  Json answer = Json::object();
  answer["changes"] = std::move(changes);
  answer["lastSequence"] = last;
  answer["hasMore"] = hasMore;
  // Serving a page changes nothing in the feed, so repeating the request with the same "after"
  // yields those entries again.
  if (s.dropFeeds.hits()) return Reply::dropped();
  return Reply::json(answer);
}

}  // namespace quenvar::testing
