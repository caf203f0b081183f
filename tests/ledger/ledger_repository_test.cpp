/*
 * Runs a LedgerRepository against a local test server and checks both directions of each call: the
 * request the server recorded and the record the caller gets back. Three case tables pair an
 * expected request with a canned reply and a closure that makes the call, and runCases feeds them
 * through the LedgerApi interface one at a time. The JSON constants serve twice, as the server's
 * answer and, parsed by the record's own reader, as the expected result. Later tests cover
 * filtering, posting runs, statement paging, uploads, failures and call lifetime. They share a
 * fixture whose server keeps a request log, so a test that reuses it must clear or count that log
 * itself.
 */
#include "ledger/ledger_repository.h"
#include "support/test_values.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/async.h"
#include "platform/json_read.h"
#include "support/api_failure.h"
#include "support/quick_client.h"
#include "support/test_server.h"

namespace quenvar {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::apiFailure;
using testing::RecordedRequest;
using testing::Reply;
using testing::TestServer;
using Json = nlohmann::ordered_json;
using Query = std::vector<std::pair<std::string, std::string>>;

using testing::dec;
using testing::parse;

// Identifiers holding the characters that would split or end a path if they were not encoded.
const std::string kBusiness = "biz/7?x";
// Encoded as one path segment this is p%2F1%3F%23: slash, question mark and hash each become an
// escape. Left raw, the slash would add a segment, the question mark would start a query and the
// hash would cut off the rest.
const std::string kPartyId = "p/1?#";
// The space must arrive as %20 in a path, giving t%209%2F%3F. A plus sign stands for a space in
// form-style queries, not in a path.
const std::string kTransaction = "t 9/?";
const std::string kCashAccountId = "cash/1";
const std::string kCategoryId = "cat?1";
const std::string kItemId = "item#1";
// The encoded form of kBusiness is written out as a literal, not computed, so the expected paths
// do not depend on the encoder they check. The two must be changed together.
const std::string kBase = "/api/v1/businesses/biz%2F7%3Fx";

// Amounts travel as strings, which spares them the rounding of a floating-point number. This
// record has a baseBalance and the archived one below does not, so the reader meets the field both
// present and absent.
const Json kPartyJson = parse(R"({
  "id": "p/1?#", "kind": "Supplier", "code": "SUP-000001", "name": "Kam Air",
  "currencyCode": "USD", "isArchived": false, "balance": "120.25", "baseBalance": "8420",
  "rowVersion": "AAAB"
})");

const Json kArchivedPartyJson = parse(R"({
  "id": "p-2", "kind": "Customer", "code": "CUS-000002", "name": "Old Shop",
  "currencyCode": "AFN", "isArchived": true, "balance": "0", "rowVersion": "AAAC"
})");

// The summary object is also taken out on its own, for the transaction list replies and for the
// reply that lacks the other parts. Removing or renaming that key makes at() throw in those
// places.
const Json kDetailsJson = parse(R"({
  "summary": {"id": "t 9/?", "type": "Sale", "status": "Posted", "number": "SAL-000003",
              "date": "2024-03-05", "currencyCode": "AFN", "exchangeRate": "1",
              "amount": "1500.5", "baseAmount": "1500.5", "customerId": "c-1"},
  "lines": [{"accountCode": "1301", "accountName": "Karim", "debit": "1500.5", "credit": "0",
             "foreignCredit": "0", "currencyCode": "AFN"}],
  "allocations": [{"transactionId": "t-0", "number": "SAL-000001", "amount": "20"}],
  "attachments": []
})");

// The figures agree with each other: opening 100 plus debit 50 less credit 0 gives the line
// balance of 150, which is also the closing balance.
const Json kLedgerJson = parse(R"({
  "currencyCode": "AFN", "openingBalance": "100",
  "lines": [{"date": "2024-01-15", "transactionId": "t-1", "type": "Sale", "debit": "50",
             "credit": "0", "balance": "150", "status": "Reversed"}],
  "closingBalance": "150"
})");

// The first item has a number but no amount, the second an amount but no number. The reader
// therefore has to accept a missing value for either field.
const Json kOpenItemsJson = parse(R"([
  {"transactionId": "t-1", "number": "SAL-000001", "date": "2024-01-15", "outstanding": "40"},
  {"transactionId": "t-2", "date": "2024-02-01", "outstanding": "12.5", "amount": "20"}
])");

const Json kCashAccountJson = parse(R"({
  "id": "cash/1", "name": "Main safe", "kind": "Cash", "currencyCode": "AFN", "isActive": true,
  "ledgerAccountCode": "1101", "balance": "900", "baseBalance": "900", "rowVersion": "AAAD"
})");

const Json kCategoryJson = parse(R"({
  "id": "cat?1", "name": "Tickets", "kind": "Income", "isActive": true,
  "ledgerAccountCode": "4102", "rowVersion": "AAAE"
})");

const Json kItemJson = parse(R"({
  "id": "item#1", "name": "Rice 25kg", "rowVersion": "AAAF", "kind": "Goods", "unit": "bag",
  "salePrice": "1850", "priceCurrencyCode": "AFN"
})");

// The second row is a sale without a catalogue item: itemId is an explicit null, and unit, cost
// and profit are missing altogether. In the first row the profit is 5550 less 4800, which is 750.
const Json kItemSalesJson = parse(R"([
  {"itemId": "item#1", "unit": "bag", "name": "Rice 25kg", "currencyCode": "AFN",
   "quantity": "3", "amount": "5550", "cost": "4800", "profit": "750"},
  {"itemId": null, "name": "Delivery", "currencyCode": "AFN", "quantity": "1", "amount": "200"}
])");

// The total is passed separately and not taken from the items, so a reply can claim 7 records
// while carrying one. That lets a test tell a total read from the server apart from a count of the
// items received.
Json page(std::vector<Json> items, int number, int size, int total) {
  return Json{
      {"items", std::move(items)}, {"page", number}, {"pageSize", size}, {"totalCount", total}};
}

// Compares field by field, so a failure names the field that differs. The checks are not fatal: a
// wrong item list still lets the paging numbers be reported.
template <typename T>
void expectPage(const Paged<T>& actual, const Paged<T>& expected) {
  EXPECT_EQ(actual.items, expected.items);
  EXPECT_EQ(actual.page, expected.page);
  EXPECT_EQ(actual.pageSize, expected.pageSize);
  EXPECT_EQ(actual.totalCount, expected.totalCount);
}

ApiClient quickClient(const std::string& url) {
  return ApiClient(url, testing::quickClientOptions());
}

