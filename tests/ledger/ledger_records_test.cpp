/*
 * Checks how JSON records become ledger values, and how a payment is spread over open charges.
 * Complete sample records are parsed once and shared as constants; each test reads them whole or
 * changes one key in a copy, so a failure points to that key. The refusal tests compare the full
 * error text, including the path to the failing key, and so pin the wording as well as the fact of
 * the refusal. The allocation tests at the end need no JSON and build their open items directly.
 */
#include "ledger/ledger_records.h"
#include "support/test_values.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <functional>

#include "platform/json_read.h"

namespace quenvar {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono;

using testing::dec;
using testing::parse;

// Takes the record by value, so the shared constant stays as it was. An existing key is
// overwritten and a missing one is added, and calls can be nested to change several keys.
Json with(Json object, const std::string& key, Json value) {
  object[key] = std::move(value);
  return object;
}

// Also works on a copy. Absent and null are different inputs to the readers, so a test uses this
// for the first and with(..., nullptr) for the second.
Json without(Json object, const std::string& key) {
  object.erase(key);
  return object;
}

// Covers several reading rules at once: an unknown key is ignored, a decimal may be a text
// ("45.50") or a number (120.25), and the key linkedPartyBalance fills the field linkedBalance.
// Kind and isArchived hold the opposite of their defaults, so skipping either would be noticed.
const Json kParty = parse(R"({
  "id": "p-1", "kind": "Supplier", "linkedPartyId": "c-9", "linkedPartyName": "Ahmad Shah",
  "linkedPartyCurrencyCode": "AFN", "linkedPartyBalance": "45.50", "code": "SUP-000001",
  "name": "Ahmad Shah", "phone": "0700123456", "email": "ahmad@example.com",
  "address": "Kabul", "notes": "pays late", "creditLimit": "5000.00", "currencyCode": "AFN",
  "isArchived": true, "balance": "120.25", "baseBalance": 120.25, "rowVersion": "AAAAB",
  "somethingNew": [1, 2]
})");

// The amounts agree with each other: 200.00 at a rate of 70.125 is 14025. reversedByTransactionId
// has no field in the result, but its type is still checked.
const Json kSummary = parse(R"({
  "id": "t-1", "saleKind": "Invoice", "cashAccountId": "cash-1", "type": "Sale",
  "status": "Reversed", "number": "INV-000042", "date": "2024-03-05",
  "description": "Two tickets", "reference": "R-7", "currencyCode": "USD",
  "exchangeRate": "70.125", "amount": "200.00", "baseAmount": "14025",
  "customerId": "c-1", "customerName": "Karim", "supplierId": "s-1", "supplierName": "Kam Air",
  "categoryName": "Sales", "cashAccountName": "Main safe", "reversedByTransactionId": "t-2"
})");

// The figures hold together: 200 at 70 is 14000 on each side of the entry, and the invoice is 210
// - 10 = 200, plus 5 % tax of 10, which is 210 again. The date carries a time, the rate is a JSON
// number and one foreignDebit is null, so those forms are read here too.
const Json kDetails = parse(R"({
  "summary": {"id": "t-1", "type": "Sale", "status": "Posted", "date": "2024-03-05T00:00:00Z",
              "currencyCode": "USD", "exchangeRate": 70, "amount": "200", "baseAmount": "14000"},
  "lines": [
    {"accountCode": "1301", "accountName": "Karim", "debit": "14000", "credit": "0",
     "foreignCredit": "0", "currencyCode": "USD", "foreignDebit": "200"},
    {"accountCode": "4101", "accountName": "Sales", "debit": 0, "credit": "14000",
     "foreignCredit": "200", "currencyCode": "USD", "foreignDebit": null}
  ],
  "allocations": [{"transactionId": "t-0", "number": "SAL-000007", "amount": "50.5"}],
  "attachments": [{"id": "a-1", "fileName": "ticket.pdf", "contentType": "application/pdf",
                   "sizeBytes": 20480}],
  "invoice": {
    "subtotal": "210", "discount": "10", "taxRate": "5", "taxAmount": "10", "total": "210",
    "walkInName": null,
    "lines": [{"lineNumber": 1, "itemId": "i-1", "supplierId": "s-1", "description": "KBL-DXB",
               "quantity": "2", "unitPrice": "105", "discount": "0", "amount": "210",
               "cost": "180", "unit": "ticket", "supplierName": "Kam Air",
               "passenger": "Karim", "ticketNumber": "123-456", "travelDate": "2024-04-01"}]
  }
})");

