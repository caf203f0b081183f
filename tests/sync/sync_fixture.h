// The shared set-up of the sync tests: a real database file in a temporary folder, a fake clock, a
// loopback server playing the sync endpoints with bearer tokens, and a sync engine over them.
#pragma once

#include "core/api_client.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/json_read.h"
#include "support/fake_sync_server.h"
#include "support/quick_client.h"
#include "support/test_server.h"
#include "support/test_token_source.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace quenvar::testing {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// 2025-03-01T08:00:00Z
inline std::chrono::system_clock::time_point syncTestStart() {
  // sys_days counts from midnight UTC, so adding 8h gives the same instant whatever time zone the
  // test machine uses.
  return std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 8h;
}

// Every test gets its own folder, database, server and engine, so no rows or recorded requests
// carry over. Tests call the engine through run and look at the tables through job.
class SyncFixture : public ::testing::Test {
 protected:
  SyncFixture()
      : db_(dir_.filePath("quenvar.sqlite").toStdString()),
        clock_(syncTestStart()),
        fake_(server_),
        client_(server_.url(), quickClientOptions()),
        tokens_(std::make_shared<TestTokenSource>(client_, "access-1", "refresh-1")),
        transport_(std::make_shared<ApiSyncTransport>(client_)),
        engine_(db_, transport_, clock_),
        queue_(db_, clock_) {
    // The same token pair goes to the server and to the client's token source; if they differed,
    // the client would start with a token the server was not told about.
    server_.enableBearerTokens("access-1", "refresh-1");
    client_.setTokenSource(tokens_);
  }
  // Members are destroyed after this body, so the file is closed while dir_ still exists.
  ~SyncFixture() override { db_.close(); }

  template <typename T>
  T run(QCoro::Task<T>&& task) {
    return runToCompletion(std::move(task));
  }
  template <typename F>
  auto job(F f) {
    // The call returns only with the job's result, so a lambda passed here may capture the
    // caller's locals by reference.
    return runToCompletion(db_.run(std::move(f)));
  }

  // A server business with a replica (mode "cloud"), or a device business (mode "local").
  void addBusiness(const std::string& id, const std::string& mode = "cloud",
                   const std::string& base = "AFN") {
    job([id, mode, base, now = syncTimestamp(clock_)](Sql& sql) {
      LedgerBusinessesCompanion row =
          LedgerBusinessesCompanion::insert(id, "Shop " + id, base, now);
      // The mode decides whether changes can be queued: enqueue refuses a "local" business with
      // std::invalid_argument.
      row.mode = mode;
      LedgerBusinesses().insert(sql, row);
    });
  }

  // Queues a change the way the ledger repository does.
  std::string enqueue(const std::string& businessId, const std::string& entityId,
                      const std::string& operation = "customer.update",
                      const std::string& entityType = "Customer", Json payload = Json::object()) {
    return job([this, businessId, entityId, operation, entityType,
                payload = std::move(payload)](Sql& sql) {
      // The repository writes through the Sql of an open transaction, so the queue row is
      // committed or rolled back together with the caller's other writes.
      return sql.transaction([&](Sql& s) {
        return queue_.enqueue(s, QueuedChange{businessId, entityId, entityType, operation},
                              payload);
      });
    });
  }

  std::vector<SyncQueueEntry> rows(const std::string& businessId) {
    return job([businessId](Sql& sql) {
      // Rows queued without advancing the fake clock share one created_at, so the id settles their
      // order.
      return SyncQueue().select(sql, Where{"business_id = ?", {businessId}},
                                "created_at ASC, id ASC");
    });
  }
  SyncQueueEntry row(const std::string& id) {
    // For a row that has to exist; metadata below is the form that allows a missing row.
    return job([id](Sql& sql) { return SyncQueue().selectSingle(sql, Where{"id = ?", {id}}); });
  }
  std::optional<SyncMetadataEntry> metadata(const std::string& businessId) {
    return job([businessId](Sql& sql) {
      return SyncMetadata().selectOptional(sql, Where{"business_id = ?", {businessId}});
    });
  }
  std::size_t pushRequests() const {
    std::size_t n = 0;
    // The comparison adds 0 or 1: two push POSTs and one feed read give 2.
    for (const auto& r : server_.requests())
      n += r.method == "POST" && r.path.find("/sync/push") != std::string::npos;
    return n;
  }

  // The order of these members matters, because they are built from top to bottom: db_ needs the
  // path of dir_, client_ the address of server_, and engine_ the database, transport and clock
  // above it.
  QTemporaryDir dir_;
  AppDatabase db_;
  FakeClock clock_;
  TestServer server_;
  FakeSyncServer fake_;
  ApiClient client_;
  std::shared_ptr<TestTokenSource> tokens_;
  std::shared_ptr<ApiSyncTransport> transport_;
  SyncEngine engine_;
  SyncQueueRepository queue_;
};

}  // namespace quenvar::testing
