// FakeServerBooks: the books behind a FakeSyncServer, kept by the real posting engine, so that a
// test can post offline on the device, sync, and compare the device's books with the server's.
//
// It holds a database file of its own (the server's), in which every business is a device-mode
// business (mode "local"): the engine numbers the documents there, as the server does. Installed
// on a FakeSyncServer it becomes its judge and record maker:
// - a pushed change is parsed from its payload (the request bodies the ledger client and the
//   offline queue send) and applied through the engine in one transaction: parties (create,
//   update, archive, link), items (create, update) and the postings "transaction.sale",
//   ".income", ".expense", ".purchase", ".customerPayment", ".supplierPayment", ".invoice",
//   ".offset", ".cashMovement" and ".reverse" (entity id: the transaction reversed);
// - a refusal of the engine is a "rejected" verdict with the engine's code and message, and
//   leaves the books as they were; a payload that cannot be read is rejected as
//   "validation_failed";
// - an ".update" of a party or an item whose "rowVersion" is not the one the server holds is a
//   "conflict" with the server's record as "current" (a null or blank one is not checked);
// - after an applied change, every record of the business whose server form changed is added to
//   the change feed, in the shapes the replica writer maps ("Business", "Account", "CashAccount",
//   "Category", "FiscalYear", "ExchangeRate", "Customer", "Supplier", "Item",
//   "FinancialTransaction" with its lines, invoice and payment).
// A change id is judged once (FakeSyncServer); a repeated client request identifier gives the
// earlier transaction (the engine), so nothing is posted twice.
//
// The server's books are guarded by a lock of their own: the methods may be called from the test
// and from the server's threads.
#pragma once

#include "database/tables.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/clock.h"
#include "platform/sql.h"
#include "support/fake_sync_server.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::testing {

class FakeServerBooks {
 public:
  // Opens (creates) the server's database at `path` and becomes `server`'s judge and maker.
  FakeServerBooks(FakeSyncServer& server, const std::string& path, const Clock& clock);
  ~FakeServerBooks();
  FakeServerBooks(const FakeServerBooks&) = delete;
  FakeServerBooks& operator=(const FakeServerBooks&) = delete;

  // A new server business with its chart, categories and first cash box; its records go to the
  // feed (what a device's first pull brings). Returns its id.
  std::string createBusiness(const std::string& name, const std::string& baseCurrencyCode,
                             int fiscalYearStartMonth = 1);

  // Runs `work` on the server's books under their lock, then adds what changed to the feed.
  void write(const std::string& businessId,
             const std::function<void(Sql& sql, LocalPostingEngine& engine)>& work);
  // Runs `read` on the server's books under their lock.
  template <typename F>
  auto read(F read) {
    std::lock_guard lock(mutex_);
    return read(*sql_, engine_);
  }

  // The server's record of an entity as the feed carries it; none when it has none.
  std::optional<nlohmann::ordered_json> record(const std::string& businessId,
                                               const std::string& entityType,
                                               const std::string& entityId);

 private:
  PushVerdict judge(const std::string& businessId, const nlohmann::ordered_json& change);
  // Adds the records of the business whose server form changed since they were last published.
  void publish(const std::string& businessId);

  FakeSyncServer& server_;
  const Clock& clock_;
  std::recursive_mutex mutex_;
  int owner_ = 0;
  DatabaseTables tables_{&owner_};
  std::unique_ptr<Sql> sql_;
  LocalPostingEngine engine_;
  // entity type + id -> the JSON text last added to the feed
  std::map<std::string, std::string> published_;
};

}  // namespace quenvar::testing