class LedgerRepositoryTest : public ::testing::Test {
 protected:
  // Must stay above repository_. Members are initialised in declaration order and the repository's
  // initialiser asks this server for its address; destruction runs the other way, so the server is
  // still there while the repository goes.
  TestServer server_;
  LedgerRepository repository_{quickClient(server_.url())};
};

// ---- Every operation: method, path, query, body and the record read -----------------------------

struct OperationCase {
  // Shown by SCOPED_TRACE when a check fails, which is how a failure inside the shared loop is
  // traced to its case. The cases are built by position, so the order of these fields must not
  // change without changing every table.
  std::string name;
  std::string method;
  std::string path;  // as sent, below /api/v1
  // A list of pairs and not a map, so the comparison in runCases also fixes the order of the
  // parameters. The values stand here decoded, as in "Ali & Sons", unlike the path, which is
  // compared in its encoded form.
  Query query;
  // Compared character by character, so key order, explicit nulls and the way numbers are written
  // are all part of the expectation.
  std::string body;  // exact text; empty for none
  Reply reply;
  std::function<void(LedgerApi&)> call;  // runs the operation and checks its result
};

// Builds the cases without calling anything. The closures run later, in runCases, once the
// matching reply has been set, so they must not hold references to locals of this function.
std::vector<OperationCase> partyCases() {
  std::vector<OperationCase> cases;
  cases.push_back(
      {"parties with search and outstanding", "GET", kBase + "/customers",
       Query{{"search", "Ali & Sons"},
             {"outstandingOnly", "true"},
             {"page", "1"},
             {"pageSize", "25"}},
       "", Reply::json(page({kPartyJson}, 1, 25, 7)), [](LedgerApi& api) {
         // The search text is trimmed at both ends, including the no-break space U+00A0 and the
         // tab, while the inner ampersand survives. A false archived flag adds no parameter. The
         // page is 1 although the caller names none, and the total of 7 comes from the reply, not
         // from the single item.
         Paged<Party> got = runToCompletion(api.parties(
             kBusiness, PartyKind::customer, 25,
             {.search = " \u00A0Ali & Sons\t", .outstandingOnly = true, .archived = false}));
         expectPage(got, {{Party::fromJson(kPartyJson)}, 1, 25, 7});
       }});
  // Three spaces trim down to nothing, and then the search parameter is left out and not sent
  // empty. The unset outstandingOnly flag is left out as well, so just the paging pair remains.
  cases.push_back({"parties with a blank search", "GET", kBase + "/suppliers",
                   Query{{"page", "1"}, {"pageSize", "10"}}, "", Reply::json(page({}, 1, 10, 0)),
                   [](LedgerApi& api) {
                     Paged<Party> got = runToCompletion(
                         api.parties(kBusiness, PartyKind::supplier, 10, {.search = "   "}));
                     expectPage(got, {{}, 1, 10, 0});
                   }});
  cases.push_back({"party",
                   "GET",
                   kBase + "/suppliers/p%2F1%3F%23",
                   {},
                   "",
                   Reply::json(kPartyJson),
                   [](LedgerApi& api) {
                     EXPECT_EQ(runToCompletion(api.party(kBusiness, PartyKind::supplier, kPartyId)),
                               Party::fromJson(kPartyJson));
                   }});
  cases.push_back({"party ledger",
                   "GET",
                   kBase + "/customers/p%2F1%3F%23/ledger",
                   {},
                   "",
                   Reply::json(kLedgerJson),
                   [](LedgerApi& api) {
                     EXPECT_EQ(
                         runToCompletion(api.partyLedger(kBusiness, PartyKind::customer, kPartyId)),
                         LedgerData::fromJson(kLedgerJson));
                   }});
  // The reply is a bare JSON array with no paging around it, so the whole list is read with
  // recordsFromJson and there is no total to compare.
  cases.push_back({"open items",
                   "GET",
                   kBase + "/suppliers/p%2F1%3F%23/open-items",
                   {},
                   "",
                   Reply::json(kOpenItemsJson),
                   [](LedgerApi& api) {
                     EXPECT_EQ(
                         runToCompletion(api.openItems(kBusiness, PartyKind::supplier, kPartyId)),
                         recordsFromJson<OpenItem>(kOpenItemsJson));
                   }});
  // An input without an id is created with POST. The name and phone are trimmed, the blank code
  // turns into null, and decimals lose their trailing zeros: 5000.00 becomes "5000" and -12.50
  // becomes "-12.5". Fields that were not set are still written, as null, and the request id goes
  // with them.
  cases.push_back(
      {"new party",
       "POST",
       kBase + "/customers",
       {},
       R"({"code":null,"name":"Karim","phone":"0700123456","email":null,"address":null,)"
       R"("notes":null,"creditLimit":"5000","currencyCode":"AFN","openingBalance":"-12.5",)"
       R"("openingBalanceDate":null,"openingExchangeRate":null,"rowVersion":null,)"
       R"("clientRequestId":"req-p"})",
       Reply::json(kPartyJson, 201),
       [](LedgerApi& api) {
         PartyInput input{.clientRequestId = "req-p",
                          .currencyCode = "AFN",
                          .name = "  Karim ",
                          .phone = " 0700123456",
                          .code = "  ",
                          .creditLimit = dec("5000.00"),
                          .openingBalance = dec("-12.50")};
         EXPECT_EQ(runToCompletion(api.saveParty(kBusiness, PartyKind::customer, input)),
                   Party::fromJson(kPartyJson));
       }});
  // An input with an id is sent as PUT to that id, which appears in the path and not in the body.
  // The row version goes along in the body, while the request id, not set here, is written as
  // null.
  cases.push_back({"edited party",
                   "PUT",
                   kBase + "/suppliers/p%2F1%3F%23",
                   {},
                   R"({"code":"SUP-000001","name":"Kam Air","phone":null,"email":"ops@kam.af",)"
                   R"("address":"Kabul","notes":"net 30","creditLimit":null,"currencyCode":"USD",)"
                   R"("openingBalance":null,"openingBalanceDate":null,"openingExchangeRate":null,)"
                   R"("rowVersion":"AAAB","clientRequestId":null})",
                   Reply::json(kPartyJson),
                   [](LedgerApi& api) {
                     PartyInput input{.id = kPartyId,
                                      .currencyCode = "USD",
                                      .name = "Kam Air",
                                      .address = "Kabul",
                                      .code = "SUP-000001",
                                      .email = "ops@kam.af",
                                      .notes = "net 30",
                                      .rowVersion = "AAAB"};
                     EXPECT_EQ(
                         runToCompletion(api.saveParty(kBusiness, PartyKind::supplier, input)),
                         Party::fromJson(kPartyJson));
                   }});
  // A 204 has no body, so the call has to finish without trying to parse one.
  cases.push_back({"archive party",
                   "DELETE",
                   kBase + "/customers/p%2F1%3F%23",
                   {},
                   "",
                   Reply::empty(204),
                   [](LedgerApi& api) {
                     runToCompletion(api.archiveParty(kBusiness, PartyKind::customer, kPartyId));
                   }});
  // The answer of a restore is not read, whatever it holds.
  cases.push_back({"restore party",
                   "POST",
                   kBase + "/suppliers/p%2F1%3F%23/restore",
                   {},
                   "",
                   Reply::text(200, "restored"),
                   [](LedgerApi& api) {
                     runToCompletion(api.restoreParty(kBusiness, PartyKind::supplier, kPartyId));
                   }});
  // The two ids travel differently. The customer's is part of the path and is encoded to c%2F1;
  // the supplier's is a JSON value and keeps its slash as s/2.
  cases.push_back({"link party",
                   "PUT",
                   kBase + "/customers/c%2F1/link",
                   {},
                   R"({"supplierId":"s/2"})",
                   Reply::json(kPartyJson),
                   [](LedgerApi& api) {
                     EXPECT_EQ(runToCompletion(api.linkParty(kBusiness, "c/1", "s/2")),
                               Party::fromJson(kPartyJson));
                   }});
  // Unlinking is the same PUT with an explicit null. The key has to be present, since its null
  // value is what tells this body from one that names a supplier.
  cases.push_back(
      {"unlink party",
       "PUT",
       kBase + "/customers/c%2F1/link",
       {},
       R"({"supplierId":null})",
       Reply::json(kPartyJson),
       [](LedgerApi& api) { runToCompletion(api.linkParty(kBusiness, "c/1", std::nullopt)); }});
  return cases;
}