// Of the two sums only outstanding is kept: 100 is still open of the 150 charged. The amount and
// the description are checked and then dropped.
const Json kOpenItem = parse(R"({"transactionId": "t-5", "number": "SAL-000005",
  "date": "2024-01-15", "outstanding": "100", "description": null, "amount": "150"})");

// The balance runs on from the opening figure: 10 + 150 = 160, then 160 - 50 = 110, which is also
// the closing balance. The second line has a null number and no description key, and both must
// read as no value.
const Json kLedger = parse(R"({
  "currencyCode": "AFN", "openingBalance": "10",
  "lines": [
    {"date": "2024-01-15", "transactionId": "t-5", "number": "SAL-000005", "type": "Sale",
     "description": "Rice", "debit": "150", "credit": "0", "balance": "160", "status": "Posted"},
    {"date": "2024-01-20", "transactionId": "t-6", "number": null, "type": "CustomerPayment",
     "debit": "0", "credit": "50", "balance": "110", "status": "Reversed"}
  ],
  "closingBalance": "110"
})");

// Profit is amount less cost, 1250 - 1000 = 250.
const Json kItemSales = parse(R"({"itemId": "i-1", "unit": "kg", "name": "Rice",
  "currencyCode": "AFN", "quantity": "12.5", "amount": "1250", "cost": "1000", "profit": "250"})");

// Kind and isActive differ from what an item gets when they are absent, so a reader that skipped
// them would fail the comparison.
const Json kItem = parse(R"({
  "id": "i-1", "name": "Rice", "rowVersion": "AAAC", "kind": "Service", "isActive": false,
  "unit": "kg", "code": "6901234567890", "priceCurrencyCode": "AFN", "categoryId": "cat-1",
  "categoryName": "Sales", "defaultSupplierId": "s-1", "defaultSupplierName": "Mill",
  "salePrice": "100.00", "cost": "80"
})");

const Json kCategory = parse(R"({"id": "cat-1", "name": "Sales", "kind": "Income",
  "isActive": true, "ledgerAccountCode": "4101", "rowVersion": "AAAD"})");

// The base balance is the balance at a rate of 70: 1500.75 * 70 = 105052.5.
const Json kCashAccount = parse(R"({"id": "cash-2", "name": "Azizi Bank", "kind": "Bank",
  "currencyCode": "USD", "bankName": "Azizi", "bankAccountReference": "0012-3", "isActive": true,
  "ledgerAccountCode": "1201", "balance": "1500.75", "baseBalance": "105052.5",
  "rowVersion": "AAAE"})");

// The comparison covers the whole record, so a newly added field takes part in it as well.
// Designated initializers must follow the order in which the fields are declared, so moving a
// field means moving it here.
TEST(LedgerRecordsTest, ReadsAFullParty) {
  const Party expected{
      .id = "p-1",
      .kind = PartyKind::supplier,
      .linkedPartyId = "c-9",
      .linkedPartyName = "Ahmad Shah",
      .linkedPartyCurrencyCode = "AFN",
      .linkedBalance = dec("45.5"),
      .code = "SUP-000001",
      .name = "Ahmad Shah",
      .phone = "0700123456",
      .email = "ahmad@example.com",
      .address = "Kabul",
      .notes = "pays late",
      .creditLimit = dec("5000"),
      .currencyCode = "AFN",
      .isArchived = true,
      .balance = dec("120.25"),
      .baseBalance = dec("120.25"),
      .rowVersion = "AAAAB",
  };
  EXPECT_EQ(Party::fromJson(kParty), expected);
  // Both sides are in AFN, so they can be netted: 120.25 - 45.50 = 74.75.
  EXPECT_EQ(Party::fromJson(kParty).netBalance(), dec("74.75"));
}

// The five keys given here are the ones a party cannot do without. The row version may be empty,
// but its key must be present.
TEST(LedgerRecordsTest, PartyDefaultsForAbsentOptionalKeys) {
  const Party party = Party::fromJson(parse(
      R"({"id": "p-2", "code": "CUS-000002", "name": "Nadia", "currencyCode": "AFN",
          "rowVersion": ""})"));
  // Starts from a default Party, so the defaults of the type and those of the reader are held to
  // be the same.
  Party expected;
  expected.id = "p-2";
  expected.code = "CUS-000002";
  expected.name = "Nadia";
  expected.currencyCode = "AFN";
  EXPECT_EQ(party, expected);
  EXPECT_EQ(party.kind, PartyKind::customer);
  EXPECT_FALSE(party.isArchived);
  EXPECT_EQ(party.balance, Decimal{});
  // A missing limit stays without a value, while a missing balance reads as zero.
  EXPECT_EQ(party.creditLimit, std::nullopt);
  EXPECT_EQ(party.netBalance(), std::nullopt);

  // Null reads like absent for the optional and defaulted keys.
  const Party nulls = Party::fromJson(
      with(with(with(with(kParty, "isArchived", nullptr), "balance", nullptr), "phone", nullptr),
           "linkedPartyBalance", nullptr));
  EXPECT_FALSE(nulls.isArchived);
  EXPECT_EQ(nulls.balance, Decimal{});
  EXPECT_EQ(nulls.phone, std::nullopt);
  EXPECT_EQ(nulls.linkedBalance, std::nullopt);
  EXPECT_EQ(nulls.netBalance(), std::nullopt);
}

