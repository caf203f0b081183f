/*
 * Exercises the repository that decides, for each call, whether a book is served from the device
 * or from the server. The fixture joins a real database, engine, reader and queue with a loopback
 * server, and the mode in ledger_businesses selects the path. A "local" book stays on the device.
 * A "cloud" book pushes its queue, then writes to the server, and when the server can't be reached
 * posts into the replica and queues the change. A business without a local row has only the
 * server. Tests check the returned record, the local tables, the queue rows and the requests
 * received.
 */
#include "books/offline_ledger_repository.h"

#include "core/api_client.h"
#include "core/api_exception.h"
#include "database/app_database.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/uuid.h"
#include "support/api_failure.h"
#include "support/fake_sync_server.h"
#include "support/quick_client.h"
#include "support/test_server.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"
#include "sync/sync_transport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::apiFailure;
using testing::FakeSyncServer;
using testing::Reply;
using testing::TestServer;
using Json = nlohmann::ordered_json;

// Builds the date without checking it, so callers must pass a day that exists.
year_month_day ymd(int y, unsigned m, unsigned d) { return year{y} / month{m} / day{d}; }

// What the server answers for a posting it accepted.
const Json kServerSale = Json::parse(R"({
  "summary": {"id": "srv-sale-1", "type": "Sale", "status": "Posted", "number": "INV-000042",
              "date": "2024-05-10", "currencyCode": "AFN", "exchangeRate": "1",
              "amount": "150", "baseAmount": "150"},
  "lines": [], "allocations": [], "attachments": []
})");

// A real database file, the real engine, reader and queue, and a loopback server playing the
// server's ledger and sync endpoints. Repositories are made either over that server (online) or
// over a port where nothing listens any more (offline: every request fails with "network").
class OfflineLedgerRepositoryTest : public ::testing::Test {
 protected:
  // The clock starts at 09:00 on 2024-05-10, the day the sales below are dated. Engine, queue and
  // sync engines are built on this one clock and database, so moving clock_ in a test moves it for
  // all of them.
  OfflineLedgerRepositoryTest()
      : clock_(sys_days{ymd(2024, 5, 10)} + 9h),
        db_(std::make_shared<AppDatabase>(dir_.filePath("quenvar.sqlite").toStdString())),
        engine_(std::make_shared<LocalPostingEngine>(*db_, clock_)),
        reader_(std::make_shared<LocalLedgerReader>(db_, engine_)),
        queue_(std::make_shared<SyncQueueRepository>(*db_, clock_)),
        fake_(server_) {
    // The server takes a port and gives it up again at the end of the constructor body. deadUrl_
    // then names an address that was real but no longer answers.
    TestServer gone;
    deadUrl_ = gone.url();
  }
  // A write starts a sync run that goes on after the write returns, with the fixture's clock and
  // database: the runs end before those go.
  ~OfflineLedgerRepositoryTest() override {
    // Any engine may have a run for any business, so each pair is waited for. qWaitFor keeps the
    // event loop turning while it waits, and a run that hangs becomes a test failure after 30
    // seconds.
    for (const auto& sync : engines_) {
      for (const std::string& shop : shops_) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sync->isRunning(shop); }, 30000)) << shop;
      }
    }
    db_->close();
  }

  // Each call makes a new client and sync engine over the shared database, engine, reader and
  // queue. The sync engine is also kept in engines_, so that its run can still be watched and
  // awaited after the repository is dropped.
  std::shared_ptr<OfflineLedgerRepository> repository(bool online) {
    ApiClient client(online ? server_.url() : deadUrl_, testing::quickClientOptions());
    auto sync =
        std::make_shared<SyncEngine>(*db_, std::make_shared<ApiSyncTransport>(client), clock_);
    engines_.push_back(sync);
    return std::make_shared<OfflineLedgerRepository>(LedgerRepository(client), db_, engine_,
                                                     reader_, queue_, sync);
  }
  std::shared_ptr<OfflineLedgerRepository> online() { return repository(true); }
  // Whether a sync run of the business is going. A write starts its run just before it returns,
  // and the run is registered at once, so right after a write this says whether it started one.
  bool syncGoing(const std::string& businessId) const {
    return std::any_of(engines_.begin(), engines_.end(),
                       [&](const auto& sync) { return sync->isRunning(businessId); });
  }
  std::shared_ptr<OfflineLedgerRepository> offline() { return repository(false); }

  // Runs f on the database and waits for it, returning what f returns. Tests use it to look behind
  // the repository or to prepare rows it would not write itself.
  template <typename F>
  auto job(F f) {
    return runToCompletion(db_->run(std::move(f)));
  }

  // A business made by the engine (chart, English categories, cash box) in the given mode.
  std::string business(const std::string& mode) {
    auto engine = engine_;
    std::string shop = job([engine, mode](Sql& sql) {
      std::string id = engine->createBusiness(sql, "Shop", "AFN", 1, std::string("en"));
      // Writing the mode directly gives a "cloud" business with a filled replica, without any move
      // or sync beforehand.
      sql.execute("UPDATE ledger_businesses SET mode = ? WHERE id = ?", {mode, id});
      return id;
    });
    // The destructor waits only for businesses listed here.
    shops_.push_back(shop);
    return shop;
  }
  // Each call adds another customer, with a new id. It goes straight to the engine, so no queue
  // row and no request result from it.
  std::string customer(const std::string& businessId) {
    auto engine = engine_;
    return job([engine, businessId](Sql& sql) {
      PartyInput input;
      input.name = "Karim";
      input.currencyCode = "AFN";
      input.phone = "0791234567";
      return engine->createParty(sql, businessId, LocalPartyKind::customer, uuid::v4(), input);
    });
  }
  // Ordering by name makes the choice the same in each run, since the names are fixed by the
  // language while the ids are not.
  std::string incomeCategory(const std::string& businessId) {
    return job([businessId](Sql& sql) {
      return sql
          .selectSingle(
              "SELECT id FROM ledger_categories WHERE business_id = ? AND kind = 'Income' "
              "ORDER BY name LIMIT 1",
              {businessId})
          .text("id");
    });
  }
  // A sale on credit: it names a customer and no cash account, which leaves the whole amount open.
  // Calling it also writes a new customer into the given business, a side effect that shows in
  // party counts. The fresh clientRequestId becomes the transaction's id when the sale is posted
  // locally.
  OperationBodyArgs sale(const std::string& businessId, const char* amount = "150") {
    OperationBodyArgs args{};
    args.date = ymd(2024, 5, 10);
    args.amount = Decimal::parse(amount);
    args.categoryId = incomeCategory(businessId);
    args.customerId = customer(businessId);
    args.description = "Rice";
    args.clientRequestId = uuid::v4();
    return args;
  }
  // Rows made at the same clock reading are ordered by id. A test that relies on the order of its
  // writes has to advance the clock between them.
  std::vector<SyncQueueEntry> queueRows(const std::string& businessId) {
    return job([businessId](Sql& sql) {
      return SyncQueue().select(sql, Where{"business_id = ?", {businessId}},
                                "created_at ASC, id ASC");
    });
  }
  std::int64_t count(const std::string& table, const std::string& businessId) {
    return job([table, businessId](Sql& sql) {
      return sql
          .selectSingle("SELECT COUNT(*) AS n FROM " + table + " WHERE business_id = ?",
                        {businessId})
          .integer("n");
    });
  }
  // Sales sent to the server for a business.
  std::size_t salesSent(const std::string& businessId) {
    return server_.count("POST", "/api/v1/businesses/" + businessId + "/transactions/sales");
  }
  // The payload is compared as text, so the order of the keys has to match too. Pass `untried` as
  // false for a row that a later write has already tried to push, since its status and attempts
  // have changed by then.
  void expectQueued(const SyncQueueEntry& row, const std::string& operation,
                    const std::string& entityType, const std::string& entityId, const Json& payload,
                    bool untried = true) {
    EXPECT_EQ(row.operation, operation);
    EXPECT_EQ(row.entityType, entityType);
    EXPECT_EQ(row.entityId, entityId);
    EXPECT_EQ(row.payloadJson, payload.dump());
    EXPECT_EQ(row.id, row.idempotencyKey);
    if (!untried) return;
    EXPECT_EQ(row.status, SyncStatus::pendingUpload);
    EXPECT_EQ(row.attempts, 0);
  }

  // Declared first, so the directory is removed last, after the database file in it has been
  // closed.
  QTemporaryDir dir_;
  FakeClock clock_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<LocalPostingEngine> engine_;
  std::shared_ptr<LocalLedgerReader> reader_;
  std::shared_ptr<SyncQueueRepository> queue_;
  // Must come before fake_, which is built on it.
  TestServer server_;
  FakeSyncServer fake_;
  std::string deadUrl_;
  std::vector<std::shared_ptr<SyncEngine>> engines_;
  std::vector<std::string> shops_;
};

