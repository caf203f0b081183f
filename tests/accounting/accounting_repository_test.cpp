/*
 * Drives AccountingRepository and the providers built on it through real requests to a TestServer,
 * whose answers normally come from a FakeAccountingServer. A test runs a call with
 * runToCompletion, then compares the request the server recorded, the record read from the answer,
 * or the exception thrown. Where an answer is needed that the fake would not give, the test
 * registers its own reply on the same server, and that reply takes over from the fake's. The fake
 * keeps state within a test, so saving, posting, deleting and closing build on one another and
 * their order matters.
 */
#include "accounting/accounting_repository.h"
#include "accounting/accounting_providers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "accounting/fake_accounting_server.h"
#include "platform/async.h"
#include "services/shared_providers.h"
#include "support/test_server.h"

using namespace quenvar;
using namespace quenvar::testing;
using namespace std::chrono;
using Json = nlohmann::ordered_json;

namespace {

// GoogleTest makes a new fixture for each test, so entries saved, years closed and replies
// replaced in one test do not reach the next.
class AccountingRepositoryTest : public ::testing::Test {
 protected:
  AccountingRepositoryTest() : fake(server, "b-1"), books(ApiClient(server.url())) {
    // The group g-1 is the parent of both other accounts. The order of adding matters, since a
    // later test expects a-1 at index 1 of the chart.
    fake.addAccount(FakeAccountingServer::account("g-1", "1000", "Assets", std::nullopt, true));
    fake.addAccount(FakeAccountingServer::account("a-1", "1100", "Cash", "g-1", false, "1500.5"));
    fake.addAccount(FakeAccountingServer::account("a-2", "4000", "Sales", "g-1"));
    // The trailing `true` marks y-1 as closed, while y-2 stays open with 3 drafts and so can be
    // closed by the tests.
    fake.addYear(FakeAccountingServer::year("y-1", "1403", "2024-03-20", "2025-03-20", 1, true));
    fake.addYear(FakeAccountingServer::year("y-2", "1404", "2025-03-21", "2026-03-20", 3));
  }

  // The latest request the server recorded. An empty record is returned when there is none,
  // because `back()` on an empty vector is undefined and EXPECT_FALSE reports the failure without
  // leaving the function.
  RecordedRequest sent() {
    auto all = server.requests();
    EXPECT_FALSE(all.empty());
    return all.empty() ? RecordedRequest{} : all.back();
  }

  // A valid entry with details the request body has to tidy: blanks around the description, a
  // middle line with no account, and 1500.00 beside 1500. The request id is fixed, so saving this
  // entry twice counts as a repeat of the same save.
  JournalEntryArgs entry(bool post) {
    return JournalEntryArgs{
        .clientRequestId = "req-1",
        .currencyCode = "AFN",
        .date = 2025y / January / 5d,
        .description = "  Opening cash  ",
        .isAdjustment = true,
        .lines = {{"a-1", Decimal::parse("1500"), Decimal(0)},
                  {std::nullopt, Decimal::parse("7"), Decimal::parse("7")},
                  {"a-2", Decimal(0), Decimal::parse("1500.00")}},
        .post = post,
    };
  }