// An unexpected kind is not an error. Anything but the one exact text, even null, a number or an
// array, reads as the other kind, unlike most keys, where a wrong type is refused.
TEST(LedgerRecordsTest, OnlyExactKindTextsSelectTheOtherKind) {
  // Pairs a complete record with the one text that turns its flag on and a reader for that flag,
  // so the same list of wrong values can be run against four record types.
  struct Flag {
    Json record;
    const char* exact;
    std::function<bool(const Json&)> isSet;
  } flags[] = {
      {kParty, "Supplier",
       [](const Json& j) { return Party::fromJson(j).kind == PartyKind::supplier; }},
      {kItem, "Service", [](const Json& j) { return ItemInfo::fromJson(j).isService; }},
      {kCategory, "Income", [](const Json& j) { return CategoryInfo::fromJson(j).isIncome; }},
      {kCashAccount, "Bank", [](const Json& j) { return CashAccountInfo::fromJson(j).isBank; }},
  };
  for (const Flag& flag : flags) {
    SCOPED_TRACE(flag.exact);
    std::string lower = flag.exact;
    // The cast matters because std::tolower is undefined for a negative char value.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(flag.isSet(with(flag.record, "kind", flag.exact)));
    // The near misses differ in case, by a trailing space, or by being wrapped in an array. The
    // plain words are other kinds, none of which equals an exact text in the table.
    for (const Json& other :
         {Json(lower), Json(std::string(flag.exact) + " "), Json("Customer"), Json("Goods"),
          Json("Expense"), Json("Cash"), Json(nullptr), Json(7), Json::array({flag.exact})}) {
      EXPECT_FALSE(flag.isSet(with(flag.record, "kind", other))) << other.dump();
    }
    // A missing kind is accepted too and leaves the flag off.
    EXPECT_FALSE(flag.isSet(without(flag.record, "kind")));
  }
}

// A net needs a linked balance and equal currency codes; otherwise there is no value rather than a
// misleading number. It can go below zero, as in 120 - 200.5 = -80.5, and two zero balances give a
// real 0, not an absent net.
TEST(LedgerRecordsTest, NetBalanceNetsOnlyTheSameCurrency) {
  struct Case {
    const char* balance;
    // Held as Json rather than text so that a row can pass null.
    Json linkedBalance;
    Json linkedCurrency;
    std::optional<Decimal> net;
  } cases[] = {
      {"120", "45", "AFN", dec("75")},      {"120", "200.5", "AFN", dec("-80.5")},
      {"120", "45", "USD", std::nullopt},   {"120", nullptr, "AFN", std::nullopt},
      {"120", "45", nullptr, std::nullopt}, {"0", "0", "AFN", dec("0")},
  };
  for (const Case& c : cases) {
    const Json json =
        with(with(with(kParty, "balance", c.balance), "linkedPartyBalance", c.linkedBalance),
             "linkedPartyCurrencyCode", c.linkedCurrency);
    // The changed record is printed on failure, since the rows have no names.
    EXPECT_EQ(Party::fromJson(json).netBalance(), c.net) << json.dump();
  }
}

TEST(LedgerRecordsTest, ReadsATransactionSummary) {
  const TransactionSummary expected{
      .id = "t-1",
      .saleKind = "Invoice",
      .cashAccountId = "cash-1",
      .type = "Sale",
      .status = "Reversed",
      .number = "INV-000042",
      .date = 2024y / March / 5d,
      .description = "Two tickets",
      .reference = "R-7",
      .currencyCode = "USD",
      .exchangeRate = dec("70.125"),
      .amount = dec("200"),
      .baseAmount = dec("14025"),
      .customerId = "c-1",
      .customerName = "Karim",
      .supplierId = "s-1",
      .supplierName = "Kam Air",
      .categoryName = "Sales",
      .cashAccountName = "Main safe",
  };
  const TransactionSummary summary = TransactionSummary::fromJson(kSummary);
  EXPECT_EQ(summary, expected);
  EXPECT_TRUE(summary.isReversed());
  EXPECT_FALSE(TransactionSummary::fromJson(with(kSummary, "status", "Posted")).isReversed());
  // The status is compared exactly, so a lower-case text does not count as reversed.
  EXPECT_FALSE(TransactionSummary::fromJson(with(kSummary, "status", "reversed")).isReversed());
}