// ---- device mode
// ---------------------------------------------------------------------------------

TEST_F(OfflineLedgerRepositoryTest, DeviceBusinessNeverAsksTheServerAndQueuesNothing) {
  const std::string shop = business("local");
  auto ledger = online();  // a reachable server that must never be asked

  PartyInput karim;
  karim.name = "Karim";
  karim.currencyCode = "AFN";
  karim.phone = "0791234567";
  karim.clientRequestId = uuid::v4();
  const Party saved = runToCompletion(ledger->saveParty(shop, PartyKind::customer, karim));
  // The form's identifier becomes the party's id.
  EXPECT_EQ(saved.id, *karim.clientRequestId);

  OperationBodyArgs args = sale(shop);
  // sale() has added a customer of its own. The sale goes to the saved one instead, but both
  // remain, which is why two customers are counted below.
  args.customerId = saved.id;
  const TransactionDetails posted =
      runToCompletion(ledger->recordOperation(shop, OperationKind::sale, args));
  EXPECT_EQ(posted.summary.id, args.clientRequestId);
  EXPECT_EQ(posted.summary.number, "INV-000001");  // device mode numbers its documents

  const TransactionDetails reversal =
      runToCompletion(ledger->reverse(shop, posted.summary.id, std::string("Typed twice")));
  EXPECT_EQ(reversal.summary.type, "Reversal");

  const Paged<Party> customers =
      runToCompletion(ledger->parties(shop, PartyKind::customer, 50, PartyListFilter{}));
  EXPECT_EQ(customers.totalCount, 2);
  const Paged<TransactionSummary> page =
      runToCompletion(ledger->transactions(shop, TransactionsQueryArgs{}));
  // The sale and its reversal: reversing adds a transaction and keeps the first.
  EXPECT_EQ(page.totalCount, 2);

  NewCashAccountBodyArgs azizi{};
  azizi.name = "Azizi Bank";
  azizi.isBank = true;
  azizi.currencyCode = "AFN";
  const CashAccountInfo bank = runToCompletion(ledger->createCashAccount(shop, azizi));
  EXPECT_TRUE(bank.isBank);
  const CategoryInfo rent =
      runToCompletion(ledger->saveCategory(shop, CategoryInput{.isIncome = false, .name = "Rent"}));
  EXPECT_EQ(rent.name, "Rent");
  ItemInput riceInput{};
  riceInput.name = "Rice";
  riceInput.kind = "Goods";
  // No existing item is passed, so this creates one under the given id.
  const ItemInfo rice =
      runToCompletion(ledger->saveItem(shop, riceInput, uuid::v7(), std::nullopt));
  EXPECT_EQ(rice.name, "Rice");

  // Attachments exist only on the server: "network", without status, message or field errors.
  const ApiException attach =
      apiFailure(ledger->attach(shop, posted.summary.id, QByteArray("pdf"), "r.pdf"));
  EXPECT_EQ(attach.code(), "network");
  EXPECT_EQ(attach.status(), std::nullopt);
  EXPECT_EQ(attach.message(), std::nullopt);
  EXPECT_TRUE(attach.fieldErrors().empty());

  // The server is reachable here, so an empty request log means that the repository chose not to
  // ask. Checking for a running sync as well covers a run that has not sent anything yet.
  EXPECT_FALSE(syncGoing(shop)) << "a write started a sync run";
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(queueRows(shop).empty());
}