  // Members are built in this order and destroyed in reverse. The server must come first, as the
  // fake is attached to it and the repository takes its URL.
  TestServer server;
  FakeAccountingServer fake;
  AccountingRepository books;
};

// The whole dumped text is compared, so the check covers key order, the explicit nulls and the
// amounts written as strings, not just the values.
TEST_F(AccountingRepositoryTest, JournalBodyKeepsItsKeyOrderAndLeavesOutAccountlessLines) {
  struct Case {
    const char* what;
    JournalEntryArgs args;
    std::string body;
  };
  JournalEntryArgs blank = entry(false);
  // A description of blanks and a tab is empty once trimmed, and goes out as null rather than as
  // "".
  blank.description = " \t ";
  blank.isAdjustment = false;
  // The sole line has no account, so it is dropped despite its amounts and "lines" becomes an
  // empty list.
  blank.lines = {{std::nullopt, Decimal(5), Decimal(5)}};
  // 12.50 and 12.5 must both be written "12.5". The id "a/2" stays as it is in the body;
  // percent-encoding applies to ids in paths.
  JournalEntryArgs fractions = entry(true);
  fractions.lines = {{"a-1", Decimal::parse("12.50"), Decimal(0)},
                     {"a/2", Decimal(0), Decimal::parse("12.5")}};
  const std::vector<Case> cases = {
      {"draft with an account-less middle line", entry(false),
       R"({"date":"2025-01-05","description":"Opening cash","reference":null,"currencyCode":"AFN","exchangeRate":null,"isAdjustment":true,"lines":[{"accountId":"a-1","debit":"1500","credit":"0"},{"accountId":"a-2","debit":"0","credit":"1500"}],"post":false,"clientRequestId":"req-1"})"},
      {"blank description, no account at all", blank,
       R"({"date":"2025-01-05","description":null,"reference":null,"currencyCode":"AFN","exchangeRate":null,"isAdjustment":false,"lines":[],"post":false,"clientRequestId":"req-1"})"},
      {"posted, shortest decimal text", fractions,
       R"({"date":"2025-01-05","description":"Opening cash","reference":null,"currencyCode":"AFN","exchangeRate":null,"isAdjustment":true,"lines":[{"accountId":"a-1","debit":"12.5","credit":"0"},{"accountId":"a/2","debit":"0","credit":"12.5"}],"post":true,"clientRequestId":"req-1"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AccountingRepository::journalBody(c.args).dump(), c.body) << c.what;
  }
}

// The cases run in order against one fake: the journal case creates jv-1, which the later cases
// post and then delete. Moving those ahead of it would leave them without an entry to work on.
TEST_F(AccountingRepositoryTest, EveryWriteGoesToItsPathWithItsBody) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string method;
    std::string path;
    std::string body;  // "" for no body at all
  };
  // Codes and names are trimmed, so "  1150 " is sent as "1150", and a code of blanks is sent as
  // null. Closing, posting and deleting carry their ids in the path and send no body.
  const std::vector<Case> cases = {
      {"account with a code of blanks and digits",
       [&] {
         runToCompletion(books.createAccount("b-1", "  1150 ", false, " Petty cash ", "g-1"));
       },
       "POST", "/api/v1/businesses/b-1/accounts",
       R"({"code":"1150","name":"Petty cash","parentAccountId":"g-1","isGroup":false})"},
      {"group account with a blank code",
       [&] { runToCompletion(books.createAccount("b-1", "   ", true, "Banks", "g-1")); }, "POST",
       "/api/v1/businesses/b-1/accounts",
       R"({"code":null,"name":"Banks","parentAccountId":"g-1","isGroup":true})"},
      {"journal entry", [&] { runToCompletion(books.saveJournal("b-1", entry(false))); }, "POST",
       "/api/v1/businesses/b-1/journals", AccountingRepository::journalBody(entry(false)).dump()},
      {"year closing", [&] { runToCompletion(books.closeYear("b-1", "y-2")); }, "POST",
       "/api/v1/businesses/b-1/fiscal-years/y-2/close", ""},
      {"revaluation", [&] { runToCompletion(books.revalue("b-1", "USD", 2025y / January / 5d)); },
       "POST", "/api/v1/businesses/b-1/revaluations",
       R"({"date":"2025-01-05","currencyCode":"USD","exchangeRate":null,"autoReverse":true})"},
      {"draft posted", [&] { runToCompletion(books.postDraft("b-1", "jv-1")); }, "POST",
       "/api/v1/businesses/b-1/journals/jv-1/post", ""},
      {"draft deleted", [&] { runToCompletion(books.deleteDraft("b-1", "jv-1")); }, "DELETE",
       "/api/v1/businesses/b-1/journals/jv-1", ""},
  };
  for (const Case& c : cases) {
    // Without this, a call that sent nothing would be checked against the request of the case
    // before it.
    server.clearRequests();
    c.call();
    const RecordedRequest request = sent();
    EXPECT_EQ(request.method, c.method) << c.what;
    EXPECT_EQ(request.path, c.path) << c.what;
    EXPECT_TRUE(request.query.empty()) << c.what;
    // An empty body is not valid JSON, so it is checked as raw text and never parsed.
    if (c.body.empty()) {
      EXPECT_TRUE(request.body.empty()) << c.what;
    } else {
      EXPECT_EQ(request.json().dump(), c.body) << c.what;
    }
  }
  // The fake held the entry as a draft until it was posted, then deleted it.
  EXPECT_TRUE(fake.journalEntry("jv-1").is_null());
}

