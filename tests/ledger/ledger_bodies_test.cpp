/*
 * Checks the JSON bodies and query parameters built from typed ledger input, along with the small
 * text forms they rest on: trimmed text, dates, content types and path names. Each body test fills
 * an argument struct, calls its builder and compares the dumped text, so the order of the keys and
 * the difference between a null and a left-out key are part of what is checked. Decimals travel as
 * strings without trailing zeros, and optional text that is blank after trimming becomes null.
 * Queries work the other way and leave out what is not given. The builders need no shared state,
 * so the tests can run in any order.
 */
#include "ledger/ledger_bodies.h"
#include "support/test_values.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quenvar {
namespace {

using namespace std::chrono;

using testing::dec;

// Texts with white space that ASCII trimming would miss: no-break space, hair space, ideographic
// space, byte-order mark.
constexpr const char* kPadded = "\u00A0 \u200A Karim \u3000\uFEFF\n";

TEST(LedgerBodiesTest, OperationBody) {
  // Every optional field has a value, to show its place in the body. The decimals carry extra
  // zeros on purpose: "250.50" must be sent as "250.5" and "1000.000" as "1000". The reference
  // holds a tab between spaces, which counts as blank and is sent as null.
  const OperationBodyArgs full{
      .saleKind = "Transfer",
      .supplierShare = dec("250.50"),
      .fee = dec("10.00"),
      .date = 2024y / March / 5d,
      .amount = dec("1000.000"),
      .categoryId = "cat-1",
      .cashAccountId = "cash-1",
      .customerId = "cus-1",
      .supplierId = "sup-1",
      .exchangeRate = dec("70.2500"),
      .description = "  Ticket KBL-DXB  ",
      .reference = " \t ",
      .clientRequestId = "req-1",
  };
  EXPECT_EQ(operationBody(full).dump(),
            R"({"saleKind":"Transfer","supplierShare":"250.5","fee":"10","date":"2024-03-05",)"
            R"("amount":"1000","categoryId":"cat-1","cashAccountId":"cash-1","customerId":"cus-1",)"
            R"("supplierId":"sup-1","exchangeRate":"70.25","description":"Ticket KBL-DXB",)"
            R"("reference":null,"clientRequestId":"req-1"})");

  // Shows the two ways a missing value is treated. `saleKind`, `supplierShare` and `fee` disappear
  // from the body when they are not set, while the other optional fields stay as keys with null.
  OperationBodyArgs minimal;
  minimal.date = 2024y / January / 9d;
  minimal.amount = dec("0.5");
  minimal.clientRequestId = "req-2";
  EXPECT_EQ(operationBody(minimal).dump(),
            R"({"date":"2024-01-09","amount":"0.5","categoryId":null,"cashAccountId":null,)"
            R"("customerId":null,"supplierId":null,"exchangeRate":null,"description":null,)"
            R"("reference":null,"clientRequestId":"req-2"})");
}

TEST(LedgerBodiesTest, PaymentBodySendsOnlyPositiveAllocationsInTheirOrder) {
  // The four allocations cover the filter: 100.0 and 0.50 are sent, 0 and -5 are dropped. Those
  // that remain keep the order given, "t-b" before "t-d", and are not sorted by id or amount. The
  // description is padded with Unicode spaces, so trimming by ASCII alone would fail here.
  PaymentBodyArgs args{
      .date = 2024y / June / 30d,
      .amount = dec("150.00"),
      .cashAccountId = "cash-1",
      .partyId = "cus-1",
      .description = kPadded,
      .reference = "R-9",
      .allocations = {{"t-b", dec("100.0")},
                      {"t-a", dec("0")},
                      {"t-c", dec("-5")},
                      {"t-d", dec("0.50")}},
      .clientRequestId = "req-3",
  };
  EXPECT_EQ(paymentBody(args).dump(),
            R"({"date":"2024-06-30","amount":"150","cashAccountId":"cash-1","partyId":"cus-1",)"
            R"("exchangeRate":null,"description":"Karim","reference":"R-9","allocations":[)"
            R"({"transactionId":"t-b","amount":"100"},{"transactionId":"t-d","amount":"0.5"}],)"
            R"("clientRequestId":"req-3"})");

  // With its only allocation at zero the list is filtered down to nothing, and the body then has
  // an empty array, not null and not a missing key. A description that is not set and a reference
  // that is empty text both end as null.
  args.allocations = {{"t-a", dec("0")}};
  args.description = std::nullopt;
  args.reference = "";
  EXPECT_EQ(paymentBody(args).dump(),
            R"({"date":"2024-06-30","amount":"150","cashAccountId":"cash-1","partyId":"cus-1",)"
            R"("exchangeRate":null,"description":null,"reference":null,"allocations":[],)"
            R"("clientRequestId":"req-3"})");
}

TEST(LedgerBodiesTest, InvoiceBody) {
  // The first line fills every field and the second is as blank as a line can be. Their contrast
  // shows the rules: a blank description is sent as "" because that key takes text, a blank unit
  // becomes null, and a unit price of 0 is sent as "0", since zero is a value and not a missing
  // one.
  const InvoiceInput full{
      .date = 2024y / April / 1d,
      .lines =
          {
              {
                  .description = "  KBL-DXB  ",
                  .quantity = dec("2.000"),
                  .unitPrice = dec("105.50"),
                  .itemId = "item-1",
                  .unit = " seat ",
                  .categoryId = "cat-1",
                  .supplierId = "sup-1",
                  .passenger = "Karim Ahmadi",
                  .ticketNumber = " 123-456 ",
                  .discount = dec("1.10"),
                  .cost = dec("180"),
                  .travelDate = 2024y / May / 2d,
              },
              {
                  .description = " \u00A0 ",
                  .quantity = dec("1"),
                  .unitPrice = dec("0"),
                  .itemId = std::nullopt,
                  .unit = "  ",
                  .categoryId = std::nullopt,
                  .supplierId = std::nullopt,
                  .passenger = std::nullopt,
                  .ticketNumber = std::nullopt,
                  .discount = std::nullopt,
                  .cost = std::nullopt,
                  .travelDate = std::nullopt,
              },
          },
      .customerId = "cus-1",
      .cashAccountId = "cash-1",
      .paymentRequestId = "pay-1",
      .walkInName = "  ",
      .description = "April tickets",
      .clientRequestId = "inv-1",
      .discount = dec("10.0"),
      .taxRate = dec("5.00"),
      .paidAmount = dec("100"),
  };
  // The body has its own key order, which differs from the field order of the structs: `itemId`
  // comes first in a line, and `walkInName` follows the payment fields. `exchangeRate` and
  // `reference` were never set, so they appear as null.
  EXPECT_EQ(invoiceBody(full).dump(),
            R"({"date":"2024-04-01","customerId":"cus-1","lines":[)"
            R"({"itemId":"item-1","description":"KBL-DXB","quantity":"2","unit":"seat",)"
            R"("unitPrice":"105.5","discount":"1.1","categoryId":"cat-1","supplierId":"sup-1",)"
            R"("cost":"180","passenger":"Karim Ahmadi","ticketNumber":"123-456",)"
            R"("travelDate":"2024-05-02"},)"
            R"({"itemId":null,"description":"","quantity":"1","unit":null,"unitPrice":"0",)"
            R"("discount":null,"categoryId":null,"supplierId":null,"cost":null,"passenger":null,)"
            R"("ticketNumber":null,"travelDate":null}],)"
            R"("discount":"10","taxRate":"5","cashAccountId":"cash-1","paidAmount":"100",)"
            R"("paymentRequestId":"pay-1","walkInName":null,"exchangeRate":null,)"
            R"("description":"April tickets","reference":null,"clientRequestId":"inv-1"})");

  // A sale to someone without a customer record carries a trimmed name and a null customer. Unlike
  // an operation, an invoice keeps every key when it is nearly empty, and having no lines gives an
  // empty array.
  InvoiceInput walkIn;
  walkIn.date = 2024y / April / 2d;
  walkIn.walkInName = " Passer-by ";
  EXPECT_EQ(invoiceBody(walkIn).dump(),
            R"({"date":"2024-04-02","customerId":null,"lines":[],"discount":null,)"
            R"("taxRate":null,"cashAccountId":null,"paidAmount":null,"paymentRequestId":null,)"
            R"("walkInName":"Passer-by","exchangeRate":null,"description":null,)"
            R"("reference":null,"clientRequestId":null})");
}

TEST(LedgerBodiesTest, OffsetCashMovementAndReverseBodies) {
  // 29 February is a real date in 2024, so the date check must let it through; 2023-02-29 is
  // refused in the value tests further down.
  EXPECT_EQ(offsetBody({.customerId = "cus-1",
                        .date = 2024y / February / 29d,
                        .amount = dec("45.000"),
                        .description = " Net both sides ",
                        .clientRequestId = "req-4"})
                .dump(),
            R"({"customerId":"cus-1","date":"2024-02-29","amount":"45",)"
            R"("description":"Net both sides","clientRequestId":"req-4"})");
  EXPECT_EQ(offsetBody({.customerId = "cus-1",
                        .date = 2024y / February / 29d,
                        .amount = dec("45"),
                        .description = std::nullopt,
                        .clientRequestId = "req-4"})
                .dump(),
            R"({"customerId":"cus-1","date":"2024-02-29","amount":"45",)"
            R"("description":null,"clientRequestId":"req-4"})");

  // The movement has a reference, yet the body sends null for that key. The amount and the rate
  // lose only their trailing zeros: "12.3400" becomes "12.34", and "70.125" keeps its three
  // decimals.
  const CashMovement correction{
      .kind = "Correction",
      .cashAccountId = "cash-2",
      .clientRequestId = "req-5",
      .date = 2024y / July / 1d,
      .amount = dec("12.3400"),
      .toCashAccountId = std::nullopt,
      .reason = "CountDifference",
      .description = " Counted at close ",
      .reference = "ignored",
      .increase = true,
      .exchangeRate = dec("70.125"),
  };
  EXPECT_EQ(cashMovementBody(correction).dump(),
            R"({"kind":"Correction","cashAccountId":"cash-2","date":"2024-07-01",)"
            R"("amount":"12.34","toCashAccountId":null,"increase":true,)"
            R"("reason":"CountDifference","exchangeRate":"70.125",)"
            R"("description":"Counted at close","reference":null,"clientRequestId":"req-5"})");

  // `increase` is sent for a transfer too, with its default false, and the reason is null. The
  // kind and the two account ids tell where the money goes.
  CashMovement transfer;
  transfer.kind = "Transfer";
  transfer.cashAccountId = "cash-1";
  transfer.clientRequestId = "req-6";
  transfer.date = 2024y / July / 2d;
  transfer.amount = dec("500");
  transfer.toCashAccountId = "cash-2";
  EXPECT_EQ(cashMovementBody(transfer).dump(),
            R"({"kind":"Transfer","cashAccountId":"cash-1","date":"2024-07-02","amount":"500",)"
            R"("toCashAccountId":"cash-2","increase":false,"reason":null,"exchangeRate":null,)"
            R"("description":null,"reference":null,"clientRequestId":"req-6"})");

  // The date is an optional second argument; without it the body holds null and not today's date.
  // A reason of spaces alone is treated the same as no reason.
  EXPECT_EQ(reverseBody(std::nullopt).dump(), R"({"date":null,"reason":null})");
  EXPECT_EQ(reverseBody("   ").dump(), R"({"date":null,"reason":null})");
  EXPECT_EQ(reverseBody(" Entered twice ", 2025y / January / 3d).dump(),
            R"({"date":"2025-01-03","reason":"Entered twice"})");
}

TEST(LedgerBodiesTest, PartyItemAndLinkBodies) {
  // The opening balance is negative and keeps its sign: "-1500.750" is sent as "-1500.75". Tabs
  // and line breaks around the address are trimmed like spaces, while the spaces inside the
  // address and the phone number stay.
  const PartyBodyArgs party{
      .code = " CUS-000007 ",
      .name = kPadded,
      .phone = "0700 123 456",
      .email = " karim@example.com",
      .address = "\tKabul, Shar-e Naw\n",
      .notes = "   ",
      .creditLimit = dec("5000.00"),
      .currencyCode = "AFN",
      .openingBalance = dec("-1500.750"),
      .rowVersion = "AAAB",
      .clientRequestId = "req-7",
  };
  EXPECT_EQ(partyBody(party).dump(),
            R"({"code":"CUS-000007","name":"Karim","phone":"0700 123 456",)"
            R"("email":"karim@example.com","address":"Kabul, Shar-e Naw","notes":null,)"
            R"("creditLimit":"5000","currencyCode":"AFN","openingBalance":"-1500.75",)"
            R"("openingBalanceDate":null,"openingExchangeRate":null,"rowVersion":"AAAB",)"
            R"("clientRequestId":"req-7"})");
  // Name and currency are the only values given. The other keys are sent as null, including the
  // row version and the request id.
  PartyBodyArgs minimalParty;
  minimalParty.name = "Nadia";
  minimalParty.currencyCode = "USD";
  EXPECT_EQ(partyBody(minimalParty).dump(),
            R"({"code":null,"name":"Nadia","phone":null,"email":null,"address":null,)"
            R"("notes":null,"creditLimit":null,"currencyCode":"USD","openingBalance":null,)"
            R"("openingBalanceDate":null,"openingExchangeRate":null,"rowVersion":null,)"
            R"("clientRequestId":null})");

  const ItemInput item{
      .name = "  Rice  ",
      .kind = "Goods",
      .unit = " kg ",
      .code = "6901234567890",
      .priceCurrencyCode = "AFN",
      .categoryId = "cat-1",
      .defaultSupplierId = "sup-1",
      .salePrice = dec("100.00"),
      .cost = dec("80.5"),
      .isActive = true,
  };
  // The request id and the row version are not part of ItemInput; they are separate arguments, in
  // that order. Both are texts, so swapping them would compile, and this call and the next each
  // set just one of them to show which key it fills.
  EXPECT_EQ(itemBody(item, "item-req").dump(),
            R"({"name":"Rice","kind":"Goods","unit":"kg","code":"6901234567890",)"
            R"("salePrice":"100","priceCurrencyCode":"AFN","categoryId":"cat-1",)"
            R"("defaultSupplierId":"sup-1","cost":"80.5","isActive":true,"rowVersion":null,)"
            R"("clientRequestId":"item-req"})");
  // A price currency without a sale price is not sent.
  ItemInput service;
  // The currency is set while the sale price is not, and the unit is blank, so the body must hold
  // null for all three keys. The kind is passed on as text, and `isActive` is sent as false, not
  // left out.
  service.name = "Visa form";
  service.kind = "Service";
  service.unit = " ";
  service.priceCurrencyCode = "USD";
  service.isActive = false;
  EXPECT_EQ(itemBody(service, std::nullopt, "AAAC").dump(),
            R"({"name":"Visa form","kind":"Service","unit":null,"code":null,"salePrice":null,)"
            R"("priceCurrencyCode":null,"categoryId":null,"defaultSupplierId":null,"cost":null,)"
            R"("isActive":false,"rowVersion":"AAAC","clientRequestId":null})");

  EXPECT_EQ(linkBody("sup-1").dump(), R"({"supplierId":"sup-1"})");
  // No supplier is sent as an explicit null. The key stays in the body, so this request can be
  // told from one that does not mention the supplier.
  EXPECT_EQ(linkBody(std::nullopt).dump(), R"({"supplierId":null})");
}

TEST(LedgerBodiesTest, CashAccountAndCategoryBodies) {
  // `isBank` becomes the kind "Bank" or, for the safe below, "Cash". A new account is sent as
  // active although its arguments have no field for that. The opening date was not given and stays
  // null even beside an opening balance.
  EXPECT_EQ(newCashAccountBody({.name = " Azizi Bank ",
                                .isBank = true,
                                .currencyCode = "USD",
                                .bankName = " Azizi ",
                                .reference = "0012-3",
                                .openingBalance = dec("1500.750"),
                                .openingExchangeRate = dec("70.10")})
                .dump(),
            R"({"name":"Azizi Bank","kind":"Bank","currencyCode":"USD","bankName":"Azizi",)"
            R"("bankAccountReference":"0012-3","isActive":true,"openingBalance":"1500.75",)"
            R"("openingBalanceDate":null,"openingExchangeRate":"70.1"})");
  NewCashAccountBodyArgs safe;
  safe.name = "Main safe";
  safe.currencyCode = "AFN";
  safe.bankName = "  ";
  EXPECT_EQ(newCashAccountBody(safe).dump(),
            R"({"name":"Main safe","kind":"Cash","currencyCode":"AFN","bankName":null,)"
            R"("bankAccountReference":null,"isActive":true,"openingBalance":null,)"
            R"("openingBalanceDate":null,"openingExchangeRate":null})");

  // Kind, currency and row version come from the stored account, and the values that were edited
  // come from the arguments. The account's own name is left empty here to show that the argument
  // is the one sent.
  CashAccountInfo account;
  account.id = "cash-2";
  account.isBank = true;
  account.currencyCode = "USD";
  account.rowVersion = "AAAE";
  // The second argument is the bank name, and the name of the account comes after the active flag.
  // The update has no opening balance keys, unlike the body of a new account.
  EXPECT_EQ(cashAccountUpdateBody(account, std::nullopt, false, " Azizi USD ", " 0012-3 ").dump(),
            R"({"name":"Azizi USD","kind":"Bank","currencyCode":"USD","bankName":null,)"
            R"("bankAccountReference":"0012-3","isActive":false,"rowVersion":"AAAE"})");

  // The first flag chooses the kind, true for "Income" and false for "Expense"; the later one is
  // the active state. Both are plain bools, so the two calls set them alike and the kind text
  // shows which one was read.
  EXPECT_EQ(categoryBody(true, " Sales ", true, std::nullopt).dump(),
            R"({"name":"Sales","kind":"Income","isActive":true,"rowVersion":null})");
  EXPECT_EQ(categoryBody(false, "Rent", false, "AAAD").dump(),
            R"({"name":"Rent","kind":"Expense","isActive":false,"rowVersion":"AAAD"})");
}

TEST(LedgerBodiesTest, QueriesSendOnlyWhatIsGiven) {
  using Q = LedgerQuery;
  // A search of nothing but spaces, the no-break space included, gives the same query as no search
  // at all. Sending it would make the server look for a blank text.
  EXPECT_EQ(partiesQuery(20), (Q{{"page", "1"}, {"pageSize", "20"}}));
  EXPECT_EQ(partiesQuery(20, " \u00A0 "), (Q{{"page", "1"}, {"pageSize", "20"}}));
  // The two flags appear only when they are true; a false flag is left out, as the calls above
  // show. Numbers and flags are sent as text.
  EXPECT_EQ(partiesQuery(100, "  Karim  ", true, true), (Q{{"search", "Karim"},
                                                           {"outstandingOnly", "true"},
                                                           {"includeArchived", "true"},
                                                           {"page", "1"},
                                                           {"pageSize", "100"}}));

  // Without arguments the query still names its page and size, 1 and 50, so the result does not
  // depend on a default of the server.
  EXPECT_EQ(transactionsQuery(), (Q{{"page", "1"}, {"pageSize", "50"}}));
  EXPECT_EQ(transactionsQuery({.type = "Sale",
                               .from = 2024y / March / 1d,
                               .to = 2024y / March / 31d,
                               .search = " INV-0001 ",
                               .page = 3,
                               .pageSize = 25}),
            (Q{{"type", "Sale"},
               {"from", "2024-03-01"},
               {"to", "2024-03-31"},
               {"search", "INV-0001"},
               {"page", "3"},
               {"pageSize", "25"}}));
  // The server pages by number: the row a device page continues after is not sent.
  EXPECT_EQ(transactionsQuery({.page = 2, .after = "tx-50"}),
            (Q{{"page", "2"}, {"pageSize", "50"}}));
  // This report takes a period and has no page parameters.
  EXPECT_EQ(itemSalesQuery(2024y / January / 1d, 2024y / December / 31d),
            (Q{{"from", "2024-01-01"}, {"to", "2024-12-31"}}));
}

TEST(LedgerBodiesTest, ValueForms) {
  // One table serves both functions, as they trim alike and differ only when nothing is left:
  // blankText gives none and trimText gives "". White space is recognised by whole UTF-8
  // characters. "\xC2" alone is the first byte of a no-break space (C2 A0) and "\xE3\x80" the
  // first two of an ideographic space (E3 80 80), so neither may be cut off or read past the end
  // of the text.
  struct Trim {
    const char* text;
    std::optional<std::string> blank;
  } trims[] = {
      {"abc", "abc"},
      {"  a b  ", "a b"},
      {kPadded, "Karim"},
      {"\u200B x \u200B", "\u200B x \u200B"},  // a zero-width space is not white space
      {"\u0085\u2028 خرید \u2029\u205F", "خرید"},
      {"", std::nullopt},
      {" \t\r\n\v\f", std::nullopt},
      {"\xC2", "\xC2"},            // a cut sequence stays as it is
      {" \xC0\xA0 ", "\xC0\xA0"},  // an overlong space is not a space
      {"x\xE3\x80", "x\xE3\x80"},  // a cut sequence at the end stays
  };
  for (const Trim& t : trims) {
    EXPECT_EQ(blankText(std::string(t.text)), t.blank) << t.text;
    EXPECT_EQ(trimText(t.text), t.blank.value_or("")) << t.text;
  }
  EXPECT_EQ(blankText(std::nullopt), std::nullopt);

  EXPECT_EQ(dateText(2024y / January / 5d), "2024-01-05");
  // The year is padded to four digits, so 800 gives "0800" and the text keeps its fixed width of
  // ten characters.
  EXPECT_EQ(dateText(year{800} / December / 25d), "0800-12-25");
  EXPECT_THROW(dateText(2023y / February / 29d), std::invalid_argument);
  // An empty year_month_day has month 0 and day 0, so it is no date. An unset date therefore
  // throws here instead of being sent as "0000-00-00".
  EXPECT_THROW(dateText(year_month_day{}), std::invalid_argument);
  // The calendar accepts the year 10000, but it does not fit the four digits of the form, so it is
  // refused as well.
  EXPECT_THROW(dateText(year{10000} / January / 1d), std::invalid_argument);

  // The text after the last dot decides, in upper or lower case: "archive.pdf.zip" is a zip and
  // not a PDF, and "pdf" without a dot has no extension. Names that match no known extension fall
  // back to "image/jpeg", so the function gives a type for them too.
  struct ContentType {
    const char* fileName;
    const char* type;
  } types[] = {
      {"receipt.pdf", "application/pdf"},
      {"RECEIPT.PDF", "application/pdf"},
      {"scan.Png", "image/png"},
      {"photo.jpg", "image/jpeg"},
      {"photo.JPEG", "image/jpeg"},
      {"no-extension", "image/jpeg"},
      {"pdf", "image/jpeg"},
      {"archive.pdf.zip", "image/jpeg"},
  };
  for (const ContentType& t : types) {
    EXPECT_EQ(attachmentContentType(t.fileName), t.type) << t.fileName;
  }
}

TEST(LedgerTypesTest, KindTexts) {
  EXPECT_EQ(partyKindPath(PartyKind::customer), "customers");
  EXPECT_EQ(partyKindPath(PartyKind::supplier), "suppliers");
  EXPECT_EQ(partyEntityType(PartyKind::customer), "Customer");
  EXPECT_EQ(partyEntityType(PartyKind::supplier), "Supplier");
  EXPECT_EQ(paymentPathSegment(PartyKind::customer), "customer-payments");
  EXPECT_EQ(paymentPathSegment(PartyKind::supplier), "supplier-payments");

  // The path and the transaction type of a kind are listed side by side because one cannot be
  // derived from the other by a rule: "sales" and "purchases" are plural, "income" and "expense"
  // are not, and the types are singular with a capital letter.
  struct Operation {
    OperationKind kind;
    const char* path;
    const char* type;
  } operations[] = {
      {OperationKind::income, "income", "Income"},
      {OperationKind::expense, "expense", "Expense"},
      {OperationKind::sale, "sales", "Sale"},
      {OperationKind::purchase, "purchases", "Purchase"},
  };
  for (const Operation& o : operations) {
    EXPECT_EQ(operationPath(o.kind), o.path);
    EXPECT_EQ(operationTransactionType(o.kind), o.type);
  }
}

}  // namespace
}  // namespace quenvar