TEST(LedgerRecordsTest, ReadsTransactionDetailsWithEveryPart) {
  const TransactionDetails details = TransactionDetails::fromJson(kDetails);
  EXPECT_EQ(details.summary.id, "t-1");
  // The time after the T is dropped and the calendar day stays.
  EXPECT_EQ(details.summary.date, 2024y / March / 5d);
  EXPECT_EQ(details.summary.exchangeRate, dec("70"));
  EXPECT_EQ(details.summary.saleKind, std::nullopt);

  // The fifth value is foreignCredit, which comes before foreignDebit in neither meaning nor use
  // here: foreignDebit and the currency are checked on reading but have no field.
  const std::vector<JournalLine> lines{
      {"1301", "Karim", dec("14000"), dec("0"), dec("0")},
      {"4101", "Sales", dec("0"), dec("14000"), dec("200")},
  };
  EXPECT_EQ(details.lines, lines);
  EXPECT_EQ(details.allocations, (std::vector<AllocationInfo>{{"t-0", "SAL-000007", dec("50.5")}}));
  EXPECT_EQ(details.attachments, (std::vector<AttachmentInfo>{{"ticket.pdf", 20480}}));

  // Stops the test here when there is no invoice, because the comparison below dereferences it.
  ASSERT_TRUE(details.invoice.has_value());
  const InvoiceInfo expectedInvoice{
      .subtotal = dec("210"),
      .discount = dec("10"),
      .taxRate = dec("5"),
      .taxAmount = dec("10"),
      .total = dec("210"),
      .walkInName = std::nullopt,
      .lines = {{
          .description = "KBL-DXB",
          .quantity = dec("2"),
          .unitPrice = dec("105"),
          .discount = dec("0"),
          .amount = dec("210"),
          .cost = dec("180"),
          .unit = "ticket",
          .supplierName = "Kam Air",
          .passenger = "Karim",
          .ticketNumber = "123-456",
          .travelDate = 2024y / April / 1d,
      }},
  };
  EXPECT_EQ(*details.invoice, expectedInvoice);

  // An invoice is optional, and absent and null both mean none.
  EXPECT_EQ(TransactionDetails::fromJson(without(kDetails, "invoice")).invoice, std::nullopt);
  EXPECT_EQ(TransactionDetails::fromJson(with(kDetails, "invoice", nullptr)).invoice, std::nullopt);
  // The lists may be empty, but unlike the invoice their keys must be present.
  const Json empty =
      with(with(with(kDetails, "lines", Json::array()), "allocations", Json::array()),
           "attachments", Json::array());
  EXPECT_TRUE(TransactionDetails::fromJson(empty).lines.empty());
}

TEST(LedgerRecordsTest, ReadsOpenItemsStatementsAndSales) {
  // Filled by position: transaction id, number, date, outstanding amount.
  EXPECT_EQ(OpenItem::fromJson(kOpenItem),
            (OpenItem{"t-5", "SAL-000005", 2024y / January / 15d, dec("100")}));

  const LedgerData ledger = LedgerData::fromJson(kLedger);
  const LedgerData expected{
      .currencyCode = "AFN",
      .openingBalance = dec("10"),
      .lines =
          {
              {2024y / January / 15d, "t-5", "SAL-000005", "Sale", "Rice", dec("150"), dec("0"),
               dec("160"), false},
              {2024y / January / 20d, "t-6", std::nullopt, "CustomerPayment", std::nullopt,
               dec("0"), dec("50"), dec("110"), true},
          },
      .closingBalance = dec("110"),
  };
  EXPECT_EQ(ledger, expected);
  // Only "Reversed" marks a statement line reversed; absent or another value does not.
  EXPECT_FALSE(StatementLine::fromJson(without(kLedger["lines"][1], "status")).isReversed);
  // Even a value of the wrong type is accepted for status here and simply does not count as
  // reversed.
  EXPECT_FALSE(StatementLine::fromJson(with(kLedger["lines"][1], "status", true)).isReversed);

  EXPECT_EQ(ItemSales::fromJson(kItemSales), (ItemSales{"i-1", "kg", "Rice", "AFN", dec("12.5"),
                                                        dec("1250"), dec("1000"), dec("250")}));
  // Sales that belong to no catalogue item have a null itemId. Absent figures read as zero, so a
  // row without a quantity still loads.
  const ItemSales noItem = ItemSales::fromJson(
      parse(R"({"itemId": null, "name": "Visa service", "currencyCode": "USD", "amount": "40"})"));
  EXPECT_EQ(noItem.itemId, std::nullopt);
  EXPECT_EQ(noItem.quantity, Decimal{});
  EXPECT_EQ(noItem.amount, dec("40"));
}

