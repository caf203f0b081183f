#include "backup/kelvo_import.h"

#include "backup_fixture.h"
#include "books/offline_ledger_repository.h"
#include "core/api_client.h"
#include "core/api_exception.h"
#include "ledger/ledger_repository.h"
#include "ledger/local/local_ledger_reader.h"
#include "platform/uuid.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"
#include "sync/sync_transport.h"

#include <QElapsedTimer>

#include <functional>
#include <utility>

namespace quenvar::backup_test {

using namespace std::chrono;

// The device's real ledger interface over a real file, with a device-mode business.
class KelvoImporterTest : public BackupFolderTest {
 protected:
  void SetUp() override {
    BackupFolderTest::SetUp();
    db_ = std::make_shared<AppDatabase>(path("quenvar.sqlite").toStdString());
    engine_ = std::make_shared<LocalPostingEngine>(*db_);
    auto reader = std::make_shared<LocalLedgerReader>(db_, engine_);
    auto queue = std::make_shared<SyncQueueRepository>(*db_, SystemClock::instance());
    ApiClient client = ApiClient::unconfigured();
    auto sync = std::make_shared<SyncEngine>(*db_, std::make_shared<ApiSyncTransport>(client));
    ledger_ = std::make_shared<OfflineLedgerRepository>(LedgerRepository(client), db_, engine_,
                                                        reader, queue, sync);
  }
  void TearDown() override {
    ledger_.reset();
    db_->close();
    BackupFolderTest::TearDown();
  }

  std::string business(const std::string& name) {
    auto engine = engine_;
    return runToCompletion(db_->transaction([engine, name](Sql& sql) {
      return engine->createBusiness(sql, name, "AFN", 1, std::string("en"));
    }));
  }
  std::int64_t count(const std::string& table, const std::string& businessId) {
    return runToCompletion(db_->run([table, businessId](Sql& sql) {
      return sql
          .selectSingle("SELECT COUNT(*) AS n FROM " + table + " WHERE business_id = ?",
                        {businessId})
          .integer("n");
    }));
  }

  static KelvoFile file() {
    KelvoFile f;
    f.customers = {{1, "Ahmad", "0700123456", "Afghani"}, {2, "Karim", std::nullopt, "Afghani"}};
    f.entries = {
        {10, 1, true, Decimal(100), year{2024} / 1 / 2, "Afghani", "rice"},
        {11, 2, false, Decimal(40), year{2024} / 1 / 3, "Afghani", std::nullopt},
    };
    f.cashFlows = {
        {1, true, "Kelvo income", Decimal(20), year{2024} / 1 / 4, "Afghani", std::nullopt},
        {2, false, "Office supplies", Decimal(5), year{2024} / 1 / 5, "Afghani", "paper"},
        {3, false, "office supplies", Decimal(6), year{2024} / 1 / 6, "Afghani", std::nullopt},
        {4, true, "Office supplies", Decimal(7), year{2024} / 1 / 7, "Afghani", std::nullopt},
    };
    return f;
  }

  KelvoImportResult import(const std::string& businessId, std::vector<std::int64_t>* steps) {
    KelvoImporter importer(ledger_);
    return runToCompletion(importer.run(businessId, "AFN", file(), {{2, "+93700111222"}},
                                        [steps](std::int64_t done, std::int64_t total) {
                                          if (steps) steps->push_back(done * 100 + total);
                                        }));
  }