// The steps follow one entry: it is saved as jv-1 in draft, saved again, posted, and then named in
// the ledger answer.
TEST_F(AccountingRepositoryTest, ReadsAnswersIntoRecords) {
  const std::vector<AccountInfo> chart = runToCompletion(books.accounts("b-1"));
  ASSERT_EQ(chart.size(), 3u);
  EXPECT_EQ(chart[1].code, "1100");
  EXPECT_EQ(chart[1].parentAccountId, "g-1");
  EXPECT_EQ(chart[1].balance, Decimal::parse("1500.5"));
  EXPECT_TRUE(sent().query.empty());

  const TransactionDetails saved = runToCompletion(books.saveJournal("b-1", entry(false)));
  EXPECT_EQ(saved.summary.id, "jv-1");
  EXPECT_EQ(saved.summary.status, "Draft");
  // A repeated save with the same request id gives the first entry, not a second one.
  EXPECT_EQ(runToCompletion(books.saveJournal("b-1", entry(false))).summary.id, "jv-1");
  runToCompletion(books.postDraft("b-1", "jv-1"));
  EXPECT_EQ(fake.journalEntry("jv-1")["summary"]["status"], "Posted");

  // The fake files this answer under its date, so the date asked for below has to be the same one.
  fake.setTrialBalance("2025-01-05",
                       Json{{"currencyCode", "AFN"},
                            {"lines", Json::array({Json{{"code", "1100"},
                                                        {"name", "Cash"},
                                                        {"balanceDebit", "1500"},
                                                        {"balanceCredit", nullptr}}})},
                            {"totalDebit", "1500"},
                            {"totalCredit", "1500"},
                            {"isBalanced", true}});
  const TrialBalance tb = runToCompletion(books.trialBalance("b-1", 2025y / January / 5d));
  EXPECT_EQ(sent().query,
            (std::vector<std::pair<std::string, std::string>>{{"asOf", "2025-01-05"}}));
  ASSERT_EQ(tb.lines.size(), 1u);
  // 1500 in debit with a null credit, which reads as zero, puts the line on the debit side.
  EXPECT_TRUE(tb.lines[0].showsDebit());
  EXPECT_TRUE(tb.isBalanced);

  const std::vector<FiscalYearInfo2> years = runToCompletion(books.fiscalYears("b-1"));
  ASSERT_EQ(years.size(), 2u);
  EXPECT_EQ(years[0].startDate, 2024y / March / 20d);
  EXPECT_TRUE(years[0].isClosed);
  EXPECT_EQ(years[1].draftCount, 3);

  // The result of a revaluation is the answer's net difference, and its sign must survive: -12.75
  // stays negative.
  fake.setNetDifference(Json("-12.75"));
  EXPECT_EQ(runToCompletion(books.revalue("b-1", "USD", 2025y / January / 5d)),
            Decimal::parse("-12.75"));
  // With no difference set in the fake, the revaluation still succeeds and gives zero instead of
  // failing.
  fake.setNetDifference(std::nullopt);
  EXPECT_EQ(runToCompletion(books.revalue("b-1", "USD", 2025y / January / 5d)), Decimal(0));

  // The line has no "credit" and the ledger no "currencyCode"; both may be missing without failing
  // the read.
  fake.setLedger("a-1", Json{{"openingBalance", "0"},
                             {"lines", Json::array({Json{{"date", "2025-01-05"},
                                                         {"transactionId", "jv-1"},
                                                         {"type", "Journal"},
                                                         {"debit", "1500"},
                                                         {"balance", "1500"},
                                                         {"status", "Posted"}}})},
                             {"closingBalance", "1500"}});
  const LedgerData gl = runToCompletion(books.generalLedger("b-1", "a-1"));
  EXPECT_EQ(sent().path, "/api/v1/businesses/b-1/accounts/a-1/ledger");
  ASSERT_EQ(gl.lines.size(), 1u);
  EXPECT_EQ(gl.lines[0].transactionId, "jv-1");
  EXPECT_FALSE(gl.lines[0].isReversed);
}