TEST_F(OfflineLedgerRepositoryTest, EngineRefusalsBecomeApiExceptions) {
  const std::string shop = business("local");
  auto ledger = online();

  PartyInput blank;
  // A name of spaces only counts as missing.
  blank.name = "   ";
  blank.currencyCode = "AFN";
  const ApiException named = apiFailure(ledger->saveParty(shop, PartyKind::supplier, blank));
  EXPECT_EQ(named.code(), "validation_failed");
  EXPECT_EQ(named.status(), std::nullopt);
  ASSERT_TRUE(named.message().has_value());
  // The same message is given twice, as the general text and under the field, so a form can show
  // it beside the input.
  EXPECT_EQ(named.fieldErrors(), (FieldErrors{{"name", {*named.message()}}}));

  const ApiException unnamed = apiFailure(ledger->reverse(shop, "no-such-id", std::nullopt));
  // A refusal that belongs to no field keeps its own code and has no field errors. The missing
  // status tells it apart from an answer of the server.
  EXPECT_EQ(unnamed.code(), "transaction_not_found");
  EXPECT_EQ(unnamed.message(), "Transaction not found.");
  EXPECT_EQ(unnamed.status(), std::nullopt);
  EXPECT_TRUE(unnamed.fieldErrors().empty());

  // A reader refusal is converted the same way.
  const ApiException missing = apiFailure(ledger->party(shop, PartyKind::customer, "nobody"));
  EXPECT_EQ(missing.code(), "party_not_found");
  EXPECT_TRUE(server_.requests().empty());
}

// ---- a server business without a replica
// ---------------------------------------------------------

TEST_F(OfflineLedgerRepositoryTest,
       BusinessWithoutReplicaReportsTheNetworkFailureAndStoresNothing) {
  const std::string shop = business("local");  // only for a customer and a category to name
  OperationBodyArgs args = sale(shop);
  // No row in ledger_businesses has this id, which is what makes it a business without a replica.
  const std::string serverOnly = "server-only";
  auto ledger = offline();

  EXPECT_EQ(apiFailure(ledger->parties(serverOnly, PartyKind::customer, 50, {})).code(), "network");
  EXPECT_EQ(apiFailure(ledger->recordOperation(serverOnly, OperationKind::sale, args)).code(),
            "network");
  PartyInput karim;
  karim.name = "Karim";
  karim.currencyCode = "AFN";
  karim.phone = "0791234567";
  EXPECT_EQ(apiFailure(ledger->saveParty(serverOnly, PartyKind::customer, karim)).code(),
            "network");

  // After a network failure a "cloud" business would post locally and queue the change. Without a
  // replica there is no book to post into, so the error is the result and all three tables stay
  // empty.
  EXPECT_EQ(count("ledger_transactions", serverOnly), 0);
  EXPECT_EQ(count("ledger_parties", serverOnly), 0);
  EXPECT_EQ(count("sync_queue", serverOnly), 0);
}

TEST_F(OfflineLedgerRepositoryTest, BusinessWithoutReplicaGoesToTheServerAloneWithoutSyncRun) {
  const std::string shop = business("local");
  OperationBodyArgs args = sale(shop);
  // ":id" matches any business, so the same reply would also serve a replica's id.
  server_.reply("POST", "/api/v1/businesses/:id/transactions/sales", Reply::json(kServerSale));

  const TransactionDetails saved =
      runToCompletion(online()->recordOperation("server-only", OperationKind::sale, args));
  EXPECT_EQ(saved.summary.id, "srv-sale-1");
  // A sync run would fill a replica, and this business has none. The write is therefore neither
  // preceded by a push nor followed by a run.
  EXPECT_FALSE(syncGoing("server-only")) << "the write started a sync run";
  EXPECT_TRUE(fake_.feedRequests().empty());
  EXPECT_EQ(server_.count("POST", "/api/v1/businesses/server-only/sync/push"), 0u);
}