  // Runs `body` and counts the commits that wrote `table`, with the most there may be if the
  // import's rows are its group's own writes: a group lasts two seconds at least (short of 5,000
  // rows), so one commit per two seconds of the run, and one more.
  std::pair<int, qint64> commitsWriting(const std::string& table,
                                        const std::function<void()>& body) {
    int commits = 0;
    QElapsedTimer running;
    running.start();
    const QMetaObject::Connection counting = QObject::connect(
        db_.get(), &AppDatabase::tablesChanged, [&commits, &table](const TableSet& tables) {
          if (tables.count(table) > 0) ++commits;
        });
    body();
    QObject::disconnect(counting);
    return {commits, 2 + running.elapsed() / 2000};
  }

  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<LocalPostingEngine> engine_;
  std::shared_ptr<LedgerApi> ledger_;
};

TEST_F(KelvoImporterTest, ASecondImportAddsNothingAndAnotherBusinessGetsItsOwn) {
  const std::string shop = business("Shop");
  std::vector<std::int64_t> steps;
  const KelvoImportResult first = import(shop, &steps);
  EXPECT_EQ(first, (KelvoImportResult{2, 1, 1, 2, 2}));
  EXPECT_EQ(steps, (std::vector<std::int64_t>{108, 208, 308, 408, 508, 608, 708, 808}));
  const auto parties = count("ledger_parties", shop);
  const auto transactions = count("ledger_transactions", shop);
  const auto categories = count("ledger_categories", shop);
  const auto cash = count("ledger_cash_accounts", shop);
  EXPECT_EQ(parties, 2);
  EXPECT_EQ(transactions, 6);

  EXPECT_EQ(import(shop, nullptr), first);
  EXPECT_EQ(count("ledger_parties", shop), parties);
  EXPECT_EQ(count("ledger_transactions", shop), transactions);
  EXPECT_EQ(count("ledger_categories", shop), categories);
  EXPECT_EQ(count("ledger_cash_accounts", shop), cash);

  // The sale: kind "Cash", description and reference from the Kelvo row, its name-based id.
  const auto sale = runToCompletion(db_->run([shop](Sql& sql) {
    return sql.selectSingle(
        "SELECT sale_kind, description, reference, client_request_id, amount_minor FROM "
        "ledger_transactions WHERE business_id = ? AND type = 'Sale'",
        {shop});
  }));
  EXPECT_EQ(sale.text("sale_kind"), "Cash");
  EXPECT_EQ(sale.text("description"), "rice");
  EXPECT_EQ(sale.text("reference"), "Kelvo 10");
  EXPECT_EQ(sale.integer("amount_minor"), 1000000);
  EXPECT_EQ(sale.text("client_request_id"),
            uuid::v5(uuid::kNamespaceUrl, "kelvo:" + shop + ":Transactions:10"));
  // Income and expense categories of one name stay apart; letter case does not.
  const auto officeCategories = runToCompletion(db_->run([shop](Sql& sql) {
    return sql.selectSingle(
                  "SELECT COUNT(*) AS n FROM ledger_categories WHERE business_id = ? AND "
                  "lower(name) = 'office supplies'",
                  {shop})
        .integer("n");
  }));
  EXPECT_EQ(officeCategories, 2);

  const std::string other = business("Other");
  EXPECT_EQ(import(other, nullptr), first);
  EXPECT_EQ(count("ledger_parties", other), 2);
  EXPECT_EQ(count("ledger_parties", shop), 2);
}

TEST_F(KelvoImporterTest, ARefusalEndsTheRunAndARetryCompletesIt) {
  const std::string shop = business("Shop");
  KelvoFile broken = file();
  broken.customers[1].name = "";  // the engine refuses a customer without a name
  KelvoImporter importer(ledger_);
  EXPECT_THROW(runToCompletion(importer.run(shop, "AFN", broken, {{2, "+93700111222"}}, {})),
               ApiException);
  EXPECT_EQ(count("ledger_parties", shop), 1);
  EXPECT_EQ(import(shop, nullptr), (KelvoImportResult{2, 1, 1, 2, 2}));
  EXPECT_EQ(count("ledger_parties", shop), 2);
}

// Rows are written many to a transaction: a row that fails in the middle of one leaves every
// row before it written (the progress names it: the last row reported is the one before it), and
// the import of the mended file adds only the rows that were missing.
TEST_F(KelvoImporterTest, ARowThatFailsInTheMiddleOfAGroupLeavesTheRowsBeforeItWritten) {
  const std::string shop = business("Shop");
  KelvoFile big = file();
  big.entries.clear();
  big.cashFlows.clear();
  constexpr int kEntries = 1200;
  constexpr int kFailing = 700;
  for (int i = 0; i < kEntries; ++i) {
    big.entries.push_back({100 + i, 1 + i % 2, i % 3 != 0, Decimal(10 + i), year{2024} / 1 / 2,
                           "Afghani", std::nullopt});
  }
  KelvoFile broken = big;
  broken.entries[kFailing].amount = Decimal(-5);  // the engine refuses a negative amount
  std::int64_t lastDone = 0;
  KelvoImporter importer(ledger_);
  EXPECT_THROW(runToCompletion(importer.run(shop, "AFN", broken, {{2, "+93700111222"}},
                                            [&lastDone](std::int64_t done, std::int64_t) {
                                              lastDone = done;
                                            })),
               ApiException);
  EXPECT_EQ(lastDone, 2 + kFailing);  // two customers and the entries before the failing one
  EXPECT_EQ(count("ledger_transactions", shop), kFailing);
  EXPECT_EQ(count("ledger_parties", shop), 2);

  // The rows are the group's own writes: they reach the file at the group's ends, not a batch of
  // twenty at a time (the 500 missing rows would be 25 commits).
  KelvoImportResult result;
  const auto [commits, most] = commitsWriting("ledger_transactions", [&] {
    result = runToCompletion(importer.run(shop, "AFN", big, {{2, "+93700111222"}}, {}));
  });
  EXPECT_GE(commits, 1);
  EXPECT_LE(commits, most);
  EXPECT_EQ(result.debts + result.payments, kEntries);
  EXPECT_EQ(count("ledger_transactions", shop), kEntries);
  EXPECT_EQ(count("ledger_parties", shop), 2);
  // No group is left open after a failed run or a finished one.
  EXPECT_FALSE(runToCompletion(db_->run([](Sql& sql) { return sql.inTransaction(); })));
}

// The customers are the group's own writes too: 300 of them reach the file at the group's ends,
// not one commit each.
TEST_F(KelvoImporterTest, ImportedCustomersReachTheFileAtTheGroupsEnds) {
  const std::string shop = business("Shop");
  KelvoFile customers;
  for (int i = 1; i <= 300; ++i) {
    const std::string number = std::to_string(100000 + i);  // six digits
    customers.customers.push_back({i, "Customer " + std::to_string(i), "0700" + number, "Afghani"});
  }
  KelvoImporter importer(ledger_);
  const auto [commits, most] = commitsWriting(
      "ledger_parties", [&] { runToCompletion(importer.run(shop, "AFN", customers, {}, {})); });
  EXPECT_GE(commits, 1);
  EXPECT_LE(commits, most);
  EXPECT_EQ(count("ledger_parties", shop), 300);
}

}  // namespace quenvar::backup_test