// An id fills exactly one path segment whatever it contains. The space becomes %20, so "b 1" is
// sent as "b%201", and "/", "?" and "#" become %2F, %3F and %23; unencoded, they would add
// segments or start a query or fragment.
TEST_F(AccountingRepositoryTest, IdsAreEncodedIntoOneSegment) {
  // The fake does not know these ids, so a catch-all route answers in its place: a ledger without
  // lines for reads, an empty object for writes.
  server.on("*", "/api/v1/*", [](const RecordedRequest& r) {
    if (r.method == "GET") return Reply::json(Json{{"lines", Json::array()}});
    return Reply::json(Json::object());
  });
  runToCompletion(books.generalLedger("b 1", "../../admin"));
  EXPECT_EQ(sent().path, "/api/v1/businesses/b%201/accounts/..%2F..%2Fadmin/ledger");
  runToCompletion(books.closeYear("b-1", "y?1#x"));
  EXPECT_EQ(sent().path, "/api/v1/businesses/b-1/fiscal-years/y%3F1%23x/close");
  runToCompletion(books.postDraft("b-1", "t/1"));
  EXPECT_EQ(sent().path, "/api/v1/businesses/b-1/journals/t%2F1/post");
  // Clears the log so that the final check covers just the two calls that must be refused before
  // anything is sent.
  server.clearRequests();
  // Dots are not changed by percent-encoding, so an id of ".." would remain a step up in the path.
  // "../../admin" passes above because its encoded slashes make it an ordinary segment. An empty
  // id is refused too, as it would leave its segment blank.
  EXPECT_THROW(runToCompletion(books.deleteDraft("b-1", "..")), std::invalid_argument);
  EXPECT_THROW(runToCompletion(books.accounts("")), std::invalid_argument);
  EXPECT_TRUE(server.requests().empty());
}