// One open charge of a party: a business without a replica asks the server's open items and
// picks the charge (the server has no request for one charge); a "cloud" business whose server
// cannot be reached reads the replica's charge alone.
TEST_F(OfflineLedgerRepositoryTest, OneOpenChargeFromTheServersListOrReadAloneFromTheReplica) {
  // The first charge is partly paid, with 40 of 100 still open, so mixing up amount and
  // outstanding would show.
  server_.reply("GET", "/api/v1/businesses/:id/customers/:party/open-items",
                Reply::json(Json::parse(R"([
    {"transactionId": "t-1", "number": "INV-000001", "date": "2024-05-01", "amount": "100",
     "outstanding": "40"},
    {"transactionId": "t-2", "number": null, "date": "2024-05-02", "amount": "70",
     "outstanding": "70"}])")));
  auto ledger = online();
  const std::optional<OpenItem> asked =
      runToCompletion(ledger->openItem("server-only", PartyKind::customer, "c-1", "t-1"));
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->outstanding, Decimal::parse("40"));
  EXPECT_EQ(asked->number, std::optional<std::string>("INV-000001"));
  // A charge that isn't in the list gives an empty optional, not an error.
  EXPECT_FALSE(
      runToCompletion(ledger->openItem("server-only", PartyKind::customer, "c-1", "t-9")));
  // The list is asked for again on each lookup: one request for t-1 and one for t-9.
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/server-only/customers/c-1/open-items"), 2u);

  const std::string shop = business("cloud");
  const OperationBodyArgs sold = sale(shop);  // on credit: a charge of 150
  // From here the server is out of reach, so the sale is posted into the replica and its charge
  // has to be read from there.
  auto away = offline();
  const TransactionDetails posted =
      runToCompletion(away->recordOperation(shop, OperationKind::sale, sold));
  const std::optional<OpenItem> charge = runToCompletion(
      away->openItem(shop, PartyKind::customer, *sold.customerId, posted.summary.id));
  ASSERT_TRUE(charge.has_value());
  EXPECT_EQ(charge->transactionId, posted.summary.id);
  EXPECT_EQ(charge->outstanding, Decimal::parse("150"));
  EXPECT_EQ(charge->date, ymd(2024, 5, 10));
  // t-1 is known to the server's list above but not to this replica, so nothing is found.
  EXPECT_FALSE(
      runToCompletion(away->openItem(shop, PartyKind::customer, *sold.customerId, "t-1")));
}

// ---- a server business with a replica, online
// ----------------------------------------------------

TEST_F(OfflineLedgerRepositoryTest, CloudWriteGoesToTheServerAndStartsASyncRunInTheBackground) {
  const std::string shop = business("cloud");
  OperationBodyArgs args = sale(shop);
  server_.reply("POST", "/api/v1/businesses/:id/transactions/sales", Reply::json(kServerSale));
  // The background run fails; the write it follows still succeeds.
  fake_.failFeed(1, Reply::error(500, "server_error"));

  auto ledger = online();
  auto writing = ledger->recordOperation(shop, OperationKind::sale, args);
  const TransactionDetails saved = runToCompletion(std::move(writing));
  // engines_ still holds the sync engine, so the run started by the write can go on.
  ledger.reset();  // the run outlives the repository that started it

  EXPECT_EQ(saved.summary.id, "srv-sale-1");
  EXPECT_EQ(salesSent(shop), 1u);
  // An accepted write leaves no local transaction: the server's record reaches the replica by a
  // later sync. Posting it here as well would put the sale in the book twice.
  EXPECT_EQ(count("ledger_transactions", shop), 0);  // nothing posted locally
  EXPECT_TRUE(queueRows(shop).empty());
  // The feed is asked by the background run, at some moment after the write has returned, hence
  // the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fake_.feedRequests().empty(); }, 20000));
}

TEST_F(OfflineLedgerRepositoryTest, CloudServerRefusalReachesTheCallerUnchanged) {
  const std::string shop = business("cloud");
  OperationBodyArgs args = sale(shop);
  server_.reply("POST", "/api/v1/businesses/:id/transactions/sales",
                Reply::error(409, "period_closed", "The period is closed"));

  // The server has answered, so this is a decision and not a lost connection. Falling back to a
  // local posting here would book a sale the server has refused.
  const ApiException refusal =
      apiFailure(online()->recordOperation(shop, OperationKind::sale, args));
  EXPECT_EQ(refusal.code(), "period_closed");
  EXPECT_EQ(refusal.status(), 409);
  EXPECT_EQ(count("ledger_transactions", shop), 0);
  EXPECT_TRUE(queueRows(shop).empty());
}

