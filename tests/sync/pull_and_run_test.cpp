// The pull (pages, cursor) and the sync run (report, joining, failures).
#include "platform/json_read.h"
#include "sync_fixture.h"

using namespace quenvar;
using namespace quenvar::testing;

namespace {

// Builds the "data" part of a customer change. A test that needs a record the pull refuses starts
// from this one and spoils a single field, so the failure has one cause.
Json customer(const std::string& code, const std::string& name) {
  Json data = Json::object();
  data["kind"] = "Customer";
  data["code"] = code;
  data["name"] = name;
  data["currencyCode"] = "AFN";
  data["isArchived"] = false;
  return data;
}

// Carries no "mode". The first pull test relies on that: the replica row made from this record
// must still come out as "cloud".
Json businessRecord(const std::string& name) {
  Json data = Json::object();
  data["name"] = name;
  data["baseCurrencyCode"] = "AFN";
  data["fiscalYearStartMonth"] = 1;
  return data;
}

class PullTest : public SyncFixture {
 protected:
  // SQL cannot bind a table name as a parameter, so the name is joined into the statement. Pass
  // literals only.
  std::int64_t count(const char* table) {
    return job([table](Sql& sql) {
      // The table names are constants of this test.
      return sql.selectSingle(std::string("SELECT COUNT(*) AS n FROM ") + table).integer("n");
    });
  }
  // Gives 0 both for a missing metadata row and for a stored cursor of 0. A test that must tell
  // these apart has to look at metadata() itself.
  std::int64_t cursor(const std::string& businessId) {
    auto row = metadata(businessId);
    return row ? row->lastPulledSequence : 0;
  }
  // Adds customers with ids from "c<from>" to "c<from + n - 1>", so (2, 5000) gives c5000 and
  // c5001. Keep the ranges of two calls apart in one test: the party counts rely on distinct ids.
  void feedCustomers(const std::string& businessId, int n, int from = 0) {
    for (int i = from; i < from + n; ++i) {
      fake_.addChange(businessId, "Customer", "c" + std::to_string(i),
                      customer("C-" + std::to_string(i), "Customer " + std::to_string(i)));
    }
  }
  // Runs the push and then the pull. Server and page failures come back inside the report instead
  // of being thrown, so callers compare its fields.
  SyncReport sync(const std::string& businessId = "b1") { return run(engine_.syncNow(businessId)); }
};

TEST_F(PullTest, TwelveHundredChangesArriveInThreePagesAndBuildTheReplica) {
  // The business has no replica row yet: the feed's business record makes it.
  fake_.addChange("b1", "Business", "b1", businessRecord("Karwan Travel"));
  // With the business record this makes 1200 changes, which pages of 500 split into 500, 500 and
  // 200.
  feedCustomers("b1", 1199);

  const SyncReport report = sync();
  // The fields are, in order, the pushed count, the pulled count, offline, the error code and the
  // foreign changes.
  EXPECT_EQ(report, (SyncReport{0, 1200, false, std::nullopt, {}}));
  // Each number is the cursor its request asked after. The third page, with the last 200 changes,
  // ends the pull without a fourth request.
  EXPECT_EQ(fake_.feedRequests(), (std::vector<std::int64_t>{0, 500, 1000}));
  for (const auto& request : server_.requests()) {
    if (request.path.find("/sync/changes") != std::string::npos) {
      EXPECT_EQ(request.queryValue("limit"), "500");
    }
  }
  // The cursor counts the business change too, so it stands one above the number of parties.
  EXPECT_EQ(cursor("b1"), 1200);
  EXPECT_EQ(count("ledger_parties"), 1199);
  const auto business = job([](Sql& sql) {
    return LedgerBusinesses().selectSingle(sql, Where{"id = ?", {"b1"}});
  });
  EXPECT_EQ(business.mode, "cloud");
  EXPECT_EQ(business.name, "Karwan Travel");
  // The test clock stands still during a run, so the stored time can be compared for equality.
  EXPECT_EQ(metadata("b1")->lastSuccessfulSyncAt, syncTimestamp(clock_));

  // The next run asks after the cursor only.
  clock_.advance(10min);
  // Starting at 5000 keeps the new ids clear of c0 to c1198, which are already stored.
  feedCustomers("b1", 2, 5000);
  EXPECT_EQ(sync().pulled, 2);
  EXPECT_EQ(fake_.feedRequests().back(), 1200);
  EXPECT_EQ(metadata("b1")->lastSuccessfulSyncAt, syncTimestamp(clock_));
}

// The page ends at 5 while the cursor is at 10. Its change is still applied, but asking again from
// 10 could go on without end, so the pull must stop by itself.
TEST_F(PullTest, APageThatMakesNoProgressEndsThePullAndTheCursorNeverGoesDown) {
  addBusiness("b1");
  // Sets the cursor to 10 directly, without needing ten changes to be pulled first.
  job([](Sql& sql) {
    SyncMetadataCompanion row = SyncMetadataCompanion::insert("b1");
    row.lastPulledSequence = 10;
    SyncMetadata().insert(sql, row);
  });
  Json page = Json::object();
  page["changes"] = Json::array(
      {Json{{"entityType", "Customer"}, {"entityId", "c1"}, {"data", customer("C-1", "Late")}}});
  page["lastSequence"] = 5;
  // The page claims that more follows, so only the missing progress can end the loop.
  page["hasMore"] = true;
  server_.reply("GET", "/api/v1/businesses/b1/sync/changes", Reply::json(page));

  EXPECT_EQ(run(engine_.pull("b1")).received, 1);
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b1/sync/changes"), 1u);
  EXPECT_EQ(cursor("b1"), 10);
  EXPECT_EQ(count("ledger_parties"), 1);

  // The second form of no progress: an empty page that ends exactly at the cursor and still says
  // more follows. The request count of 2 below covers both pulls.
  page["changes"] = Json::array();
  page["lastSequence"] = 10;
  server_.reply("GET", "/api/v1/businesses/b1/sync/changes", Reply::json(page));
  EXPECT_EQ(run(engine_.pull("b1")).received, 0);
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b1/sync/changes"), 2u);
  EXPECT_EQ(cursor("b1"), 10);
}

// A page may end at most at the cursor plus its number of changes. From 10 with two changes, 12 is
// accepted and 13 refused, because a larger step would pass over changes that were not delivered.
TEST_F(PullTest, ALastSequenceBeyondTheChangesOfThePageIsRefusedAndTheCursorStays) {
  addBusiness("b1");
  job([](Sql& sql) {
    SyncMetadataCompanion row = SyncMetadataCompanion::insert("b1");
    row.lastPulledSequence = 10;
    SyncMetadata().insert(sql, row);
  });
  // Makes a final page, so each run needs one request and the result depends on the count and the
  // last sequence alone.
  auto pageOf = [](int changes, std::int64_t lastSequence) {
    Json page = Json::object();
    page["changes"] = Json::array();
    for (int i = 0; i < changes; ++i) {
      page["changes"].push_back(Json{{"entityType", "Customer"},
                                     {"entityId", "c" + std::to_string(i)},
                                     {"data", customer("C-" + std::to_string(i), "Late")}});
    }
    page["lastSequence"] = lastSequence;
    page["hasMore"] = false;
    return page;
  };
  // With the cursor at 10 the highest valid ends are 11, 10, 12 and 510, so the last three cases
  // miss by exactly one. INT64_MAX covers the far end of the range, where careless arithmetic
  // would overflow.
  const struct {
    int changes;
    std::int64_t lastSequence;
  } beyond[] = {{1, INT64_MAX}, {0, 11}, {2, 13}, {500, 511}};
  for (const auto& c : beyond) {
    server_.reply("GET", "/api/v1/businesses/b1/sync/changes",
                  Reply::json(pageOf(c.changes, c.lastSequence)));
    const SyncReport report = sync();
    EXPECT_EQ(report.errorCode, SyncEngine::kPageFailedCode) << c.lastSequence;
    EXPECT_EQ(report.pulled, 0);
    EXPECT_EQ(cursor("b1"), 10) << c.lastSequence;
    // Nothing of a refused page is stored, although its customers are valid. Changes and cursor
    // move together or not at all.
    EXPECT_EQ(count("ledger_parties"), 0) << c.lastSequence;
  }
  // A record nested deeper than the reader's limit: the page cannot be read.
  Json deep = customer("C-0", "Deep");
  Json nest = 1;
  for (int i = 0; i < 300; ++i) nest = Json::array({std::move(nest)});
  deep["notes"] = nest;
  // One change is added below, so ending at 11 is valid from cursor 10. The nesting is then the
  // only reason for the refusal.
  Json page = pageOf(0, 11);
  page["changes"].push_back(Json{{"entityType", "Customer"}, {"entityId", "c0"}, {"data", deep}});
  server_.reply("GET", "/api/v1/businesses/b1/sync/changes", Reply::json(page));
  EXPECT_EQ(sync().errorCode, SyncEngine::kPageFailedCode);
  EXPECT_EQ(cursor("b1"), 10);
  EXPECT_EQ(count("ledger_parties"), 0);

  // A page that ends at its own last change moves the cursor there.
  server_.reply("GET", "/api/v1/businesses/b1/sync/changes", Reply::json(pageOf(2, 12)));
  EXPECT_EQ(sync(), (SyncReport{0, 2, false, std::nullopt, {}}));
  EXPECT_EQ(cursor("b1"), 12);
  // Only a step beyond the count is refused; one short of it moves the cursor as before.
  server_.reply("GET", "/api/v1/businesses/b1/sync/changes", Reply::json(pageOf(3, 14)));
  // From 12, three changes allow an end of up to 15, so 14 passes. c0 and c1 arrive a second time
  // here and still count as pulled.
  EXPECT_EQ(sync().pulled, 3);
  EXPECT_EQ(cursor("b1"), 14);
}

// A business in "local" mode gets an empty report, neither offline nor an error, and no metadata
// row is made for it.
TEST_F(PullTest, ADeviceBusinessReportsNothingAndSendsNoRequest) {
  addBusiness("shop", "local");
  EXPECT_EQ(sync("shop"), SyncReport{});
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_EQ(metadata("shop"), std::nullopt);
}

// The steps build on each other: what one run leaves in the queue and the feed decides the counts
// of the next.
TEST_F(PullTest, FailuresBecomeTheReport) {
  addBusiness("b1");
  const std::string id = enqueue("b1", "c1", "customer.create", "Customer",
                                 Json{{"name", "Ahmad"}, {"currencyCode", "AFN"}});

  // Unreachable during the pull, after a successful push: offline, the push counted.
  fake_.dropFeedAnswers(1);
  // The push comes first and settles its row before the feed is asked, so the lost answer does not
  // undo it.
  EXPECT_EQ(sync(), (SyncReport{1, 0, true, std::nullopt, {}}));
  EXPECT_EQ(row(id).status, SyncStatus::synchronized);
  EXPECT_EQ(metadata("b1"), std::nullopt);  // no successful run yet

  // Any other server failure: its code.
  fake_.failFeed(1, Reply::error(403, "permission_denied"));
  // The pushed count is 0 because the first run already settled the only row. An answer from the
  // server, even a refusal, does not count as offline.
  EXPECT_EQ(sync(), (SyncReport{0, 0, false, "permission_denied", {}}));
  EXPECT_EQ(metadata("b1"), std::nullopt);

  // A failed push: both counts 0, the batch failed with back-off.
  const std::string second = enqueue("b1", "c2", "customer.update", "Customer",
                                     Json{{"name", "Bashir"}, {"currencyCode", "AFN"}});
  fake_.failPushes(1, Reply::error(500, "server_error"));
  // A failed push ends the run before the pull. The customer change from the first run therefore
  // stays in the feed until the good run.
  EXPECT_EQ(sync(), (SyncReport{0, 0, false, "server_error", {}}));
  EXPECT_EQ(row(second).status, SyncStatus::failed);

  // Then a good run.
  clock_.advance(5s);
  // The five seconds make the failed row due again. The two pulled changes are c1 from the first
  // run and c2 from this push, both coming back through the feed.
  EXPECT_EQ(sync(), (SyncReport{1, 2, false, std::nullopt, {}}));
  EXPECT_EQ(metadata("b1")->lastSuccessfulSyncAt, syncTimestamp(clock_));
}

TEST_F(PullTest, WithoutAServerTheRunIsOffline) {
  addBusiness("b1");
  const std::string id = enqueue("b1", "c1");
  // A second engine on the same database, with a client that has no server address. The request
  // list at the end shows that the fixture's server was not used instead.
  SyncEngine engine(db_, std::make_shared<ApiSyncTransport>(ApiClient::unconfigured()), clock_);
  // Having no server is reported as offline without an error code. The reason is kept only on the
  // queue row.
  EXPECT_EQ(run(engine.syncNow("b1")), (SyncReport{0, 0, true, std::nullopt, {}}));
  EXPECT_EQ(row(id).status, SyncStatus::failed);
  EXPECT_EQ(row(id).lastError, "no_server");
  EXPECT_TRUE(server_.requests().empty());
}

// Two calls for one business while a run is under way must lead to one run and one report.
TEST_F(PullTest, CallersOfARunningSyncShareItsReport) {
  addBusiness("b1");
  feedCustomers("b1", 3);
  // The delay keeps the run open long enough for the second call to find it. The handler also
  // serves the later run.
  server_.on("GET", "/api/v1/businesses/b1/sync/changes", [](const RecordedRequest&) {
    Json page = Json::object();
    page["changes"] = Json::array();
    page["lastSequence"] = 0;
    page["hasMore"] = false;
    return Reply::json(page).delayedBy(200ms);
  });

  auto first = engine_.syncNow("b1");
  auto second = engine_.syncNow("b1");
  // The run counts as started as soon as syncNow returns, and it is tracked for each business
  // separately.
  EXPECT_TRUE(engine_.isRunning("b1"));
  EXPECT_FALSE(engine_.isRunning("b2"));
  const SyncReport a = run(std::move(first));
  const SyncReport b = run(std::move(second));
  EXPECT_EQ(a, b);
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b1/sync/changes"), 1u);
  EXPECT_FALSE(engine_.isRunning("b1"));

  // A call after the run has ended starts a new run.
  sync();
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b1/sync/changes"), 2u);
}

// The run must not depend on the object that syncNow returns. Destroying that object neither
// cancels the run nor loses its changes.
TEST_F(PullTest, ARunGoesOnWhenItsCallerDoesNotWait) {
  addBusiness("b1");
  feedCustomers("b1", 2);
  {
    auto dropped = engine_.syncNow("b1");  // as the ledger repository starts it
  }
  // qWaitFor keeps the Qt event loop turning, which the run needs to go on. ASSERT stops the test
  // here, since counting during an unfinished run would prove nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !engine_.isRunning("b1"); }, 5000));
  EXPECT_EQ(count("ledger_parties"), 2);
}

// A page is applied as a whole. Pages before the bad one stay, and the run reports the failure.
TEST_F(PullTest, APageThatCannotBeAppliedFailsTheRunWithItsOwnCode) {
  addBusiness("b1");
  feedCustomers("b1", 500);
  Json nameless = customer("C-X", "x");
  nameless.erase("name");
  fake_.addChange("b1", "Customer", "nameless", nameless);  // in the second page
  // These 99 valid customers share the second page with the bad record. The count of 500 below
  // shows that they are held back with it.
  feedCustomers("b1", 99, 1000);

  const SyncReport report = sync();
  EXPECT_EQ(report.errorCode, SyncEngine::kPageFailedCode);
  EXPECT_FALSE(report.offline);
  EXPECT_EQ(report.pulled, 500);  // the first page stays
  EXPECT_EQ(cursor("b1"), 500);
  EXPECT_EQ(count("ledger_parties"), 500);
  // The metadata row exists here because the first page stored its cursor, but the success time
  // stays empty until a whole run succeeds.
  EXPECT_EQ(metadata("b1")->lastSuccessfulSyncAt, std::nullopt);

  // The next run asks for the same page again.
  EXPECT_EQ(sync().errorCode, SyncEngine::kPageFailedCode);
  EXPECT_EQ(fake_.feedRequests(), (std::vector<std::int64_t>{0, 500, 500}));
}

// A date the book could not read back once stored (a fiscal year ending in the year 10000) is
// refused with its page, as any refused record; what the book holds stays readable.
TEST_F(PullTest, ADateTheBookCouldNotReadBackFailsItsPage) {
  addBusiness("b1");
  // Compared before and after, so the test does not depend on how many fiscal years the business
  // starts with.
  const auto yearsBefore = count("ledger_fiscal_years");
  fake_.addChange("b1", "FiscalYear", "fy-1",
                  Json{{"name", "FY 9999/10000"},
                       {"startDate", "9999-03-21"},
                       {"endDate", "10000-03-20"},
                       {"isClosed", false}});
  EXPECT_EQ(sync().errorCode, SyncEngine::kPageFailedCode);
  EXPECT_EQ(count("ledger_fiscal_years"), yearsBefore);
  EXPECT_EQ(cursor("b1"), 0);
}

// Covers a record that refers to a missing row, a page without its last sequence and a page that
// is no object. Callers get one code for all three.
TEST_F(PullTest, AKeyPointingNowhereOrAMalformedPageFailsTheRunTheSameWay) {
  addBusiness("b1");
  Json transaction = Json::parse(R"({"type": "Income", "status": "Posted", "date": "2025-03-01",
      "currencyCode": "AFN", "exchangeRate": "1", "amount": "10",
      "createdAt": "2025-03-01T08:00:00Z",
      "lines": [{"lineNumber": 1, "accountId": "no-such-account", "debit": "10", "credit": "0",
                 "currencyCode": "AFN", "exchangeRate": "1", "foreignDebit": "10",
                 "foreignCredit": "0"}]})");
  fake_.addChange("b1", "FinancialTransaction", "t1", transaction);
  EXPECT_EQ(sync(), (SyncReport{0, 0, false, SyncEngine::kPageFailedCode, {}}));
  // The transaction itself is not kept either when one of its lines refers to a missing account.
  EXPECT_EQ(count("ledger_transactions"), 0);
  EXPECT_EQ(cursor("b1"), 0);