// Two kinds of failure are kept apart: a refusal by the server arrives as ApiException with the
// server's code, while a successful answer of the wrong shape throws a reading error.
TEST_F(AccountingRepositoryTest, RefusalsPassUnchangedAndWrongShapesFail) {
  // The server's refusal reaches the caller as it came.
  try {
    runToCompletion(books.createAccount("b-1", "", false, "  ", "g-1"));
    ADD_FAILURE() << "a blank name was accepted";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "validation_failed");
  }
  // The first closing succeeds and changes the year in the fake; that is what makes the second one
  // a refusal.
  runToCompletion(books.closeYear("b-1", "y-2"));
  try {
    runToCompletion(books.closeYear("b-1", "y-2"));
    ADD_FAILURE() << "a closed year closed again";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "year_closed");
  }

  // Answers of the wrong kind fail while reading.
  server.reply("GET", "/api/v1/businesses/b-1/accounts", Reply::json(Json::object()));
  // The accounts answer has to be a list, so an object is refused even though it is empty.
  EXPECT_THROW(runToCompletion(books.accounts("b-1")), json::JsonReadError);
  server.reply("GET", "/api/v1/businesses/b-1/fiscal-years",
               Reply::json(Json::array({Json{{"id", "y"}, {"name", "n"}}})));
  // The year has an id and a name but lacks its dates, draft count and closed flag.
  EXPECT_THROW(runToCompletion(books.fiscalYears("b-1")), json::JsonReadError);
  server.reply("POST", "/api/v1/businesses/b-1/journals/:id/post", Reply::json(Json::array()));
  // Posting reads its answer too, so a list in place of the entry fails although the server
  // reported success. The `:id` route matches jv-9, which need not exist in the fake.
  EXPECT_THROW(runToCompletion(books.postDraft("b-1", "jv-9")), json::JsonReadError);
  server.reply("POST", "/api/v1/businesses/b-1/revaluations",
               Reply::json(Json{{"netDifference", "lots"}}));
  // "lots" is text, a kind allowed for amounts, but not a decimal. That is why the error is
  // RecordFormatError here and not JsonReadError.
  EXPECT_THROW(runToCompletion(books.revalue("b-1", "USD", 2025y / January / 5d)),
               RecordFormatError);
  // A deletion completes on any successful answer, an empty one included.
  server.reply("DELETE", "/api/v1/businesses/b-1/journals/:id", Reply::empty(204));
  EXPECT_NO_THROW(runToCompletion(books.deleteDraft("b-1", "jv-9")));
}

// Counts requests at the server to tell a cached answer from a fetched one. The counts run on from
// the start of the test, so each expected number includes the earlier fetches.
TEST_F(AccountingRepositoryTest, ProvidersCacheUntilInvalidated) {
  // The override gives the providers a client for the test server; the repository they use is
  // built from it and not from the fixture's `books`.
  StateContainer container({apiClientProvider.overrideWithValue(ApiClient(server.url()))});
  const std::string path = "/api/v1/businesses/b-1/accounts";
  EXPECT_EQ(runToCompletion(container.read(accountsProvider("b-1").future())).size(), 3u);
  EXPECT_EQ(runToCompletion(container.read(accountsProvider("b-1").future())).size(), 3u);
  // Two reads, one request: the second was answered by the container.
  EXPECT_EQ(server.count("GET", path), 1u);

  // A change on the server alone does not reach the cached list. The fourth account shows after
  // the invalidation below, which costs one more request and brings the count to 2.
  fake.addAccount(FakeAccountingServer::account("a-3", "5000", "Rent", "g-1"));
  container.invalidate(accountsProvider("b-1"));
  EXPECT_EQ(runToCompletion(container.read(accountsProvider("b-1").future())).size(), 4u);
  EXPECT_EQ(server.count("GET", path), 2u);

  // One trial balance per (date, business); a date seen before answers from the cache.
  const TrialBalanceKey first{2025y / January / 5d, "b-1"};
  const TrialBalanceKey second{2025y / February / 1d, "b-1"};
  runToCompletion(container.read(trialBalanceProvider(first).future()));
  runToCompletion(container.read(trialBalanceProvider(second).future()));
  // The key is built from the same date and business, so this third read finds the first result
  // and the count stays at 2.
  runToCompletion(container.read(trialBalanceProvider(first).future()));
  EXPECT_EQ(server.count("GET", "/api/v1/businesses/b-1/reports/trial-balance"), 2u);
  // Retry invalidates the whole family: both dates are fetched again.
  container.invalidate(trialBalanceProvider);
  runToCompletion(container.read(trialBalanceProvider(first).future()));
  runToCompletion(container.read(trialBalanceProvider(second).future()));
  // The 2 earlier fetches plus one new one for each date.
  EXPECT_EQ(server.count("GET", "/api/v1/businesses/b-1/reports/trial-balance"), 4u);

  EXPECT_EQ(runToCompletion(container.read(fiscalYearsProvider("b-1").future())).size(), 2u);
}

}  // namespace