TEST_F(OfflineLedgerRepositoryTest, CloudWriteQueuesBehindChangesThePushCannotSend) {
  const std::string shop = business("cloud");
  OperationBodyArgs args = sale(shop);
  server_.reply("POST", "/api/v1/businesses/:id/transactions/sales", Reply::json(kServerSale));
  // An older change waiting for its retry time: the push cannot send it yet.
  const std::string older = job([this, shop](Sql& sql) {
    return sql.transaction([&](Sql& s) {
      // The change and its altered state are written in one transaction, so the row is never seen
      // as ready to push.
      std::string id = queue_->enqueue(s, QueuedChange{shop, "p-1", "Customer", "customer.update"},
                                       Json::object());
      // One hour ahead of the fixture's clock. The write below happens one second later, so the
      // change still isn't due.
      const auto retry = DateTime::fromTimePoint(floor<milliseconds>(clock_.now() + 1h));
      s.execute(
          "UPDATE sync_queue SET status = 'failed', attempts = 1, next_attempt_at = ? "
          "WHERE id = ?",
          {retry.toSqlText(), id});
      return id;
    });
  });
  // Gives the sale a later created_at than the older change. With equal times the order of the
  // rows would depend on their ids.
  clock_.advance(1s);

  const TransactionDetails saved =
      runToCompletion(online()->recordOperation(shop, OperationKind::sale, args));
  // The server would have answered with "srv-sale-1". The form's own identifier shows that the
  // engine posted the sale locally.
  EXPECT_EQ(saved.summary.id, args.clientRequestId);  // the local record
  EXPECT_EQ(salesSent(shop), 0u);
  const auto rows = queueRows(shop);
  ASSERT_EQ(rows.size(), 2u);
  // The older change stays in front. Sending the sale directly would let it overtake a change made
  // before it, possibly one it depends on.
  EXPECT_EQ(rows[0].id, older);
  EXPECT_EQ(rows[1].operation, "transaction.sale");
  EXPECT_EQ(rows[1].entityId, args.clientRequestId);
}

TEST_F(OfflineLedgerRepositoryTest, CloudWritePushesTheQueueFirstAndStopsOnAPushRefusal) {
  const std::string shop = business("cloud");
  server_.reply("POST", "/api/v1/businesses/:id/transactions/sales", Reply::json(kServerSale));
  // Puts one change in the queue that is ready to be pushed, without going through the repository.
  auto queueOne = [this, shop] {
    job([this, shop](Sql& sql) {
      sql.transaction([&](Sql& s) {
        queue_->enqueue(s, QueuedChange{shop, uuid::v7(), "Customer", "customer.archive"},
                        Json::object());
      });
    });
  };

  // A push that the server refuses stops the write: nothing is posted anywhere.
  queueOne();
  // Applies to the next push only, so the second write below meets a server that accepts.
  fake_.failPushes(1, Reply::error(423, "business_locked"));
  OperationBodyArgs first = sale(shop);
  // The refusal of the push is reported as the error of the write. Since the server did answer,
  // there is no local fallback.
  EXPECT_EQ(apiFailure(online()->recordOperation(shop, OperationKind::sale, first)).code(),
            "business_locked");
  EXPECT_EQ(salesSent(shop), 0u);
  EXPECT_EQ(count("ledger_transactions", shop), 0);

  // A push that clears the queue lets the write go to the server.
  clock_.advance(1h);  // past the failed change's retry time
  OperationBodyArgs second = sale(shop);
  const TransactionDetails saved =
      runToCompletion(online()->recordOperation(shop, OperationKind::sale, second));
  EXPECT_EQ(saved.summary.id, "srv-sale-1");
  // Only one change was ever queued, so this is the one refused before, now sent ahead of the
  // sale.
  EXPECT_EQ(fake_.appliedChanges(shop).size(), 1u);
  EXPECT_EQ(count("ledger_transactions", shop), 0);
}

// ---- a server business with a replica, offline
// ---------------------------------------------------

TEST_F(OfflineLedgerRepositoryTest, OfflineSaleIsPostedIntoTheReplicaAndQueued) {
  const std::string shop = business("cloud");
  OperationBodyArgs args = sale(shop);
  auto ledger = offline();

  const TransactionDetails posted =
      runToCompletion(ledger->recordOperation(shop, OperationKind::sale, args));
  EXPECT_EQ(posted.summary.id, args.clientRequestId);
  EXPECT_EQ(posted.summary.type, "Sale");
  // A device book gives INV-000001 at this point. A replica must leave the number empty, because a
  // number chosen offline could clash with one the server has given out.
  EXPECT_EQ(posted.summary.number, std::nullopt);  // numbers come from the server

  const auto rows = queueRows(shop);
  ASSERT_EQ(rows.size(), 1u);
  // The queued payload is the body the online request would have carried, so the push can replay
  // it as it is.
  expectQueued(rows[0], "transaction.sale", "FinancialTransaction", args.clientRequestId,
               operationBody(args));

  // Reads fall back to the replica, with the reader's refusals converted.
  const TransactionDetails read = runToCompletion(ledger->transaction(shop, posted.summary.id));
  EXPECT_EQ(read.summary.id, posted.summary.id);
  EXPECT_EQ(runToCompletion(ledger->transactions(shop, {})).totalCount, 1);
  // A record the replica lacks is reported as not found, although the server might know it.
  EXPECT_EQ(apiFailure(ledger->transaction(shop, "not-pulled-yet")).code(),
            "transaction_not_found");
}