  server_.reply("GET", "/api/v1/businesses/b1/sync/changes",
                Reply::json(Json::parse(R"({"changes": []})")));  // no "lastSequence"
  EXPECT_EQ(sync().errorCode, SyncEngine::kPageFailedCode);
  server_.reply("GET", "/api/v1/businesses/b1/sync/changes", Reply::json(Json::array()));
  EXPECT_EQ(sync().errorCode, SyncEngine::kPageFailedCode);
}

// A change from the feed of b1 must not touch rows of b2, even when the ids match. Such changes
// are reported, and the rest of the page is applied.
TEST_F(PullTest, ChangesNamingAnotherBusinessAreReportedAndLeftAlone) {
  addBusiness("b1");
  addBusiness("b2");
  // The party already belongs to b2. The feed of b1 then sends a change with the same id.
  job([now = syncTimestamp(clock_)](Sql& sql) {
    LedgerParties().insert(sql, LedgerPartiesCompanion::insert("theirs", "b2", "Customer", "C-1",
                                                               "Theirs", "AFN", now, now));
  });
  fake_.addChange("b1", "Customer", "theirs", customer("C-1", "Taken over"));
  fake_.addChange("b1", "Business", "b2", businessRecord("Renamed"));
  fake_.addChange("b1", "Customer", "mine", customer("C-2", "Mine"));

  const SyncReport report = sync();
  // The two changes left alone count as pulled, since the page was taken in and the run succeeded.
  EXPECT_EQ(report.pulled, 3);
  EXPECT_EQ(report.errorCode, std::nullopt);
  // Each entry holds the entity type, the entity id and the business that owns the row.
  EXPECT_EQ(report.foreignChanges,
            (std::vector<ForeignChange>{{"Customer", "theirs", "b2"}, {"Business", "b2", "b2"}}));
  // Parties are read with their owner in front, so a party moved to b1 would show even if its name
  // had stayed. The map is keyed by id across both tables, so the ids must not overlap.
  const auto names = job([](Sql& sql) {
    std::map<std::string, std::string> out;
    for (const auto& r : sql.select("SELECT id, business_id || ':' || name AS v FROM "
                                    "ledger_parties UNION ALL SELECT id, name FROM "
                                    "ledger_businesses")) {
      out[r.text("id")] = r.text("v");
    }
    return out;
  });
  EXPECT_EQ(names.at("theirs"), "b2:Theirs");
  EXPECT_EQ(names.at("b2"), "Shop b2");
  EXPECT_EQ(names.at("mine"), "b1:Mine");
}

}  // namespace
