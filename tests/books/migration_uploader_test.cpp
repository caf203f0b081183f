// Moving a device book to the server: a real database file written by the posting engine, the
// loopback server playing the migration endpoints (and the sync endpoints for what follows).
#include "books/migration_uploader.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_inputs.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/posting_inputs.h"
#include "platform/json_read.h"
#include "platform/uuid.h"
#include "support/fake_migration_server.h"
#include "sync/sync_fixture.h"

using namespace quenvar;
using namespace quenvar::testing;

namespace {

// Adds the migration endpoints and an uploader to the sync fixture. Both work on the fixture's own
// server, client and database, so a test can move a book and then sync it through the same
// objects.
class MigrationUploaderTest : public SyncFixture {
 protected:
  // The uploader wants shared ownership, but db_ is a plain member of the fixture. The empty
  // deleter lets the shared_ptr point at it without ever deleting it. This holds because uploader_
  // belongs to the derived class and is destroyed before the base class's db_.
  MigrationUploaderTest()
      : uploader_(std::shared_ptr<AppDatabase>(&db_, [](AppDatabase*) {}), client_) {}

  // A device-mode business with `parties` parties (customers and suppliers in turn), `items`
  // items and `sales` sales to the first customer, all posted by the engine.
  std::string makeBook(int parties, int items, int sales) {
    // The whole book is written in one transaction, so a large book costs one commit and not one
    // for each posting.
    return job([&](Sql& sql) {
      return sql.transaction([&](Sql& s) {
        LocalPostingEngine engine(db_, clock_);
        const std::string id = engine.createBusiness(s, "Shop", "AFN", 1);
        // Stays empty when `parties` is 0, so a book with sales needs at least one party.
        std::string firstCustomer;
        for (int i = 0; i < parties; ++i) {
          PartyInput party;
          party.currencyCode = "AFN";
          party.name = "Party " + std::to_string(i);
          party.code = "P-" + std::to_string(i);
          party.phone = "0799" + std::to_string(100000 + i);
          // Index 0 is even and so a customer, which makes firstCustomer a valid buyer. With 201
          // parties this gives 101 customers and 100 suppliers.
          const PartyKind kind = i % 2 == 0 ? PartyKind::customer : PartyKind::supplier;
          const std::string partyId = engine.createParty(s, id, kind, uuid::v4(), party);
          if (i == 0) firstCustomer = partyId;
        }
        for (int i = 0; i < items; ++i) {
          ItemInput item;
          item.name = "Item " + std::to_string(i);
          item.kind = "Goods";
          item.salePrice = Decimal::parse("12.5");
          item.priceCurrencyCode = "AFN";
          engine.createItem(s, id, item, uuid::v4());
        }
        // The category comes from those createBusiness has just made. Ordering by rowid takes the
        // first one inserted, which doesn't depend on generated ids.
        const std::string category =
            s.selectSingle(
                 "SELECT id FROM ledger_categories WHERE business_id = ? AND kind = 'Income' "
                 "ORDER BY rowid LIMIT 1",
                 {id})
                .text("id");
        for (int i = 0; i < sales; ++i) {
          MoneyInput sale;
          sale.date = std::chrono::year{2025} / 3 / 1;
          // Amounts run 100, 101, 102 and so on. A book with one sale therefore holds exactly 100,
          // which the record test below expects.
          sale.amount = Decimal::fromInt64(100 + i);
          sale.customerId = firstCustomer;
          sale.categoryId = category;
          engine.recordSale(s, id, sale);
        }
        return id;
      });
    });
  }

  // The mode shows which side owns the book: "local" until the server has confirmed the move,
  // "cloud" afterwards.
  std::string modeOf(const std::string& id) {
    return job([id](Sql& sql) {
      return sql.selectSingle("SELECT mode FROM ledger_businesses WHERE id = ?", {id}).text("mode");
    });
  }
  // A bound parameter can stand for a value but not for a table name, so the name is concatenated
  // and only the id is bound. The table must have a business_id column.
  std::int64_t rowsOf(const std::string& table, const std::string& id) {
    return job([=](Sql& sql) {
      // The table name is one of this test's constants.
      return sql.selectSingle("SELECT COUNT(*) AS n FROM " + table + " WHERE business_id = ?", {id})
          .integer("n");
    });
  }
  // Waits for the run to end, so `seen` can be a local vector of the caller. An exception of the
  // run passes through to the test.
  MigrationOutcome move(const std::string& id, std::vector<MigrationProgress>* seen = nullptr) {
    return run(uploader_.run(id, [seen](const MigrationProgress& p) {
      if (seen) seen->push_back(p);
    }));
  }
  // Takes the part of the path after the migration prefix and adds each comparison as 0 or 1. It
  // counts from the last clearRequests().
  std::size_t requestsTo(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.path == "/api/v1/migration/" + path;
    return n;
  }