TEST(LedgerRecordsTest, ReadsCatalogueAndMasterData) {
  const ItemInfo expectedItem{
      .id = "i-1",
      .name = "Rice",
      .rowVersion = "AAAC",
      .isService = true,
      .isActive = false,
      .unit = "kg",
      .code = "6901234567890",
      .priceCurrencyCode = "AFN",
      .categoryId = "cat-1",
      .categoryName = "Sales",
      .defaultSupplierId = "s-1",
      .defaultSupplierName = "Mill",
      .salePrice = dec("100"),
      .cost = dec("80"),
  };
  EXPECT_EQ(ItemInfo::fromJson(kItem), expectedItem);
  // For an item a null row version reads as an empty text, whereas a category or cash account must
  // supply a row version.
  const ItemInfo minimal = ItemInfo::fromJson(parse(R"({"id": "i-2", "name": "Tea",
                                                        "rowVersion": null})"));
  ItemInfo expectedMinimal;
  expectedMinimal.id = "i-2";
  expectedMinimal.name = "Tea";
  EXPECT_EQ(minimal, expectedMinimal);
  EXPECT_EQ(minimal.rowVersion, "");
  EXPECT_TRUE(minimal.isActive);
  // Null reads like absent here, and the default is active, so an item does not vanish from use
  // because the key is empty.
  EXPECT_TRUE(ItemInfo::fromJson(with(kItem, "isActive", nullptr)).isActive);

  EXPECT_EQ(CategoryInfo::fromJson(kCategory),
            (CategoryInfo{"cat-1", "Sales", true, true, "4101", "AAAD"}));
  // Optional for a category, although a cash account is refused without this key.
  EXPECT_EQ(CategoryInfo::fromJson(without(kCategory, "ledgerAccountCode")).ledgerAccountCode,
            std::nullopt);

  const CashAccountInfo expectedAccount{
      .id = "cash-2",
      .name = "Azizi Bank",
      .isBank = true,
      .currencyCode = "USD",
      .bankName = "Azizi",
      .bankAccountReference = "0012-3",
      .isActive = true,
      .ledgerAccountCode = "1201",
      .balance = dec("1500.75"),
      .baseBalance = dec("105052.5"),
      .rowVersion = "AAAE",
  };
  EXPECT_EQ(CashAccountInfo::fromJson(kCashAccount), expectedAccount);
}

// Texts and JSON numbers lead to the same values. The last row has 25 significant digits, more
// than a double can hold, so it would lose digits if the text went through one.
TEST(LedgerRecordsTest, DecimalsReadFromTextsAndNumbers) {
  struct Case {
    Json value;
    const char* expected;
  } cases[] = {
      {"120.50", "120.5"},
      {"-45", "-45"},
      {120, "120"},
      {-3, "-3"},
      {0.25, "0.25"},
      {"0.00000001", "0.00000001"},
      {"123456789012345678901234.5", "123456789012345678901234.5"},
  };
  for (const Case& c : cases) {
    // Compares the printed form, which also pins it: trailing zeros go, so "120.50" prints as
    // 120.5, and a tiny value prints without an exponent.
    EXPECT_EQ(Party::fromJson(with(kParty, "balance", c.value)).balance.toString(), c.expected)
        << c.value.dump();
  }
}

