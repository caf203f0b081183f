/*
 * Checks how the state container wires the offline ledger together. The fixture overrides the
 * database, configuration and clock, and the tests read the repository, engine, reader, queue and
 * sync engine built on top of them. They compare pointers to see which objects are shared, which
 * are rebuilt after an invalidation, and that objects already handed out keep working once the
 * container is gone.
 */
#include "books/ledger_providers.h"

#include "books/offline_ledger_repository.h"
#include "core/app_config.h"
#include "database/app_database.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "services/shared_providers.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"
#include "sync/sync_transport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>

namespace quenvar::offline_ledger_providers_test {

using namespace std::chrono_literals;

class OfflineLedgerProvidersTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration: dir_ must exist before the database
  // path is taken from it, and db_ and clock_ before the overrides that hand them out.
  OfflineLedgerProvidersTest()
      : db_(std::make_shared<AppDatabase>(dir_.filePath("quenvar.sqlite").toStdString())),
        clock_(std::make_shared<FakeClock>(std::chrono::sys_days{std::chrono::year{2024} / 5 / 10} +
                                           9h)),
        container_(std::make_unique<StateContainer>(std::vector<Override>{
            databaseProvider.overrideWithValue(db_),
            configProvider.overrideWithValue(AppConfig{std::string("https://ledger.invalid")}),
            clockProvider.overrideWithValue(std::shared_ptr<const Clock>(clock_)),
        })) {}
  // The container is dropped before the database is closed, so nothing it provides is left on a
  // closed database.
  ~OfflineLedgerProvidersTest() override {
    container_.reset();
    db_->close();
  }

  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<FakeClock> clock_;
  std::unique_ptr<StateContainer> container_;
};

TEST_F(OfflineLedgerProvidersTest, TheLedgerInterfaceIsBuiltFromTheSharedObjects) {
  auto ledger = std::dynamic_pointer_cast<OfflineLedgerRepository>(
      container_->read(ledgerRepositoryProvider));
  ASSERT_NE(ledger, nullptr);
  const auto& parts = ledger->parts();
  // Pointer equality shows that the repository uses the container's own objects and not second
  // copies of them.
  EXPECT_EQ(parts.database, db_);
  EXPECT_EQ(parts.engine, container_->read(localPostingEngineProvider));
  EXPECT_EQ(parts.reader, container_->read(localLedgerReaderProvider));
  EXPECT_EQ(parts.queue, container_->read(syncQueueRepositoryProvider));
  EXPECT_EQ(parts.sync, container_->read(syncEngineProvider));
  EXPECT_EQ(parts.server.apiClient().baseUrl(), "https://ledger.invalid/api/v1");
  EXPECT_EQ(&parts.queue->clock(), clock_.get());

  // The engine posts with the container's clock into the container's database.
  auto engine = parts.engine;
  const std::string shop = runToCompletion(db_->transaction(
      [engine](Sql& sql) { return engine->createBusiness(sql, "Shop", "AFN", 1); }));
  auto reader = container_->read(localLedgerReaderProvider);
  EXPECT_FALSE(runToCompletion(reader->cashAccounts(shop)).empty());
}

TEST_F(OfflineLedgerProvidersTest, ANewServerRebuildsTheServerSideAndKeepsTheDeviceSide) {
  auto ledger = container_->read(ledgerRepositoryProvider);
  auto engine = container_->read(localPostingEngineProvider);
  auto reader = container_->read(localLedgerReaderProvider);
  auto queue = container_->read(syncQueueRepositoryProvider);
  auto sync = container_->read(syncEngineProvider);

  // The old objects stay held in the locals above. A rebuilt object therefore can't land at the
  // same address and pass for the old one.
  container_->invalidate(apiClientProvider);
  EXPECT_NE(container_->read(ledgerRepositoryProvider), ledger);
  EXPECT_NE(container_->read(syncEngineProvider), sync);
  EXPECT_EQ(container_->read(localPostingEngineProvider), engine);
  EXPECT_EQ(container_->read(localLedgerReaderProvider), reader);
  EXPECT_EQ(container_->read(syncQueueRepositoryProvider), queue);

  // Takes the current repository first. Compared with the one from the start of the test, the next
  // check would pass even if nothing were rebuilt.
  ledger = container_->read(ledgerRepositoryProvider);
  container_->invalidate(databaseProvider);  // as after a restore
  EXPECT_NE(container_->read(ledgerRepositoryProvider), ledger);
  EXPECT_NE(container_->read(localPostingEngineProvider), engine);
  EXPECT_NE(container_->read(localLedgerReaderProvider), reader);
  EXPECT_NE(container_->read(syncQueueRepositoryProvider), queue);
}

TEST_F(OfflineLedgerProvidersTest, ObjectsOutliveTheirContainer) {
  auto engine = container_->read(localPostingEngineProvider);
  auto ledger = container_->read(ledgerRepositoryProvider);
  // From here the engine and the ledger live only through the shared pointers held by the test and
  // by each other.
  container_.reset();
  // The engine still holds the database and the clock it was made with.
  const std::string shop = runToCompletion(db_->transaction(
      [engine](Sql& sql) { return engine->createBusiness(sql, "Shop", "AFN", 1); }));
  auto categories = ledger->categories(shop);
  EXPECT_FALSE(runToCompletion(std::move(categories)).empty());
}

}  // namespace quenvar::offline_ledger_providers_test