std::vector<OperationCase> transactionCases() {
  std::vector<OperationCase> cases;
  // Copied into a local so that the closure below can capture it by value; the closure runs after
  // this function has returned.
  const Json summary = kDetailsJson.at("summary");
  // With nothing set, the query falls back to page 1 and a page size of 50, and the unset filters
  // are omitted and not sent empty.
  cases.push_back({"transactions without arguments", "GET", kBase + "/transactions",
                   Query{{"page", "1"}, {"pageSize", "50"}}, "",
                   Reply::json(page({summary}, 1, 50, 1)), [summary](LedgerApi& api) {
                     Paged<TransactionSummary> got =
                         runToCompletion(api.transactions(kBusiness, {}));
                     expectPage(got, {{TransactionSummary::fromJson(summary)}, 1, 50, 1});
                   }});
  // Fixes the order type, from, to, search, page, pageSize, with dates written as year-month-day
  // and padded to two digits. The paging numbers in the result are those of the reply, so an empty
  // page still reports a total of 41.
  cases.push_back({"transactions with every filter", "GET", kBase + "/transactions",
                   Query{{"type", "Sale"},
                         {"from", "2024-01-01"},
                         {"to", "2024-03-31"},
                         {"search", "KBL-DXB"},
                         {"page", "3"},
                         {"pageSize", "20"}},
                   "", Reply::json(page({}, 3, 20, 41)), [](LedgerApi& api) {
                     Paged<TransactionSummary> got =
                         runToCompletion(api.transactions(kBusiness, {.type = "Sale",
                                                                      .from = 2024y / January / 1d,
                                                                      .to = 2024y / March / 31d,
                                                                      .search = "  KBL-DXB ",
                                                                      .page = 3,
                                                                      .pageSize = 20}));
                     expectPage(got, {{}, 3, 20, 41});
                   }});
  cases.push_back({"transaction",
                   "GET",
                   kBase + "/transactions/t%209%2F%3F",
                   {},
                   "",
                   Reply::json(kDetailsJson),
                   [](LedgerApi& api) {
                     EXPECT_EQ(runToCompletion(api.transaction(kBusiness, kTransaction)),
                               TransactionDetails::fromJson(kDetailsJson));
                   }});
  // The three sale fields lead the body here. The simple postings below leave them unset and their
  // bodies lack those keys entirely, whereas the shared fields are written as null when unset. The
  // description is trimmed, the blank reference becomes null, and the rate 70.250 is sent as
  // "70.25".
  cases.push_back(
      {"sale",
       "POST",
       kBase + "/transactions/sales",
       {},
       R"({"saleKind":"Transfer","supplierShare":"250.5","fee":"10","date":"2024-03-05",)"
       R"("amount":"1500.5","categoryId":"cat-1","cashAccountId":"cash-1","customerId":"c-1",)"
       R"("supplierId":"s-1","exchangeRate":"70.25","description":"Ticket","reference":null,)"
       R"("clientRequestId":"req-s"})",
       Reply::json(kDetailsJson, 201),
       [](LedgerApi& api) {
         OperationBodyArgs sale{.saleKind = "Transfer",
                                .supplierShare = dec("250.50"),
                                .fee = dec("10"),
                                .date = 2024y / March / 5d,
                                .amount = dec("1500.50"),
                                .categoryId = "cat-1",
                                .cashAccountId = "cash-1",
                                .customerId = "c-1",
                                .supplierId = "s-1",
                                .exchangeRate = dec("70.250"),
                                .description = " Ticket ",
                                .reference = " ",
                                .clientRequestId = "req-s"};
         EXPECT_EQ(runToCompletion(api.recordOperation(kBusiness, OperationKind::sale, sale)),
                   TransactionDetails::fromJson(kDetailsJson));
       }});
  // The other three simple postings differ only in their endpoint.
  const std::pair<OperationKind, const char*> others[] = {{OperationKind::income, "income"},
                                                          {OperationKind::expense, "expense"},
                                                          {OperationKind::purchase, "purchases"}};
  // The closure copies the kind because the array it comes from is gone by the time the case runs.
  // The path and name are built as strings at once, so they need no such care.
  for (const auto& [kind, segment] : others) {
    cases.push_back(
        {std::string("operation ") + segment,
         "POST",
         kBase + "/transactions/" + segment,
         {},
         R"({"date":"2024-01-09","amount":"0.5","categoryId":null,"cashAccountId":null,)"
         R"("customerId":null,"supplierId":null,"exchangeRate":null,"description":null,)"
         R"("reference":null,"clientRequestId":"req-o"})",
         Reply::json(kDetailsJson, 201),
         [kind = kind](LedgerApi& api) {
           OperationBodyArgs operation;
           operation.date = 2024y / January / 9d;
           operation.amount = dec("0.50");
           operation.clientRequestId = "req-o";
           runToCompletion(api.recordOperation(kBusiness, kind, operation));
         }});
  }
  // One text serves every party kind: the body says nothing about whether the party is a customer
  // or a supplier, and the endpoint alone carries that. The party id is a JSON value here and
  // stays unencoded.
  const char* paymentBodyText =
      R"({"date":"2024-06-30","amount":"100","cashAccountId":"cash/1","partyId":"p/1?#",)"
      R"("exchangeRate":null,"description":"June","reference":null,)"
      R"("allocations":[{"transactionId":"t-a","amount":"100"}],"clientRequestId":"req-pay"})";
  for (PartyKind kind : kPartyKinds) {
    // The expected path is built with paymentPathSegment, so these cases tie the request to that
    // function. The literal customer-payments endpoint appears in the posting run test further
    // down.
    const std::string segment(paymentPathSegment(kind));
    cases.push_back({"payment " + segment,
                     "POST",
                     kBase + "/transactions/" + segment,
                     {},
                     paymentBodyText,
                     Reply::json(kDetailsJson, 201),
                     [kind](LedgerApi& api) {
                       // Two allocations go in and one comes out: t-b has an amount of zero and is
                       // dropped from the body, while t-a, which covers the full 100, is kept.
                       PaymentBodyArgs payment{
                           .date = 2024y / June / 30d,
                           .amount = dec("100.00"),
                           .cashAccountId = kCashAccountId,
                           .partyId = kPartyId,
                           .description = "June",
                           .reference = std::nullopt,
                           .allocations = {{"t-a", dec("100")}, {"t-b", dec("0")}},
                           .clientRequestId = "req-pay"};
                       EXPECT_EQ(runToCompletion(api.recordPayment(kBusiness, kind, payment)),
                                 TransactionDetails::fromJson(kDetailsJson));
                     }});
  }
  // The amounts are consistent: 2 bags at 1850 make 3700, less the discount of 50 leaves 3650, the
  // amount paid. The invoice and the payment made with it have separate request ids, and both must
  // reach the server.
  cases.push_back(
      {"invoice",
       "POST",
       kBase + "/transactions/invoices",
       {},
       R"({"date":"2024-04-02","customerId":null,"lines":[{"itemId":"item#1",)"
       R"("description":"","quantity":"2","unit":null,"unitPrice":"1850","discount":null,)"
       R"("categoryId":null,"supplierId":null,"cost":null,"passenger":null,)"
       R"("ticketNumber":null,"travelDate":null}],"discount":"50","taxRate":null,)"
       R"("cashAccountId":"cash/1","paidAmount":"3650","paymentRequestId":"req-now",)"
       R"("walkInName":"Walk-in","exchangeRate":null,"description":null,"reference":null,)"
       R"("clientRequestId":"req-inv"})",
       Reply::json(kDetailsJson, 201),
       [](LedgerApi& api) {
         InvoiceInput invoice;
         invoice.date = 2024y / April / 2d;
         InvoiceLineInput line;
         line.description = "   ";  // sent as an empty text, not null
         line.quantity = dec("2");
         line.unitPrice = dec("1850.00");
         line.itemId = kItemId;
         // A blank unit becomes null, unlike the blank description above, so the two fields of a
         // line follow different rules for the same kind of input.
         line.unit = " ";
         invoice.lines.push_back(line);
         invoice.cashAccountId = kCashAccountId;
         invoice.paymentRequestId = "req-now";
         invoice.walkInName = " Walk-in ";
         invoice.clientRequestId = "req-inv";
         invoice.discount = dec("50");
         invoice.paidAmount = dec("3650");
         EXPECT_EQ(runToCompletion(api.recordInvoice(kBusiness, invoice)),
                   TransactionDetails::fromJson(kDetailsJson));
       }});
  cases.push_back({"offset",
                   "POST",
                   kBase + "/transactions/offsets",
                   {},
                   R"({"customerId":"c/1","date":"2024-05-01","amount":"45","description":null,)"
                   R"("clientRequestId":"req-off"})",
                   Reply::json(kDetailsJson, 201),
                   [](LedgerApi& api) {
                     OffsetBodyArgs offset{.customerId = "c/1",
                                           .date = 2024y / May / 1d,
                                           .amount = dec("45.0"),
                                           .description = std::nullopt,
                                           .clientRequestId = "req-off"};
                     EXPECT_EQ(runToCompletion(api.recordOffset(kBusiness, offset)),
                               TransactionDetails::fromJson(kDetailsJson));
                   }});
  // The reference is given as "ignored" and yet the body holds null, so for this correction it is
  // dropped on purpose of the expected text. The increase flag and the reason are sent, and the
  // trailing space of the description is trimmed. Body keys follow their own fixed order, not that
  // of the initialisers.
  cases.push_back(
      {"cash movement",
       "POST",
       kBase + "/transactions/cash-movements",
       {},
       R"({"kind":"Correction","cashAccountId":"cash/1","date":"2024-05-02","amount":"7.5",)"
       R"("toCashAccountId":null,"increase":true,"reason":"CountDifference",)"
       R"("exchangeRate":"70","description":"Count","reference":null,)"
       R"("clientRequestId":"req-cm"})",
       Reply::json(kDetailsJson, 201),
       [](LedgerApi& api) {
         CashMovement movement{.kind = "Correction",
                               .cashAccountId = kCashAccountId,
                               .clientRequestId = "req-cm",
                               .date = 2024y / May / 2d,
                               .amount = dec("7.50"),
                               .toCashAccountId = std::nullopt,
                               .reason = "CountDifference",
                               .description = "Count ",
                               .reference = "ignored",
                               .increase = true,
                               .exchangeRate = dec("70")};
         EXPECT_EQ(runToCompletion(api.recordCashMovement(kBusiness, movement)),
                   TransactionDetails::fromJson(kDetailsJson));
       }});
  // A reversal never sends a date: the server takes its own.
  cases.push_back({"reverse",
                   "POST",
                   kBase + "/transactions/t%209%2F%3F/reverse",
                   {},
                   R"({"date":null,"reason":"Entered twice"})",
                   Reply::json(kDetailsJson, 201),
                   [](LedgerApi& api) {
                     EXPECT_EQ(
                         runToCompletion(api.reverse(kBusiness, kTransaction, "  Entered twice ")),
                         TransactionDetails::fromJson(kDetailsJson));
                   }});
  // A missing reason is still written as null, so the body has the same two keys with or without
  // one.
  cases.push_back({"reverse without reason",
                   "POST",
                   kBase + "/transactions/t%209%2F%3F/reverse",
                   {},
                   R"({"date":null,"reason":null})",
                   Reply::json(kDetailsJson, 201),
                   [](LedgerApi& api) {
                     runToCompletion(api.reverse(kBusiness, kTransaction, std::nullopt));
                   }});
  return cases;
}