// The day is taken as written, and the time and offset behind it are checked for form and then
// dropped: 23:59:59Z stays on 1 March. Month and day need two digits and must exist, so 29
// February passes in 2024 and fails in 2023. A part that is begun must be complete, which refuses
// a bare T, a dot without digits and a sign without an offset.
TEST(LedgerRecordsTest, DatesReadFromIsoDatesAndDateTimes) {
  struct Case {
    const char* text;
    std::optional<year_month_day> expected;
  } cases[] = {
      {"2024-03-01", 2024y / March / 1d},
      {"2024-02-29", 2024y / February / 29d},
      {"2024-03-01T00:00:00", 2024y / March / 1d},
      {"2024-03-01T23:59:59Z", 2024y / March / 1d},
      {"2024-03-01T10:15:30.123456Z", 2024y / March / 1d},
      {"2024-03-01T10:15:30+04:30", 2024y / March / 1d},
      {"2024-03-01T00:30:00-0500", 2024y / March / 1d},
      {"2024-03-01 10:15", 2024y / March / 1d},
      {"2023-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-3-1", std::nullopt},
      {"24-03-01", std::nullopt},
      {"2024/03/01", std::nullopt},
      {"2024-03-01T", std::nullopt},
      {"2024-03-01T25:00", std::nullopt},
      {"2024-03-01T10:15:30.", std::nullopt},
      {"2024-03-01T10:15Z+", std::nullopt},
      {"2024-03-01x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An open item cannot be without a date, so a text that does not read has to surface as an
    // error.
    const Json json = with(kOpenItem, "date", c.text);
    if (c.expected) {
      EXPECT_EQ(OpenItem::fromJson(json).date, *c.expected);
    } else {
      EXPECT_THROW(OpenItem::fromJson(json), RecordFormatError);
    }
  }
}

// The failure of a read: "type: <message>" for a missing key or a wrong kind of value,
// "format: <message>" for a value that does not read, "no error" when it reads.
std::string failureOf(const std::function<void()>& read) {
  // The prefix records which of the two error types was thrown, so a test can tell a wrong kind of
  // value from one that does not parse. Any other exception passes through and fails the test.
  try {
    read();
  } catch (const json::JsonReadError& error) {
    return std::string("type: ") + error.what();
  } catch (const RecordFormatError& error) {
    return std::string("format: ") + error.what();
  }
  return "no error";
}

// Packs a record and its reader into a call that runs later, which lets one table hold many record
// types. T appears only in the body, so it has to be named at each use.
template <typename T>
std::function<void()> reading(Json json) {
  // The record is moved into the closure, which then owns it and does not depend on the table
  // row's temporaries.
  return [json = std::move(json)] { T::fromJson(json); };
}

// Each enclosing record or list puts its own name in front of the message. A bad quantity in the
// first invoice line thus reads: invoice: lines[0]: "quantity": not a decimal. A refusal at the
// top level has no such path.
TEST(LedgerRecordsTest, RefusalsNameTheKeyAndItsPath) {
  // with() and without() reach only the keys of the record they are given, so faults deeper inside
  // are made by hand on copies.
  Json badLine = kDetails;
  badLine["lines"][1].erase("accountName");
  Json badInvoiceLine = kDetails;
  // A decimal comma is refused in record data, although the amount fields of the interface accept
  // grouping and other digits.
  badInvoiceLine["invoice"]["lines"][0]["quantity"] = "2,5";
  Json badStatement = kLedger;
  badStatement["lines"][1]["date"] = "20.01.2024";

  // Integers are strict in two ways: 1.0 is refused although it is whole, and 2^63 is refused
  // because it is one more than the largest signed 64-bit value, 9223372036854775807. Decimal
  // texts take no exponent, so "1e3" fails. An empty text is also refused, and does not stand for
  // an absent limit.
  struct Case {
    std::function<void()> read;
    const char* failure;
  } cases[] = {
      // Required texts: absent, null and other kinds.
      {reading<Party>(without(kParty, "code")), "type: missing key \"code\""},
      {reading<Party>(with(kParty, "name", nullptr)), "type: \"name\": expected string, got null"},
      {reading<Party>(with(kParty, "currencyCode", 971)),
       "type: \"currencyCode\": expected string, got number"},
      {reading<Party>(without(kParty, "rowVersion")), "type: missing key \"rowVersion\""},
      // Optional texts refuse other kinds.
      {reading<Party>(with(kParty, "phone", 700123456)),
       "type: \"phone\": expected string, got number"},
      // Booleans.
      {reading<Party>(with(kParty, "isArchived", "true")),
       "type: \"isArchived\": expected boolean, got string"},
      {reading<CategoryInfo>(without(kCategory, "isActive")), "type: missing key \"isActive\""},
      {reading<CashAccountInfo>(with(kCashAccount, "isActive", nullptr)),
       "type: \"isActive\": expected boolean, got null"},
      {reading<ItemInfo>(with(kItem, "isActive", 1)),
       "type: \"isActive\": expected boolean, got number"},
      // Row versions: required for categories and cash accounts, optional for items.
      {reading<CategoryInfo>(without(kCategory, "rowVersion")), "type: missing key \"rowVersion\""},
      {reading<CashAccountInfo>(without(kCashAccount, "ledgerAccountCode")),
       "type: missing key \"ledgerAccountCode\""},
      {reading<ItemInfo>(with(kItem, "rowVersion", 3)),
       "type: \"rowVersion\": expected string, got number"},
      // Decimals.
      {reading<Party>(with(kParty, "balance", "12,5")),
       "format: \"balance\": not a decimal: \"12,5\""},
      {reading<Party>(with(kParty, "creditLimit", "")),
       "format: \"creditLimit\": not a decimal: \"\""},
      {reading<Party>(with(kParty, "baseBalance", true)),
       "format: \"baseBalance\": not a decimal: true"},
      {reading<TransactionSummary>(with(kSummary, "amount", "1e3")),
       "format: \"amount\": not a decimal: \"1e3\""},
      // Dates.
      {reading<TransactionSummary>(without(kSummary, "date")), "type: missing key \"date\""},
      {reading<TransactionSummary>(with(kSummary, "date", nullptr)),
       "type: \"date\": expected string, got null"},
      {reading<TransactionSummary>(with(kSummary, "date", 20240305)),
       "type: \"date\": expected string, got number"},
      {reading<TransactionSummary>(with(kSummary, "date", "2024-02-30")),
       "format: \"date\": not an ISO-8601 date: \"2024-02-30\""},
      {reading<InvoiceLineInfo>(with(kDetails["invoice"]["lines"][0], "travelDate", "soon")),
       "format: \"travelDate\": not an ISO-8601 date: \"soon\""},
      // Keys read and not kept are checked all the same.
      {reading<TransactionSummary>(with(kSummary, "reversedByTransactionId", 5)),
       "type: \"reversedByTransactionId\": expected string, got number"},
      {reading<JournalLine>(without(kDetails["lines"][0], "currencyCode")),
       "type: missing key \"currencyCode\""},
      {reading<JournalLine>(with(kDetails["lines"][0], "foreignDebit", "x")),
       "format: \"foreignDebit\": not a decimal: \"x\""},
      {reading<AttachmentInfo>(without(kDetails["attachments"][0], "contentType")),
       "type: missing key \"contentType\""},
      {reading<InvoiceLineInfo>(with(kDetails["invoice"]["lines"][0], "lineNumber", "1")),
       "type: \"lineNumber\": expected integer, got string"},
      {reading<InvoiceLineInfo>(with(kDetails["invoice"]["lines"][0], "lineNumber", 1.0)),
       "type: \"lineNumber\": expected integer, got number"},
      {reading<OpenItem>(with(kOpenItem, "amount", "lots")),
       "format: \"amount\": not a decimal: \"lots\""},
      {reading<OpenItem>(with(kOpenItem, "description", false)),
       "type: \"description\": expected string, got boolean"},
      // Integers.
      {reading<AttachmentInfo>(with(kDetails["attachments"][0], "sizeBytes", nullptr)),
       "type: \"sizeBytes\": expected integer, got null"},
      {reading<AttachmentInfo>(
           with(kDetails["attachments"][0], "sizeBytes", std::uint64_t{1} << 63)),
       "type: \"sizeBytes\": integer out of range: 9223372036854775808"},
      // Nested records and lists name their path.
      {reading<TransactionDetails>(without(kDetails, "summary")), "type: missing key \"summary\""},
      {reading<TransactionDetails>(with(kDetails, "summary", "t-1")),
       "type: \"summary\": expected object, got string"},
      {reading<TransactionDetails>(with(kDetails, "summary", without(kSummary, "type"))),
       "type: summary: missing key \"type\""},
      {reading<TransactionDetails>(without(kDetails, "attachments")),
       "type: missing key \"attachments\""},
      {reading<TransactionDetails>(with(kDetails, "allocations", nullptr)),
       "type: \"allocations\": expected array, got null"},
      {reading<TransactionDetails>(badLine), "type: lines[1]: missing key \"accountName\""},
      {reading<TransactionDetails>(with(kDetails, "lines", parse("[3]"))),
       "type: lines[0]: JournalLine: expected object, got number"},
      {reading<TransactionDetails>(with(kDetails, "invoice", Json::array())),
       "type: \"invoice\": expected object, got array"},
      {reading<TransactionDetails>(badInvoiceLine),
       "format: invoice: lines[0]: \"quantity\": not a decimal: \"2,5\""},
      {reading<LedgerData>(badStatement),
       "format: lines[1]: \"date\": not an ISO-8601 date: \"20.01.2024\""},
      {reading<InvoiceInfo>(without(kDetails["invoice"], "lines")), "type: missing key \"lines\""},
      {reading<Party>(parse("[]")), "type: Party: expected object, got array"},
  };
  // The whole message must match, so a change of wording in the readers has to be repeated in the
  // table.
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.read), c.failure);
}