TEST_F(OfflineLedgerRepositoryTest, SavingTheSameFormTwiceOfflineGivesOneTransactionAndTwoRows) {
  const std::string shop = business("cloud");
  OperationBodyArgs args = sale(shop);
  auto ledger = offline();

  const TransactionDetails first =
      runToCompletion(ledger->recordOperation(shop, OperationKind::sale, args));
  // The second save carries the same clientRequestId. The engine returns the transaction it
  // already has, while the repository still queues the change again.
  const TransactionDetails second =
      runToCompletion(ledger->recordOperation(shop, OperationKind::sale, args));
  EXPECT_EQ(first.summary.id, second.summary.id);
  EXPECT_EQ(count("ledger_transactions", shop), 1);
  const auto rows = queueRows(shop);
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    // The shared clientRequestId marks both rows as the same sale, even though each has its own
    // idempotency key.
    EXPECT_EQ(Json::parse(row.payloadJson).at("clientRequestId"), args.clientRequestId);
  }
  EXPECT_NE(rows[0].idempotencyKey, rows[1].idempotencyKey);
}

TEST_F(OfflineLedgerRepositoryTest, OfflineReversalIsQueuedUnderTheReversedTransactionDatedToday) {
  const std::string shop = business("cloud");
  OperationBodyArgs args = sale(shop);
  auto ledger = offline();
  const TransactionDetails posted =
      runToCompletion(ledger->recordOperation(shop, OperationKind::sale, args));

  // Moves the clock past the date of the sale, so that a reversal dated like its original, on May
  // 10, would be noticed. It also puts the reversal after the sale in the queue.
  clock_.set(sys_days{ymd(2024, 6, 2)} + 10h);
  const TransactionDetails reversal =
      runToCompletion(ledger->reverse(shop, posted.summary.id, std::string(" Typed twice ")));
  EXPECT_EQ(reversal.summary.type, "Reversal");
  EXPECT_NE(reversal.summary.id, posted.summary.id);
  EXPECT_EQ(reversal.summary.date, ymd(2024, 6, 2));

  const auto rows = queueRows(shop);
  ASSERT_EQ(rows.size(), 2u);
  // The row names the transaction that was reversed, because the request is addressed to it. The
  // reversal's own id is not what the server needs. The spaces around the reason are gone from the
  // body.
  expectQueued(rows[1], "transaction.reverse", "FinancialTransaction", posted.summary.id,
               Json::parse(R"({"date": "2024-06-02", "reason": "Typed twice"})"));
  // reverseBody does the trimming itself, so the queued body and one built from the raw text
  // agree.
  EXPECT_EQ(reverseBody(std::string(" Typed twice "), ymd(2024, 6, 2)).dump(), rows[1].payloadJson);
}