std::vector<OperationCase> catalogueCases() {
  std::vector<OperationCase> cases;
  cases.push_back({"cash accounts",
                   "GET",
                   kBase + "/cash-accounts",
                   {},
                   "",
                   Reply::json(Json::array({kCashAccountJson})),
                   [](LedgerApi& api) {
                     EXPECT_EQ(runToCompletion(api.cashAccounts(kBusiness)),
                               std::vector{CashAccountInfo::fromJson(kCashAccountJson)});
                   }});
  // The isBank flag turns into the kind "Bank", and reference is sent under the name
  // bankAccountReference, where the empty text becomes null. This body carries neither a row
  // version nor a request id, so adding one would break the exact comparison.
  cases.push_back({"new cash account",
                   "POST",
                   kBase + "/cash-accounts",
                   {},
                   R"({"name":"Azizi Bank","kind":"Bank","currencyCode":"USD","bankName":"Azizi",)"
                   R"("bankAccountReference":null,"isActive":true,"openingBalance":"1200.5",)"
                   R"("openingBalanceDate":null,"openingExchangeRate":"70.1"})",
                   Reply::json(kCashAccountJson, 201),
                   [](LedgerApi& api) {
                     NewCashAccountBodyArgs account{.name = " Azizi Bank ",
                                                    .isBank = true,
                                                    .currencyCode = "USD",
                                                    .bankName = "Azizi",
                                                    .reference = "",
                                                    .openingBalance = dec("1200.50"),
                                                    .openingExchangeRate = dec("70.10")};
                     EXPECT_EQ(runToCompletion(api.createCashAccount(kBusiness, account)),
                               CashAccountInfo::fromJson(kCashAccountJson));
                   }});
  // The update names no kind, currency or row version of its own. "Cash", "AFN" and "AAAD" in the
  // body come from the account record it carries, as does the id in the path. The blank bank name
  // becomes null.
  cases.push_back({"edited cash account",
                   "PUT",
                   kBase + "/cash-accounts/cash%2F1",
                   {},
                   R"({"name":"Front safe","kind":"Cash","currencyCode":"AFN","bankName":null,)"
                   R"("bankAccountReference":"R-1","isActive":false,"rowVersion":"AAAD"})",
                   Reply::json(kCashAccountJson),
                   [](LedgerApi& api) {
                     CashAccountUpdate update{
                         .account = CashAccountInfo::fromJson(kCashAccountJson),
                         .bankName = " ",
                         .isActive = false,
                         .name = "Front safe ",
                         .reference = "R-1"};
                     EXPECT_EQ(runToCompletion(api.updateCashAccount(kBusiness, update)),
                               CashAccountInfo::fromJson(kCashAccountJson));
                   }});
  cases.push_back({"cash ledger",
                   "GET",
                   kBase + "/cash-accounts/cash%2F1/ledger",
                   {},
                   "",
                   Reply::json(kLedgerJson),
                   [](LedgerApi& api) {
                     EXPECT_EQ(runToCompletion(api.cashLedger(kBusiness, kCashAccountId)),
                               LedgerData::fromJson(kLedgerJson));
                   }});
  cases.push_back({"categories",
                   "GET",
                   kBase + "/categories",
                   {},
                   "",
                   Reply::json(Json::array({kCategoryJson})),
                   [](LedgerApi& api) {
                     EXPECT_EQ(runToCompletion(api.categories(kBusiness)),
                               std::vector{CategoryInfo::fromJson(kCategoryJson)});
                   }});
  // Leaving out the id makes this a POST, and isActive is sent as true without being set, so an
  // active category is the default. The row version is written as null because there is no earlier
  // record.
  cases.push_back({"new category",
                   "POST",
                   kBase + "/categories",
                   {},
                   R"({"name":"Tickets","kind":"Income","isActive":true,"rowVersion":null})",
                   Reply::json(kCategoryJson, 201),
                   [](LedgerApi& api) {
                     EXPECT_EQ(runToCompletion(api.saveCategory(
                                   kBusiness, {.isIncome = true, .name = " Tickets"})),
                               CategoryInfo::fromJson(kCategoryJson));
                   }});
  // With an id the call becomes a PUT, and the id is found in the path and not in the body. The
  // reply still describes the "Tickets" category, which is why the result is not compared with the
  // values sent.
  cases.push_back({"edited category",
                   "PUT",
                   kBase + "/categories/cat%3F1",
                   {},
                   R"({"name":"Rent","kind":"Expense","isActive":false,"rowVersion":"AAAE"})",
                   Reply::json(kCategoryJson),
                   [](LedgerApi& api) {
                     runToCompletion(api.saveCategory(kBusiness, {.isIncome = false,
                                                                  .name = "Rent",
                                                                  .id = kCategoryId,
                                                                  .isActive = false,
                                                                  .rowVersion = "AAAE"}));
                   }});
  cases.push_back({"items",
                   "GET",
                   kBase + "/items",
                   {},
                   "",
                   Reply::json(Json::array({kItemJson})),
                   [](LedgerApi& api) {
                     EXPECT_EQ(runToCompletion(api.items(kBusiness)),
                               std::vector{ItemInfo::fromJson(kItemJson)});
                   }});
  // Shared by the two cases below, each of which copies it into its closure. The same input
  // therefore yields a create or an edit depending on the remaining arguments of saveItem.
  const ItemInput rice{.name = " Rice 25kg ",
                       .kind = "Goods",
                       .unit = "bag",
                       .code = std::nullopt,
                       .priceCurrencyCode = "AFN",
                       .categoryId = std::nullopt,
                       .defaultSupplierId = std::nullopt,
                       .salePrice = dec("1850.00"),
                       .cost = dec("1600")};
  cases.push_back(
      {"new item",
       "POST",
       kBase + "/items",
       {},
       R"({"name":"Rice 25kg","kind":"Goods","unit":"bag","code":null,"salePrice":"1850",)"
       R"("priceCurrencyCode":"AFN","categoryId":null,"defaultSupplierId":null,"cost":"1600",)"
       R"("isActive":true,"rowVersion":null,"clientRequestId":"req-item"})",
       Reply::json(kItemJson, 201),
       [rice](LedgerApi& api) {
         EXPECT_EQ(runToCompletion(api.saveItem(kBusiness, rice, "req-item", std::nullopt)),
                   ItemInfo::fromJson(kItemJson));
       }});
  cases.push_back(
      {"edited item",
       "PUT",
       kBase + "/items/item%231",
       {},
       R"({"name":"Rice 25kg","kind":"Goods","unit":"bag","code":null,"salePrice":"1850",)"
       R"("priceCurrencyCode":"AFN","categoryId":null,"defaultSupplierId":null,"cost":"1600",)"
       R"("isActive":true,"rowVersion":"AAAF","clientRequestId":null})",
       Reply::json(kItemJson),
       [rice](LedgerApi& api) {
         // Passing the existing item turns the save into an edit: the path takes its id and the
         // body its row version AAAF. The request id is given but not sent; the body has null in
         // its place.
         EXPECT_EQ(runToCompletion(
                       api.saveItem(kBusiness, rice, "req-ignored", ItemInfo::fromJson(kItemJson))),
                   ItemInfo::fromJson(kItemJson));
       }});
  // Both dates go out unchanged as from and to. The rows are compared through recordsFromJson,
  // which covers the row without an item as well.
  cases.push_back({"item sales", "GET", kBase + "/items/sales",
                   Query{{"from", "2024-03-21"}, {"to", "2025-03-20"}}, "",
                   Reply::json(kItemSalesJson), [](LedgerApi& api) {
                     EXPECT_EQ(runToCompletion(api.itemSales(kBusiness, 2024y / March / 21d,
                                                             2025y / March / 20d)),
                               recordsFromJson<ItemSales>(kItemSalesJson));
                   }});
  return cases;
}