  FakeMigrationServer migration_{server_};
  MigrationUploader uploader_;
};

TEST_F(MigrationUploaderTest, MovesABookInOrderedBatchesVerifiesAndThenSyncsAsAServerBusiness) {
  // 201 is one more than a batch holds, which forces a full slice and a rest of one. 1000 is an
  // exact multiple, so an empty sixth batch of transactions would show up.
  const std::string id = makeBook(201, 201, 1000);
  const std::int64_t transactions = rowsOf("ledger_transactions", id);
  ASSERT_EQ(transactions, 1000);
  // Leaves an old pull position behind. If the move kept 77, the next sync would skip the history
  // up to it; the check for 0 further down depends on this row.
  job([id](Sql& sql) {
    sql.execute("INSERT INTO sync_metadata (business_id, last_pulled_sequence) VALUES (?, 77)",
                {id});
  });

  std::vector<MigrationProgress> seen;
  const MigrationOutcome outcome = move(id, &seen);
  ASSERT_EQ(outcome.stage, MigrationStage::completed);
  EXPECT_TRUE(outcome.differences.empty());

  // Kinds in their order, slices of at most 200: parties and items 200 + 1, transactions 5 x 200.
  std::vector<std::pair<std::string, std::size_t>> expected;
  const auto kinds = {"rates", "cashAccounts", "categories", "parties", "items"};
  for (const char* kind : kinds) {
    // How many rates, cash accounts and categories a new business has is up to the engine, so the
    // counts are read from the database. Comparing with std::string compares the characters, not
    // the pointers.
    const std::size_t held = static_cast<std::size_t>(
        kind == std::string("rates")          ? rowsOf("ledger_rates", id)
        : kind == std::string("cashAccounts") ? rowsOf("ledger_cash_accounts", id)
        : kind == std::string("categories")   ? rowsOf("ledger_categories", id)
        : kind == std::string("parties")      ? rowsOf("ledger_parties", id)
                                              : rowsOf("ledger_items", id));
    // For 201 rows, `from` = 0 gives 200 and `from` = 200 gives min(200, 1) = 1. A table without
    // rows adds nothing, so an empty kind must send no batch.
    for (std::size_t from = 0; from < held; from += 200)
      expected.emplace_back(kind, std::min<std::size_t>(200, held - from));
  }
  for (int i = 0; i < 5; ++i) expected.emplace_back("transactions", 200);
  EXPECT_EQ(migration_.batches(), expected);
  EXPECT_EQ(migration_.held("parties"), 201u);
  EXPECT_EQ(migration_.held("items"), 201u);
  EXPECT_EQ(migration_.held("transactions"), 1000u);

  // Progress: starting, uploading from 0 to the total one batch at a time, verifying, completed.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), (MigrationProgress{MigrationStage::starting, 0, 0}));
  // The total is taken from the run's own second report, and the third report from the end must
  // reach the same figure.
  const int total = seen[1].total;
  EXPECT_EQ(seen[1], (MigrationProgress{MigrationStage::uploading, 0, total}));
  EXPECT_EQ(seen[seen.size() - 3], (MigrationProgress{MigrationStage::uploading, total, total}));
  EXPECT_EQ(seen[seen.size() - 2], (MigrationProgress{MigrationStage::verifying, 0, 0}));
  EXPECT_EQ(seen.back(), (MigrationProgress{MigrationStage::completed, 0, 0}));
  // Each batch adds one report. The other four are starting, uploading at 0, verifying and
  // completed.
  EXPECT_EQ(seen.size(), expected.size() + 4);

  EXPECT_EQ(modeOf(id), "cloud");
  EXPECT_EQ(metadata(id)->lastPulledSequence, 0) << "the next sync pulls the whole history";

  // From now on it is a server business: a sale queued offline goes out with the next run.
  const std::string change =
      enqueue(id, "t-offline", "transaction.sale", "FinancialTransaction", Json{{"amount", "5"}});
  const SyncReport report = run(engine_.syncNow(id));
  EXPECT_EQ(report.pushed, 1);
  EXPECT_EQ(fake_.appliedChanges(id).size(), 1u);
  EXPECT_EQ(row(change).status, SyncStatus::synchronized);
}

TEST_F(MigrationUploaderTest, AMoveCutByADroppedConnectionCompletesOnTheNextRunWithoutDoubles) {
  const std::string id = makeBook(201, 0, 450);
  migration_.dropBatchAnswers(1, 3);  // the fourth batch reaches the server, its answer is lost

  try {
    move(id);
    FAIL() << "the dropped connection ends the run";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "network");
  }
  EXPECT_EQ(modeOf(id), "local") << "nothing local changes before the server confirms";

