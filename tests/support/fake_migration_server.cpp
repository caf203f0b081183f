/*
 * Plays the server side of a book migration: the constructor registers six handlers on a
 * TestServer, and these share one State with the setters and getters that a test calls. Batches
 * fill the records of that state, and verify later compares the counts held with the counts the
 * client expects. Handlers and methods take the state's mutex before they touch it, since requests
 * and the test run on different threads.
 */
#include "support/fake_migration_server.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <map>
#include <mutex>

namespace quenvar::testing {

using Json = nlohmann::ordered_json;

struct FakeMigrationServer::State {
  // Guards the fields below. A held preview also waits on `released` with this mutex.
  mutable std::mutex mutex;
  std::optional<std::string> blocker;
  std::string status = "Running";
  std::optional<Json> verdict;
  int dropCount = 0;
  int dropAfter = 0;
  std::map<std::string, std::map<std::string, Json>> records;  // kind -> key -> record
  std::map<std::string, std::size_t> receivedCounts;
  std::vector<std::pair<std::string, std::size_t>> batches;
  std::optional<Json> start;
  bool holdPreview = false;
  int previews = 0;
  std::condition_variable released;
};

namespace {

// Gives the key under which a record is held. Rates have no "id" here, so currency and date form
// it: "USD" on "2024-01-31" becomes "USD@2024-01-31". Records that lack the field share one key
// and replace each other.
std::string keyOf(const std::string& kind, const Json& record) {
  if (kind == "rates") {
    return record.value("currencyCode", std::string()) + "@" +
           record.value("effectiveDate", std::string());
  }
  return record.value("id", std::string());
}

}  // namespace

FakeMigrationServer::FakeMigrationServer(TestServer& server)
    : state_(std::make_shared<State>()) {
  // The handlers copy this shared_ptr instead of capturing `this`, so a request still running
  // keeps the state alive after the fake is gone.
  std::shared_ptr<State> s = state_;
  server.on("POST", "/api/v1/migration/preview", [s](const RecordedRequest&) {
    std::unique_lock lock(s->mutex);
    // Counted before the wait, so previews() already includes a request that is being held.
    ++s->previews;
    // Waiting gives up the mutex, so other handlers and the setters go on working during a hold.
    // The blocker is read after it, and one set meanwhile is still answered.
    s->released.wait(lock, [&] { return !s->holdPreview; });
    return Reply::json(Json{{"blocker", s->blocker ? Json(*s->blocker) : Json(nullptr)}});
  });
  server.on("POST", "/api/v1/migration/start", [s](const RecordedRequest& request) {
    std::lock_guard lock(s->mutex);
    s->start = request.json();
    return Reply::json(Json::object());
  });
  server.on("GET", "/api/v1/migration/status", [s](const RecordedRequest&) {
    std::lock_guard lock(s->mutex);
    return Reply::json(Json{{"status", s->status}});
  });
  server.on("POST", "/api/v1/migration/retry", [s](const RecordedRequest&) {
    std::lock_guard lock(s->mutex);
    s->status = "Running";
    return Reply::json(Json::object());
  });
  server.on("POST", "/api/v1/migration/batch", [s](const RecordedRequest& request) {
    const Json body = request.json();
    std::lock_guard lock(s->mutex);
    for (const auto& [kind, list] : body.items()) {
      if (kind == "businessId" || !list.is_array()) continue;
      // An empty list is logged too, as a batch of size 0.
      s->batches.emplace_back(kind, list.size());
      s->receivedCounts[kind] += list.size();
      for (const Json& record : list) s->records[kind][keyOf(kind, record)] = record;
    }
    // The records are already stored at this point, so a dropped answer leaves the client unsure
    // about data the server holds. With dropBatchAnswers(2, 1) the first batch is answered, the
    // next two are dropped and the fourth is answered again.
    if (s->dropCount > 0) {
      if (s->dropAfter > 0) {
        --s->dropAfter;
      } else {
        --s->dropCount;
        return Reply::dropped();
      }
    }
    return Reply::json(Json::object());
  });
  server.on("POST", "/api/v1/migration/verify", [s](const RecordedRequest& request) {
    const Json expected = request.json().at("expected");
    std::lock_guard lock(s->mutex);
    if (s->verdict) return Reply::json(*s->verdict);
    std::size_t customers = 0;
    std::size_t suppliers = 0;
    // A party of any kind other than "Customer" counts as a supplier.
    for (const auto& [id, party] : s->records["parties"]) {
      (party.value("kind", std::string()) == "Customer" ? customers : suppliers) += 1;
    }
    const std::vector<std::pair<std::string, std::size_t>> held{
        {"customers", customers},
        {"suppliers", suppliers},
        {"cashAccounts", s->records["cashAccounts"].size()},
        {"categories", s->records["categories"].size()},
        {"transactions", s->records["transactions"].size()}};
    Json differences = Json::array();
    for (const auto& [item, actual] : held) {
      // An item missing from "expected" counts as 0. With 3 customers expected and 2 held, the
      // difference reads item "customers", expected 3, actual 2.
      if (expected.value(item, std::size_t{0}) != actual) {
        differences.push_back(Json{{"item", item}, {"expected", expected.at(item)},
                                   {"actual", actual}});
      }
    }
    return Reply::json(Json{{"verified", differences.empty()}, {"differences", differences}});
  });
}

// Without this release, a preview still on hold would wait forever, as nobody could call
// releasePreview() any more.
FakeMigrationServer::~FakeMigrationServer() { releasePreview(); }

void FakeMigrationServer::holdPreview() {
  std::lock_guard lock(state_->mutex);
  state_->holdPreview = true;
}
void FakeMigrationServer::releasePreview() {
  {
    // The flag changes under the mutex so that a preview between its check and its sleep cannot
    // miss the wake-up.
    std::lock_guard lock(state_->mutex);
    state_->holdPreview = false;
  }
  state_->released.notify_all();
}
int FakeMigrationServer::previews() const {
  std::lock_guard lock(state_->mutex);
  return state_->previews;
}

void FakeMigrationServer::setBlocker(std::optional<std::string> blocker) {
  std::lock_guard lock(state_->mutex);
  state_->blocker = std::move(blocker);
}
void FakeMigrationServer::setStatus(std::string status) {
  std::lock_guard lock(state_->mutex);
  state_->status = std::move(status);
}
void FakeMigrationServer::setVerdict(const Json& verdict) {
  std::lock_guard lock(state_->mutex);
  state_->verdict = verdict;
}
void FakeMigrationServer::dropBatchAnswers(int count, int after) {
  std::lock_guard lock(state_->mutex);
  state_->dropCount = count;
  state_->dropAfter = after;
}
std::size_t FakeMigrationServer::held(const std::string& kind) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->records.find(kind);
  return found == state_->records.end() ? 0 : found->second.size();
}
std::size_t FakeMigrationServer::received(const std::string& kind) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->receivedCounts.find(kind);
  return found == state_->receivedCounts.end() ? 0 : found->second;
}
std::vector<std::pair<std::string, std::size_t>> FakeMigrationServer::batches() const {
  std::lock_guard lock(state_->mutex);
  return state_->batches;
}
std::optional<Json> FakeMigrationServer::record(const std::string& kind,
                                                const std::string& id) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->records.find(kind);
  if (found == state_->records.end()) return std::nullopt;
  const auto entry = found->second.find(id);
  if (entry == found->second.end()) return std::nullopt;
  return entry->second;
}
std::optional<Json> FakeMigrationServer::startBody() const {
  std::lock_guard lock(state_->mutex);
  return state_->start;
}

}  // namespace quenvar::testing