// Each round sets the case's reply, makes the call and compares the one request the server saw.
// The reply pattern is the same every time, so the rounds rely on a newer reply taking the place
// of the older one. The result itself is checked inside the closure.
void runCases(TestServer& server, LedgerApi& api, const std::vector<OperationCase>& cases) {
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the log so that the count below concerns this case alone; without it the second case
    // would find two requests.
    server.clearRequests();
    server.reply("*", "/api/v1/*", c.reply);
    c.call(api);
    const std::vector<RecordedRequest> sent = server.requests();
    // Fatal, because the lines below index the first entry. It returns from this function, so the
    // remaining cases of the table are not run; an exception from a call ends the table in the
    // same way.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, c.method);
    EXPECT_EQ(sent[0].path, c.path);
    EXPECT_EQ(sent[0].query, c.query);
    EXPECT_EQ(sent[0].body, c.body);
    // The header is checked just where a body is expected. Cases with an empty body make no claim
    // about it.
    if (!c.body.empty()) {
      EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    }
  }
}

// The fixture's repository is handed over as a LedgerApi, so the cases exercise the interface that
// callers use.
TEST_F(LedgerRepositoryTest, PartyOperationsSendTheirRequestsAndReadTheirRecords) {
  runCases(server_, repository_, partyCases());
}