  // The second run starts over from the unchanged local book. The server's held counts stay at 201
  // and 450 although it received more, so a record sent twice is kept once.
  const MigrationOutcome outcome = move(id);
  EXPECT_EQ(outcome.stage, MigrationStage::completed);
  EXPECT_EQ(modeOf(id), "cloud");
  EXPECT_EQ(migration_.held("parties"), 201u);
  EXPECT_EQ(migration_.held("transactions"), 450u);
  EXPECT_GT(migration_.received("parties"), 201u) << "the second run sent everything again";
}

TEST_F(MigrationUploaderTest, ThePreviewStatusAndVerdictDecideTheRequestsAndTheOutcome) {
  // One row of the table: what the server is set to answer, then the requests and the result that
  // must follow.
  struct Case {
    const char* what;
    std::optional<std::string> blocker;
    std::string status;
    // Empty means the plain verdict {"verified": true}.
    std::optional<Json> verdict;
    std::optional<std::string> errorCode;  // the run fails with it
    // Not looked at when errorCode is set, because the run then throws and has no outcome.
    MigrationStage stage;                  // else its outcome
    std::vector<std::string> differences;
    std::size_t starts, retries;
    bool uploads;
    std::string mode;
  };
  // The second entry has no "actual", which must read as null: "balance: 10.5 / null". Numbers and
  // strings both appear without quotes, as in "customers: 3 / 2".
  const Json mismatch{
      {"verified", false},
      {"differences", Json::array({Json{{"item", "customers"}, {"expected", 3}, {"actual", 2}},
                                   Json{{"item", "balance"}, {"expected", "10.5"}}})}};
  // The blocker "business_exists" ends the run with an exception before any start, while
  // "migration_completed" counts as success without an upload. A "Failed" status adds one retry
  // request. A verdict that isn't the boolean true leaves the book local.
  const std::vector<Case> cases{
      {"the business exists on the server",
       "business_exists",
       "Running",
       std::nullopt,
       "business_exists",
       MigrationStage::failed,
       {},
       0,
       0,
       false,
       "local"},
      {"the server already holds everything",
       "migration_completed",
       "Running",
       std::nullopt,
       std::nullopt,
       MigrationStage::completed,
       {},
       0,
       0,
       false,
       "cloud"},
      {"an earlier move failed on the server",
       std::nullopt,
       "Failed",
       std::nullopt,
       std::nullopt,
       MigrationStage::completed,
       {},
       1,
       1,
       true,
       "cloud"},
      {"the totals differ",
       std::nullopt,
       "Running",
       mismatch,
       std::nullopt,
       MigrationStage::failed,
       {"customers: 3 / 2", "balance: 10.5 / null"},
       1,
       0,
       true,
       "local"},
      {"verified only as the boolean true",
       std::nullopt,
       "Running",
       Json{{"verified", "true"}},
       std::nullopt,
       MigrationStage::failed,
       {},
       1,
       0,
       true,
       "local"},
  };
  for (const Case& c : cases) {
    // Each case gets its own book, since a completed move turns a book to "cloud" for good. The
    // request log is cleared too, so the counts below belong to this case alone.
    const std::string id = makeBook(2, 0, 1);
    server_.clearRequests();
    migration_.setBlocker(c.blocker);
    migration_.setStatus(c.status);
    // The fake keeps its settings between rounds, so the verdict is set in both branches;
    // otherwise the mismatch would reach the next case.
    if (c.verdict)
      migration_.setVerdict(*c.verdict);
    else
      migration_.setVerdict(Json{{"verified", true}});
    if (c.errorCode) {
      try {
        move(id);
        // ADD_FAILURE lets the remaining checks and cases run, where FAIL would leave the test.
        ADD_FAILURE() << c.what << ": no failure";
      } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), *c.errorCode) << c.what;
        EXPECT_EQ(e.message().value_or(""),
                  "A cloud business with this identifier already exists.");
      }
    } else {
      const MigrationOutcome outcome = move(id);
      EXPECT_EQ(outcome.stage, c.stage) << c.what;
      EXPECT_EQ(outcome.differences, c.differences) << c.what;
    }
    EXPECT_EQ(requestsTo("start"), c.starts) << c.what;
    EXPECT_EQ(requestsTo("retry"), c.retries) << c.what;
    EXPECT_EQ(requestsTo("batch") > 0, c.uploads) << c.what;
    EXPECT_EQ(modeOf(id), c.mode) << c.what;
  }
}