// The reader takes a bare array and keeps its order. With no key to name, the path of a failing
// element is just its index.
TEST(LedgerRecordsTest, ListsReadInOrderAndNameTheFailingElement) {
  const std::vector<CategoryInfo> categories = recordsFromJson<CategoryInfo>(
      Json::array({kCategory, with(with(kCategory, "id", "cat-2"), "kind", "Expense")}));
  // Guards the indexing below, which would be out of bounds on a shorter list.
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories[0].id, "cat-1");
  EXPECT_EQ(categories[1].id, "cat-2");
  EXPECT_FALSE(categories[1].isIncome);
  EXPECT_TRUE(recordsFromJson<OpenItem>(Json::array()).empty());

  // An object that wraps the list is refused; the caller has to unwrap it first.
  EXPECT_EQ(failureOf([] { recordsFromJson<ItemInfo>(parse(R"({"items": []})")); }),
            "type: expected array, got object");
  // One bad element fails the whole read, so no shortened list is returned.
  EXPECT_EQ(failureOf([] {
              recordsFromJson<OpenItem>(Json::array({kOpenItem, without(kOpenItem, "date")}));
            }),
            "type: [1]: missing key \"date\"");
}

// The items are taken by date, oldest first, and each receives the smaller of what it still owes
// and what is left. The result maps transaction ids to shares.
TEST(AllocateOldestFirstTest, SpreadsTheAmountOverTheOldestChargesFirst) {
  const auto item = [](const char* id, year_month_day date, const char* outstanding) {
    return OpenItem{id, std::nullopt, date, dec(outstanding)};
  };
  // The newer charge stands first, so the expected results need sorting by date. For 120, January
  // takes its full 100 and March the remaining 20.
  const std::vector<OpenItem> charges{
      item("march", 2024y / March / 1d, "40"),
      item("january", 2024y / January / 15d, "100"),
  };
  // Only a has an earlier date; b, c and d tie and must keep this order. The amount 25 is spent as
  // 10 + 10 + 5, so d gets no entry at all.
  const std::vector<OpenItem> ties{
      item("b", 2024y / May / 2d, "10"),
      item("a", 2024y / May / 1d, "10"),
      item("c", 2024y / May / 2d, "10"),
      item("d", 2024y / May / 2d, "10"),
  };
  // Enough items of one date that an unstable sort would mix them up.
  std::vector<OpenItem> manyTies;
  // An amount of 11 pays 1 to the older item and 1 to each of the first ten ties.
  AllocationMap manyTiesExpected{{"older", dec("1")}};
  // Counts down so that the given order is the reverse of the numbers in the ids; ordering ties by
  // id would pick other items.
  for (int i = 29; i >= 0; --i) {
    const std::string id = "tie-" + std::to_string(i);
    manyTies.push_back(item(id.c_str(), 2024y / May / 2d, "1"));
    // The first ten pushed are 29 down to 20, which are the ones the money reaches.
    if (i >= 20) manyTiesExpected.set(id, dec("1"));
  }
  // Added last but dated a day earlier, so it must still be paid first.
  manyTies.push_back(item("older", 2024y / May / 1d, "1"));

  struct Case {
    const char* name;
    std::vector<OpenItem> items;
    const char* amount;
    AllocationMap expected;
  } cases[] = {
      {"partial", charges, "120", {{"january", dec("100")}, {"march", dec("20")}}},
      {"exact cover", charges, "140", {{"january", dec("100")}, {"march", dec("40")}}},
      {"overpay leaves the excess",
       charges,
       "150",
       {{"january", dec("100")}, {"march", dec("40")}}},
      {"equal to the first charge", charges, "100", {{"january", dec("100")}}},
      {"fraction", charges, "0.0001", {{"january", dec("0.0001")}}},
      {"zero", charges, "0", {}},
      {"negative", charges, "-5", {}},
      {"no open items", {}, "50", {}},
      {"same date keeps the given order",
       ties,
       "25",
       {{"a", dec("10")}, {"b", dec("10")}, {"c", dec("5")}}},
      {"many of the same date keep the given order", manyTies, "11", manyTiesExpected},
      {"nothing outstanding takes nothing",
       {item("paid", 2024y / January / 1d, "0"), item("credit", 2024y / January / 2d, "-30"),
        item("open", 2024y / January / 3d, "50")},
       "20",
       {{"paid", dec("0")}, {"credit", dec("0")}, {"open", dec("20")}}},
      {"an id met again replaces its share in place",
       {item("x", 2024y / January / 1d, "30"), item("y", 2024y / January / 2d, "30"),
        item("x", 2024y / January / 3d, "30")},
       "70",
       {{"x", dec("10")}, {"y", dec("30")}}},
  };
  for (const Case& c : cases) {
    // Kept for comparison after the call: the sorting must not reorder the list that the caller
    // still holds.
    const std::vector<OpenItem> before = c.items;
    EXPECT_EQ(allocateOldestFirst(c.items, dec(c.amount)), c.expected) << c.name;
    EXPECT_EQ(c.items, before) << c.name << ": the caller's list changed";
  }
}

}  // namespace
}  // namespace quenvar