TEST_F(LedgerRepositoryTest, TransactionOperationsSendTheirRequestsAndReadTheirRecords) {
  runCases(server_, repository_, transactionCases());
}

TEST_F(LedgerRepositoryTest, CatalogueOperationsSendTheirRequestsAndReadTheirRecords) {
  runCases(server_, repository_, catalogueCases());
}

// ---- Particular rules ---------------------------------------------------------------------------

TEST_F(LedgerRepositoryTest, ArchivedPartiesKeepOnlyArchivedOnesAndCountThem) {
  Json active = kPartyJson;
  Json archivedA = kArchivedPartyJson;
  Json archivedB = kArchivedPartyJson;
  archivedB["id"] = "p-3";
  // The reply mixes one active party in with two archived ones and claims page 2 of 40 records.
  // Those values differ from what was asked and from what is kept, so the result shows where each
  // number came from.
  server_.reply("GET", "/api/v1/businesses/:business/customers",
                Reply::json(page({archivedA, active, archivedB}, 2, 3, 40)));

  Paged<Party> got =
      runToCompletion(repository_.parties(kBusiness, PartyKind::customer, 3, {.archived = true}));

  // The active party is gone and the total is 2, the number of parties kept, not the server's 40.
  // Page number and size are still the ones in the reply.
  expectPage(got, {{Party::fromJson(archivedA), Party::fromJson(archivedB)}, 2, 3, 2});
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].query,
            (Query{{"includeArchived", "true"}, {"page", "1"}, {"pageSize", "3"}}));
}

// A run of postings goes to the server a request each, in order, and stops at the first the
// server refuses: the ones before it are counted, nothing after it is sent.
TEST_F(LedgerRepositoryTest, PostingsGoOneByOneAndStopAtTheFirstRefusal) {
  // Only the income endpoint refuses. Sales are accepted, so if the last posting were sent after
  // the refusal it would succeed and show up in both the count and the log.
  server_.reply("POST", kBase + "/transactions/sales", Reply::json(kDetailsJson, 201));
  server_.reply("POST", kBase + "/transactions/customer-payments", Reply::json(kDetailsJson, 201));
  server_.reply("POST", kBase + "/transactions/income",
                Reply::error(409, "period_closed", "The period is closed."));
  const auto operation = [](OperationKind kind, const char* request) {
    OperationBodyArgs body;
    body.date = 2024y / March / 5d;
    body.amount = dec("10");
    body.clientRequestId = request;
    return PostingRequest(OperationPosting{kind, body});
  };
  PaymentBodyArgs payment;
  payment.date = 2024y / March / 6d;
  payment.amount = dec("4");
  payment.partyId = "c-1";
  payment.clientRequestId = "p1";
  // The list mixes both kinds of posting on purpose of order: sale s1, payment p1, income i1, sale
  // s2. The run itself completes normally and carries the failure inside its result, so the count
  // of what was recorded is not lost to an exception.
  const RecordedPostings done = runToCompletion(repository_.recordPostings(
      kBusiness,
      {operation(OperationKind::sale, "s1"), PaymentPosting{PartyKind::customer, payment},
       operation(OperationKind::income, "i1"), operation(OperationKind::sale, "s2")}));
  EXPECT_EQ(done.recorded, 2u);
  // Fatal, because rethrowing an empty exception pointer is undefined behaviour.
  ASSERT_TRUE(done.failure);
  try {
    std::rethrow_exception(done.failure);
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "period_closed");
  }
  std::vector<std::string> sent;
  for (const RecordedRequest& request : server_.requests()) {
    sent.push_back(request.json().at("clientRequestId").get<std::string>());
  }
  // The refused i1 was sent but is not counted, so the log holds three ids while recorded is 2.
  // The missing s2 shows that the run stopped.
  EXPECT_EQ(sent, (std::vector<std::string>{"s1", "p1", "i1"}));
}