// Every offline write queues its own operation, entity type, entity id and request body.
TEST_F(OfflineLedgerRepositoryTest, EveryOfflineWriteQueuesItsOperationEntityAndBody) {
  const std::string shop = business("cloud");
  auto ledger = offline();
  // What a write should have left in the queue. The entries are added in the order of the writes
  // and compared with the rows one by one at the end.
  struct Expected {
    std::string operation;
    std::string entityType;
    std::string entityId;
    Json payload;
  };
  std::vector<Expected> expected;
  auto next = [this] { clock_.advance(1s); };  // keeps the queue's order that of the writes

  OperationBodyArgs sold = sale(shop);
  const std::string customerId = *sold.customerId;
  // Covers a caller that gives no identifier. The expected body takes the id from the returned
  // record, since a push without one could not be matched to the local transaction.
  sold.clientRequestId = "";  // no identifier: the new transaction's id is queued as one
  const TransactionDetails saleDone =
      runToCompletion(ledger->recordOperation(shop, OperationKind::sale, sold));
  sold.clientRequestId = saleDone.summary.id;
  expected.push_back(
      {"transaction.sale", "FinancialTransaction", saleDone.summary.id, operationBody(sold)});
  next();

  PartyInput supplier;
  supplier.name = "Kam Air";
  supplier.currencyCode = "AFN";
  supplier.clientRequestId = uuid::v4();
  const Party supplierDone =
      runToCompletion(ledger->saveParty(shop, PartyKind::supplier, supplier));
  EXPECT_EQ(supplierDone.id, *supplier.clientRequestId);
  // The expected body is put together by hand and not taken from the input, so the repository's
  // own conversion from PartyInput is tested too.
  PartyBodyArgs supplierBody{};
  supplierBody.name = "Kam Air";
  supplierBody.currencyCode = "AFN";
  supplierBody.clientRequestId = supplierDone.id;
  expected.push_back({"supplier.create", "Supplier", supplierDone.id, partyBody(supplierBody)});
  next();

  // A purchase on credit from the new supplier, which gives the supplier side a balance for the
  // offset further down.
  OperationBodyArgs bought{};
  bought.date = ymd(2024, 5, 10);
  bought.amount = Decimal::parse("80");
  bought.supplierId = supplierDone.id;
  bought.categoryId = job([shop](Sql& sql) {
    return sql
        .selectSingle(
            "SELECT id FROM ledger_categories WHERE business_id = ? AND kind = "
            "'Expense' ORDER BY name LIMIT 1",
            {shop})
        .text("id");
  });
  bought.clientRequestId = uuid::v4();
  runToCompletion(ledger->recordOperation(shop, OperationKind::purchase, bought));
  expected.push_back({"transaction.purchase", "FinancialTransaction", bought.clientRequestId,
                      operationBody(bought)});
  next();

  const Party linked = runToCompletion(ledger->linkParty(shop, customerId, supplierDone.id));
  EXPECT_EQ(linked.linkedPartyId, supplierDone.id);
  // The row belongs to the customer, the party the call was made on. The supplier appears only in
  // the body.
  expected.push_back({"customer.link", "Customer", customerId, linkBody(supplierDone.id)});
  next();

  // Works on the pair linked above. The customer side holds a sale of 150 and the supplier side a
  // purchase of 80, so 20 fits into both.
  OffsetBodyArgs offset{customerId, ymd(2024, 5, 11), Decimal::parse("20"), "Net", uuid::v4()};
  const TransactionDetails offsetDone = runToCompletion(ledger->recordOffset(shop, offset));
  expected.push_back(
      {"transaction.offset", "FinancialTransaction", offsetDone.summary.id, offsetBody(offset)});
  next();

  // Creating the business made this cash box. With no server to answer, the list comes from the
  // replica.
  const std::string cashBox = runToCompletion(ledger->cashAccounts(shop)).at(0).id;
  PaymentBodyArgs payment{};
  payment.date = ymd(2024, 5, 12);
  payment.amount = Decimal::parse("50");
  payment.cashAccountId = cashBox;
  payment.partyId = customerId;
  // The zero entry names a transaction that doesn't exist. It must be dropped before posting, not
  // refused, which leaves the single allocation checked below.
  payment.allocations = AllocationMap{{saleDone.summary.id, Decimal::parse("50")},
                                      {"nothing-owed", Decimal::parse("0")}};
  payment.clientRequestId = uuid::v4();
  const TransactionDetails paid =
      runToCompletion(ledger->recordPayment(shop, PartyKind::customer, payment));
  EXPECT_EQ(paid.allocations.size(), 1u);
  expected.push_back({"transaction.customerPayment", "FinancialTransaction",
                      payment.clientRequestId, paymentBody(payment)});
  next();

  CashMovement deposit{};
  deposit.kind = "Deposit";
  deposit.cashAccountId = cashBox;
  deposit.clientRequestId = uuid::v4();
  deposit.date = ymd(2024, 5, 12);
  deposit.amount = Decimal::parse("500");
  runToCompletion(ledger->recordCashMovement(shop, deposit));
  expected.push_back({"transaction.cashMovement", "FinancialTransaction", deposit.clientRequestId,
                      cashMovementBody(deposit)});
  next();

  InvoiceInput invoice{};
  invoice.date = ymd(2024, 5, 13);
  invoice.customerId = customerId;
  // An invoice may carry an identifier of either version; it is used as the entity id just the
  // same.
  invoice.clientRequestId = uuid::v7();
  InvoiceLineInput line{};
  line.description = "Ticket KBL-DXB";
  line.quantity = Decimal::parse("1");
  line.unitPrice = Decimal::parse("300");
  line.categoryId = sold.categoryId;
  invoice.lines.push_back(line);
  runToCompletion(ledger->recordInvoice(shop, invoice));
  expected.push_back({"transaction.invoice", "FinancialTransaction", *invoice.clientRequestId,
                      invoiceBody(invoice)});
  next();

  ItemInput rice{};
  rice.name = "Rice 25kg";
  rice.kind = "Goods";
  // The caller chooses the id of a new item, and the body repeats it so that both sides use the
  // same one.
  const std::string itemId = uuid::v7();
  const ItemInfo created = runToCompletion(ledger->saveItem(shop, rice, itemId, std::nullopt));
  EXPECT_EQ(created.id, itemId);
  expected.push_back({"item.create", "Item", itemId, itemBody(rice, itemId, std::nullopt)});
  next();
  rice.salePrice = Decimal::parse("1850");
  rice.priceCurrencyCode = "AFN";
  // Passing the existing item makes this an update. The fresh id beside it goes unused: the row is
  // queued under itemId and the body carries none.
  const ItemInfo updated = runToCompletion(ledger->saveItem(shop, rice, uuid::v7(), created));
  EXPECT_EQ(updated.salePrice, Decimal::parse("1850"));
  // Never synced, so the item has no version yet: the edit names none (null, not "").
  ASSERT_EQ(created.rowVersion, "");
  expected.push_back({"item.update", "Item", itemId, itemBody(rice, std::nullopt, std::nullopt)});
  next();

  // An id that is set turns the save into an update, so the create identifier is cleared. The row
  // version given here has to travel in the body.
  PartyInput renamed = supplier;
  renamed.id = supplierDone.id;
  renamed.clientRequestId.reset();
  renamed.name = "Kam Air Kabul";
  renamed.rowVersion = "7";
  runToCompletion(ledger->saveParty(shop, PartyKind::supplier, renamed));
  PartyBodyArgs renamedBody = supplierBody;
  renamedBody.name = "Kam Air Kabul";
  renamedBody.rowVersion = "7";
  expected.push_back({"supplier.update", "Supplier", supplierDone.id, partyBody(renamedBody)});
  next();

  // Made by the engine directly, so its creation isn't queued and the archive row is the only one
  // for this party.
  const std::string spare = job([this, shop](Sql& sql) {
    PartyInput input;
    input.name = "Spare";
    input.currencyCode = "AFN";
    return engine_->createParty(sql, shop, LocalPartyKind::supplier, uuid::v4(), input);
  });
  runToCompletion(ledger->archiveParty(shop, PartyKind::supplier, spare));
  // The operation and the entity id say everything, so the body is an empty object.
  expected.push_back({"supplier.archive", "Supplier", spare, Json::object()});

  const auto rows = queueRows(shop);
  // Stops the test on a different count, since the loop below uses one index for both lists.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].operation);
    // Each write tried to push the changes before it first; only the last is still untried.
    expectQueued(rows[i], expected[i].operation, expected[i].entityType, expected[i].entityId,
                 expected[i].payload, i + 1 == rows.size());
  }
  // Offline repositories talk to the dead address, so the live loopback server must have seen
  // nothing.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(OfflineLedgerRepositoryTest, OfflineNewPartyWithoutIdentifiersTakesAVersion7Id) {
  const std::string shop = business("cloud");
  auto ledger = offline();

  for (PartyKind kind : kPartyKinds) {
    // Neither an id nor a clientRequestId is set, so the repository has to make one itself.
    PartyInput input;
    input.name = "Hamid";
    input.currencyCode = "AFN";
    input.phone = "0700 123 456";
    const Party saved = runToCompletion(ledger->saveParty(shop, kind, input));
    ASSERT_EQ(saved.id.size(), 36u);
    // In the text form 8-4-4-4-12 the version digit opens the third group: 8 + 1 + 4 + 1 = index
    // 14. The length is asserted first, so the index is in range.
    EXPECT_EQ(saved.id[14], '7') << saved.id;
    EXPECT_EQ(saved.kind, kind);

    const auto rows = queueRows(shop);
    ASSERT_FALSE(rows.empty());
    const std::string word = kind == PartyKind::customer ? "customer" : "supplier";
    PartyBodyArgs body{};
    body.name = "Hamid";
    body.phone = "0700 123 456";
    body.currencyCode = "AFN";
    // The generated id also goes into the body, which ties the server's party to the one already
    // in the replica.
    body.clientRequestId = saved.id;
    expectQueued(rows.back(), word + ".create", std::string(partyEntityType(kind)), saved.id,
                 partyBody(body));
  }
}