TEST_F(MigrationUploaderTest, AVerdictNestedTooDeepFailsTheMoveAsTheReadersErrorAndKeepsTheBook) {
  const std::string id = makeBook(2, 0, 1);
  Json expected = 3;
  // Wraps the value in one more array each round, so the 3 ends up 300 arrays deep, inside the
  // three containers of the verdict itself.
  for (int i = 0; i < 300; ++i) expected = Json::array({std::move(expected)});
  migration_.setVerdict(
      Json{{"verified", false},
           {"differences", Json::array({Json{{"item", "customers"}, {"expected", expected}}})}});
  try {
    move(id);
    ADD_FAILURE() << "the verdict was read";
  } catch (const json::JsonReadError& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper"), std::string::npos) << e.what();
  }
  EXPECT_EQ(modeOf(id), "local");
}

TEST_F(MigrationUploaderTest, RecordsCarryPlainMoneyBothSidesOfALinkAndNoDrafts) {
  const std::string id = makeBook(2, 1, 1);
  job([id](Sql& sql) {
    const std::string first =
        sql.selectSingle(
               "SELECT id FROM ledger_parties WHERE business_id = ? ORDER BY rowid LIMIT 1", {id})
            .text("id");
    // Only the second party gets the column. The first party's link has to be derived from the
    // other row when the records are built.
    sql.execute("UPDATE ledger_parties SET linked_party_id = ? WHERE business_id = ? AND id <> ?",
                {first, id, first});
    // Amounts are stored with four decimal places: 125000 / 10000 = 12.5, the text expected below.
    sql.execute("UPDATE ledger_parties SET credit_limit_minor = 125000 WHERE id = ?", {first});
    // The draft copies the real sale's columns but has its own id and amount. If drafts were sent
    // or counted, the sizes and totals below would be 2.
    sql.execute(
        "INSERT INTO ledger_transactions (id, business_id, type, status, date, currency_code, "
        "exchange_rate, amount_minor, created_at) SELECT 'draft', business_id, type, 'Draft', "
        "date, "
        "currency_code, exchange_rate, 500, created_at FROM ledger_transactions WHERE business_id "
        "= "
        "? LIMIT 1",
        {id});
  });
  const Json masters = run(uploader_.masterRecords(id));
  const Json& parties = masters.at("parties");
  ASSERT_EQ(parties.size(), 2u);
  EXPECT_EQ(parties[0].at("linkedPartyId"), parties[1].at("id")) << "the side without the column";
  EXPECT_EQ(parties[1].at("linkedPartyId"), parties[0].at("id"));
  EXPECT_EQ(parties[0].at("creditLimit"), "12.5");
  EXPECT_TRUE(parties[1].at("creditLimit").is_null());
  EXPECT_EQ(masters.at("items")[0].at("salePrice"), "12.5");
  // An item that was never synced has no version, and the record says so with an empty string, not
  // null.
  EXPECT_EQ(masters.at("items")[0].at("rowVersion"), "");

  const Json transactions = run(uploader_.transactionRecords(id));
  ASSERT_EQ(transactions.size(), 1u) << "drafts are not sent";
  // at() throws on a missing key, so this also checks that the key is present and holds null.
  EXPECT_TRUE(transactions[0].at("invoice").is_null());
  EXPECT_TRUE(transactions[0].at("payment").is_null());
  EXPECT_EQ(transactions[0].at("amount"), "100");
  EXPECT_TRUE(transactions[0].at("createdAt").get<std::string>().ends_with("Z"));
  // The order of the keys is checked as well: sorted keys would put "amount" before "invoice".
  EXPECT_EQ(transactions[0].begin().key(), "invoice");

  const Json totals = run(uploader_.localTotals(id));
  EXPECT_EQ(totals.at("transactions"), 1) << "drafts are not counted";
  EXPECT_EQ(totals.at("customers"), 1);
  EXPECT_EQ(totals.at("suppliers"), 1);
}

}  // namespace