// The server gives a statement whole: a list that reads it page by page downloads it once per
// refresh (its newest page), not once per page; the newest page of a later refresh reads it again.
TEST_F(LedgerRepositoryTest, AStatementIsReadOncePerRefreshWhateverPagesAreCutFromIt) {
  // Builds a statement with the oldest line first, in which the balance doubles as a line number:
  // it runs from first up to first + lines - 1. With 400 lines from 1 the last balance and the
  // closing balance are both 400, so a balance tells exactly which line a page holds.
  const auto statementOf = [](int lines, int first) {
    Json ledger = {{"currencyCode", "AFN"}, {"openingBalance", "0"}, {"lines", Json::array()},
                   {"closingBalance", std::to_string(first + lines - 1)}};
    for (int i = 0; i < lines; ++i) {
      ledger["lines"].push_back({{"date", "2024-01-15"},
                                 {"transactionId", "t-" + std::to_string(first + i)},
                                 {"type", "Sale"},
                                 {"debit", "1"},
                                 {"credit", "0"},
                                 {"balance", std::to_string(first + i)},
                                 {"status", "Posted"}});
    }
    return ledger;
  };
  // Atomic because the route handlers read it while the test body changes it. They read it anew
  // for every request, so a larger value shows up only after a fresh download.
  std::atomic<int> lines{400};
  server_.on("GET", "/api/v1/businesses/:business/cash-accounts/:id/ledger",
             [&](const RecordedRequest&) { return Reply::json(statementOf(lines, 1)); });
  server_.on("GET", "/api/v1/businesses/:business/customers/:id/ledger",
             [&](const RecordedRequest&) { return Reply::json(statementOf(lines, 1)); });
  // The offset counts back from the newest line. Leaving it out and passing 0 both ask for the
  // newest page, and both go to the server.
  const auto cashPage = [&](std::optional<int> offset) {
    return runToCompletion(
        repository_.cashLedgerPage(kBusiness, kCashAccountId, {.pageSize = 40, .offset = offset}));
  };
  const auto requests = [&] { return static_cast<int>(server_.requests().size()); };

  // Scrolled to the end, a page at a time: one download.
  StatementPage newest = cashPage(std::nullopt);
  EXPECT_EQ(newest.lines.front().balance, dec("400"));
  // Walks offsets 40 to 360, nine more pages of 40. Pages run newest first, so the front balance
  // is 400 less the offset: at 40 it is 360, and at 360 the page runs from 40 down to 1. The line
  // count stays that of the whole statement.
  for (int offset = 40; offset < 400; offset += 40) {
    const StatementPage page = cashPage(offset);
    ASSERT_EQ(page.lines.size(), 40u);
    EXPECT_EQ(page.lines.front().balance, dec(std::to_string(400 - offset).c_str()));
    EXPECT_EQ(page.lineCount, 400);
  }
  EXPECT_EQ(requests(), 1);

  // Another statement in between keeps its own copy; the first is still cut from its own.
  runToCompletion(repository_.partyLedgerPage(kBusiness, PartyKind::customer, kPartyId, {}));
  EXPECT_EQ(requests(), 2);
  // The last page still ends at balance 1 and the request count stays at 2, so reading the party's
  // statement did not push out the cash account's copy.
  EXPECT_EQ(cashPage(360).lines.back().balance, dec("1"));
  EXPECT_EQ(requests(), 2);

  // A refresh (the newest page again) reads what the server has now, and later pages follow it.
  lines = 410;
  // Offset 0 downloads the statement again and finds the 410 lines the server has now. The page at
  // 400 is then cut from that new copy and has the 10 oldest lines left, which makes three
  // requests in total.
  EXPECT_EQ(cashPage(0).lines.front().balance, dec("410"));
  EXPECT_EQ(cashPage(400).lines.size(), 10u);
  EXPECT_EQ(requests(), 3);

  // A later page of a statement never read reads it.
  LedgerRepository fresh{quickClient(server_.url())};
  EXPECT_EQ(runToCompletion(fresh.partyLedgerPage(kBusiness, PartyKind::customer, "c-9",
                                                  {.pageSize = 40, .offset = 80}))
                .lines.size(),
            40u);
  EXPECT_EQ(requests(), 4);
}

TEST_F(LedgerRepositoryTest, AttachmentIsOneFilePartWithTheTypeOfItsName) {
  server_.reply("POST", "/api/v1/businesses/:business/transactions/:id/attachments",
                Reply::json(Json{{"id", "a-1"}}, 201));
  // The type follows the last extension, whatever its case: "Scan 12.PDF" counts as a PDF, while
  // "notes.pdf.txt" does not. A name with another extension or none falls back to image/jpeg.
  const struct {
    std::string fileName;
    std::string contentType;
  } cases[] = {{"Scan 12.PDF", "application/pdf"},
               {"receipt.png", "image/png"},
               {"photo.jpeg", "image/jpeg"},
               {"receipt", "image/jpeg"},
               {"notes.pdf.txt", "image/jpeg"}};
  // The s suffix keeps the zero byte and what follows it; built from a plain character pointer the
  // string would end there. The line break and the 0xff byte make sure the upload is neither
  // treated as text nor re-encoded.
  const std::string raw = "%PDF-1.4\r\n\0binary\xff"s;
  // The size is passed explicitly for the same reason, so the array does not stop at the zero
  // byte.
  const QByteArray bytes(raw.data(), static_cast<qsizetype>(raw.size()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    server_.clearRequests();
    runToCompletion(repository_.attach(kBusiness, kTransaction, bytes, c.fileName));
    const std::vector<RecordedRequest> sent = server_.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, kBase + "/transactions/t%209%2F%3F/attachments");
    ASSERT_EQ(sent[0].parts.size(), 1u);
    EXPECT_EQ(sent[0].parts[0].name, "file");
    EXPECT_EQ(sent[0].parts[0].fileName, c.fileName);
    // The same bytes are sent under every name, so a type that changes from case to case can come
    // only from the name.
    EXPECT_EQ(sent[0].parts[0].contentType, c.contentType);
    EXPECT_EQ(sent[0].parts[0].content, raw);
  }
}

// ---- Failures -----------------------------------------------------------------------------------