TEST_F(OfflineLedgerRepositoryTest, WritesThatNeverFallBackFailOfflineAndLeaveNothing) {
  const std::string shop = business("cloud");
  auto ledger = offline();
  // A new business already has a cash box and categories, so the counts are compared with those
  // from before and not with zero.
  const auto accounts = count("ledger_cash_accounts", shop);
  const auto categories = count("ledger_categories", shop);

  NewCashAccountBodyArgs till{};
  till.name = "Till";
  till.currencyCode = "AFN";
  // Cash accounts and categories have no queued operation to replay later. The network error is
  // passed on instead of being hidden behind a local row that would never reach the server.
  EXPECT_EQ(apiFailure(ledger->createCashAccount(shop, till)).code(), "network");
  EXPECT_EQ(apiFailure(ledger->saveCategory(shop, CategoryInput{.isIncome = true, .name = "Tips"}))
                .code(),
            "network");
  EXPECT_EQ(count("ledger_cash_accounts", shop), accounts);
  EXPECT_EQ(count("ledger_categories", shop), categories);
  EXPECT_TRUE(queueRows(shop).empty());
}

TEST_F(OfflineLedgerRepositoryTest, AFailingQueueRowRollsTheLocalPostingBack) {
  const std::string shop = business("cloud");
  OperationBodyArgs args = sale(shop);
  // Makes each insert into the queue fail. It is set up after sale(), so the customer and the
  // category are already in place.
  job([](Sql& sql) {
    sql.execute(
        "CREATE TRIGGER queue_full BEFORE INSERT ON sync_queue "
        "BEGIN SELECT RAISE(ABORT, 'queue full'); END");
  });

  // The posting and its queue row share one transaction. If the posting survived alone, the device
  // would hold a sale the server would never hear of.
  EXPECT_ANY_THROW(runToCompletion(offline()->recordOperation(shop, OperationKind::sale, args)));
  EXPECT_EQ(count("ledger_transactions", shop), 0);
  // The lines are counted over the whole table, which works because this test has a single
  // business and creating it posts none. A leftover line would mean the rollback was only partial.
  EXPECT_EQ(job([](Sql& sql) {
              return sql.selectSingle("SELECT COUNT(*) AS n FROM ledger_lines").integer("n");
            }),
            0);
}

TEST_F(OfflineLedgerRepositoryTest, OfflineEngineRefusalLeavesNoQueueRow) {
  const std::string shop = business("cloud");
  OperationBodyArgs args = sale(shop);
  // Zero passes through the request attempt, which fails for lack of a connection, and is then
  // refused by the engine.
  args.amount = Decimal::parse("0");

  const ApiException refusal =
      apiFailure(offline()->recordOperation(shop, OperationKind::sale, args));
  // The caller sees the engine's refusal and not the network failure that led to the local
  // attempt, so the form can point to the amount.
  EXPECT_EQ(refusal.code(), "validation_failed");
  EXPECT_EQ(refusal.fieldErrors().count("amount"), 1u);
  EXPECT_TRUE(queueRows(shop).empty());
}

}  // namespace
}  // namespace quenvar