// One call of each shape of answer: a record, a page, a list, no answer and an upload.
std::vector<std::pair<std::string, std::function<void(LedgerApi&)>>> callsOfEveryShape() {
  // The closures throw away their results, since both tests that use them expect the call to
  // throw. A new kind of answer added here is covered by both at once.
  return {
      {"party",
       [](LedgerApi& api) {
         runToCompletion(api.party(kBusiness, PartyKind::customer, kPartyId));
       }},
      {"parties",
       [](LedgerApi& api) {
         runToCompletion(api.parties(kBusiness, PartyKind::customer, 20, {}));
       }},
      {"items", [](LedgerApi& api) { runToCompletion(api.items(kBusiness)); }},
      {"sale",
       [](LedgerApi& api) {
         OperationBodyArgs sale;
         sale.date = 2024y / March / 5d;
         sale.amount = dec("10");
         sale.clientRequestId = "req";
         runToCompletion(api.recordOperation(kBusiness, OperationKind::sale, sale));
       }},
      {"archive",
       [](LedgerApi& api) {
         runToCompletion(api.archiveParty(kBusiness, PartyKind::supplier, kPartyId));
       }},
      {"restore",
       [](LedgerApi& api) {
         runToCompletion(api.restoreParty(kBusiness, PartyKind::supplier, kPartyId));
       }},
      {"attach",
       [](LedgerApi& api) {
         runToCompletion(api.attach(kBusiness, kTransaction, QByteArray("x"), "a.png"));
       }},
  };
}

TEST_F(LedgerRepositoryTest, ServerRefusalArrivesAsApiExceptionWithItsFieldErrors) {
  // In the nested braces a list of pairs that start with a string becomes a JSON object and a list
  // of plain strings an array. So errors is an object whose date field holds two messages, the
  // shape that the fieldErrors check below expects.
  server_.reply("*", "/api/v1/*",
                Reply::json(Json{{"code", "period_closed"},
                                 {"title", "The period is closed."},
                                 {"errors", {{"date", {"Closed period", "Pick another date"}}}}},
                            409));
  for (const auto& [name, call] : callsOfEveryShape()) {
    SCOPED_TRACE(name);
    try {
      call(repository_);
      // Reached only if the call returns normally. It records a failure without throwing, so the
      // loop goes on to the next call.
      ADD_FAILURE() << "no failure";
    } catch (const ApiException& e) {
      EXPECT_EQ(e.code(), "period_closed");
      EXPECT_EQ(e.status(), 409);
      EXPECT_EQ(e.message(), "The period is closed.");
      EXPECT_EQ(e.fieldErrors(), (FieldErrors{{"date", {"Closed period", "Pick another date"}}}));
    }
  }
}

TEST(LedgerRepositoryNetwork, UnreachableServerGivesNetwork) {
  std::string url;
  {
    // Started just to obtain an address and stopped at the end of this block, after which nothing
    // is expected to answer there. The address has to be copied out before that.
    TestServer closed;
    url = closed.url();
  }
  LedgerRepository repository(quickClient(url));
  for (const auto& [name, call] : callsOfEveryShape()) {
    SCOPED_TRACE(name);
    try {
      call(repository);
      ADD_FAILURE() << "no failure";
    } catch (const ApiException& e) {
      EXPECT_EQ(e.code(), "network");
      EXPECT_TRUE(e.isNetwork());
      // No answer arrived, so there is no HTTP status to report. A refusal, by contrast, carries
      // one, such as the 409 above.
      EXPECT_EQ(e.status(), std::nullopt);
    }
  }
}

TEST(LedgerRepositoryNetwork, DeviceWithoutServerSendsNothing) {
  LedgerRepository repository(ApiClient::unconfigured());
  // A client without an address fails with its own code, so callers can tell a device that was
  // never set up from a server that cannot be reached, which gives "network".
  EXPECT_EQ(apiFailure(repository.categories(kBusiness)).code(), "no_server");
}

TEST_F(LedgerRepositoryTest, AnswerOfTheWrongShapeFailsWhileReadingNotAsApiException) {
  // An object where a list is expected, a list where a record is expected, a page without items.
  server_.reply("GET", "/api/v1/businesses/:business/categories", Reply::json(kCategoryJson));
  server_.reply("GET", "/api/v1/businesses/:business/transactions",
                Reply::json(Json{{"page", 1}, {"pageSize", 50}, {"totalCount", 0}}));
  // The summary alone is valid, but the lines, allocations and attachments are missing. The read
  // has to fail and not return a transaction that looks empty.
  server_.reply("GET", "/api/v1/businesses/:business/transactions/:id",
                Reply::json(Json{{"summary", kDetailsJson.at("summary")}}));
  // The status is 200, so nothing marks this as a refusal; the body simply is not JSON. It must
  // come out as a read error and not as an ApiException.
  server_.reply("GET", "/api/v1/businesses/:business/cash-accounts/:id/ledger",
                Reply::text(200, "<html>proxy</html>", "text/html"));

  EXPECT_THROW(runToCompletion(repository_.categories(kBusiness)), json::JsonReadError);
  EXPECT_THROW(runToCompletion(repository_.transactions(kBusiness, {})), json::JsonReadError);
  EXPECT_THROW(runToCompletion(repository_.transaction(kBusiness, kTransaction)),
               json::JsonReadError);
  EXPECT_THROW(runToCompletion(repository_.cashLedger(kBusiness, kCashAccountId)),
               json::JsonReadError);
}

TEST_F(LedgerRepositoryTest, EmptyIdentifierFailsTheCallAndSendsNothing) {
  // Creating the call stands outside EXPECT_THROW, so it must not throw by itself: the bad
  // argument is reported when the call is run. The call is moved in because runToCompletion takes
  // it over.
  auto asking = repository_.party(kBusiness, PartyKind::customer, "");
  EXPECT_THROW(runToCompletion(std::move(asking)), std::invalid_argument);
  // Two dots are refused like an empty id. Percent-encoding leaves dots as they are, and as a path
  // segment they mean the parent, so the request could end up at a different endpoint.
  auto posting = repository_.reverse(kBusiness, "..", std::nullopt);
  EXPECT_THROW(runToCompletion(std::move(posting)), std::invalid_argument);
  auto listing = repository_.items("");
  EXPECT_THROW(runToCompletion(std::move(listing)), std::invalid_argument);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(LedgerRepositoryTest, CallOutlivesTheRepository) {
  // The delay keeps the answer from being ready before the repository is destroyed, so the call
  // really has to finish without it.
  server_.reply("GET", "/api/v1/*", Reply::json(kPartyJson).delayedBy(100ms));
  auto repository = std::make_unique<LedgerRepository>(quickClient(server_.url()));
  auto asking = repository->party(kBusiness, PartyKind::supplier, kPartyId);
  // From here the pending call has to own whatever it still needs, such as the client and its
  // address. A call that held a pointer back to the repository would use freed memory when it is
  // run below.
  repository.reset();
  EXPECT_EQ(runToCompletion(std::move(asking)), Party::fromJson(kPartyJson));
}

}  // namespace
}  // namespace quenvar
