// The home page's own figures: the day summary's counting rules and its paged loading from a real
// server on loopback, the ranking of the customers who owe, the reminder text, the device-mode
// figures of a trial balance and the day report's picture name.
#include "dashboard/home_figures.h"

#include "core/date_display.h"
#include "ledger/ledger_repository.h"
#include "ledger/local/minor.h"
#include "platform/async.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quenvar::home_figures_test {

using namespace std::chrono;
using testing::Reply;
using testing::TestServer;
using Json = nlohmann::ordered_json;

// Builds a posted AFN row whose amount and base amount are equal, leaving the exchange rate at its
// default. Tests in which the charged amount must differ from the base amount overwrite those
// fields afterwards.
TransactionSummary trx(std::string id, std::string type, std::string baseAmount,
                       std::optional<std::string> saleKind = std::nullopt,
                       std::string status = "Posted",
                       std::optional<std::string> customerId = std::nullopt) {
  TransactionSummary t;
  t.id = std::move(id);
  t.type = std::move(type);
  t.status = std::move(status);
  t.saleKind = std::move(saleKind);
  t.customerId = std::move(customerId);
  t.date = 2026y / March / 5d;
  t.currencyCode = "AFN";
  t.amount = Decimal::parse(baseAmount);
  t.baseAmount = Decimal::parse(baseAmount);
  return t;
}

// The id is made from the balance, so two accounts with the same balance would share an id.
CashAccountInfo account(std::string base, bool active, bool bank = false) {
  CashAccountInfo a;
  a.id = "acc-" + base;
  a.isActive = active;
  a.isBank = bank;
  a.baseBalance = Decimal::parse(base);
  return a;
}

TEST(DaySummary, CountsOnlyWhatEachTotalTakes) {
  struct Case {
    const char* what;
    TransactionSummary transaction;
    const char *sales, *in, *out;
  };
  // Rows differ from one another in few fields, so a failure points at the rule. No kind, Goods,
  // Service and Invoice count as sales; Transfer and Cash do not. Only the Invoice kind without a
  // customer is also money in: the plain sale has no customer either and brings none.
  const std::vector<Case> cases = {
      {"plain sale", trx("1", "Sale", "100"), "100", "0", "0"},
      {"goods sale", trx("1", "Sale", "100", "Goods"), "100", "0", "0"},
      {"service sale", trx("1", "Sale", "100", "Service"), "100", "0", "0"},
      {"walk-in invoice sale: sales and money in", trx("1", "Sale", "100", "Invoice"), "100",
       "100", "0"},
      {"invoice sale to a customer: sales only",
       trx("1", "Sale", "100", "Invoice", "Posted", "c-1"), "100", "0", "0"},
      {"transfer sale counts nowhere", trx("1", "Sale", "100", "Transfer"), "0", "0", "0"},
      {"cash sale counts nowhere", trx("1", "Sale", "100", "Cash"), "0", "0", "0"},
      {"reversed sale counts nowhere", trx("1", "Sale", "100", std::nullopt, "Reversed"), "0",
       "0", "0"},
      {"reversal counts nowhere", trx("1", "Reversal", "-100"), "0", "0", "0"},
      {"customer payment", trx("1", "CustomerPayment", "40"), "0", "40", "0"},
      {"income, absolute", trx("1", "Income", "-40"), "0", "40", "0"},
      {"owner deposit", trx("1", "OwnerDeposit", "40"), "0", "40", "0"},
      {"supplier payment", trx("1", "SupplierPayment", "30"), "0", "0", "30"},
      {"expense", trx("1", "Expense", "30"), "0", "0", "30"},
      {"owner withdrawal", trx("1", "OwnerWithdrawal", "30"), "0", "0", "30"},
      {"purchase", trx("1", "Purchase", "30"), "0", "0", "0"},
      {"journal", trx("1", "Journal", "30"), "0", "0", "0"},
      {"cash transfer", trx("1", "CashTransfer", "30"), "0", "0", "0"},
  };
  for (const Case& c : cases) {
    // Summed one at a time, so a wrong rule cannot be hidden by another row making up for it.
    const DaySummary s = DaySummary::from(2026y / March / 5d, "AFN", {c.transaction}, {});
    EXPECT_EQ(s.sales, Decimal::parse(c.sales)) << c.what;
    EXPECT_EQ(s.moneyIn, Decimal::parse(c.in)) << c.what;
    EXPECT_EQ(s.moneyOut, Decimal::parse(c.out)) << c.what;
    EXPECT_EQ(s.transactions.size(), 1u) << c.what;  // every row stays in the list
  }
  // A sale counts what the customer was charged: an invoice of 1,500 less a discount of 100
  // debits 1,400 to the customer and 100 to discounts given, and counts 1,400; a walk-in one the
  // same in money in. In another currency the amount goes at its rate, rounded as posted.
  auto charged = [](const char* amount, const char* rate, const char* base,
                    std::optional<std::string> customer) {
    // The base amounts used below, 1500, 300 and 800, deliberately differ from amount times rate,
    // so a total that added them would miss 2355.0071.
    TransactionSummary t = trx("1", "Sale", base, "Invoice", "Posted", std::move(customer));
    t.amount = Decimal::parse(amount);
    t.exchangeRate = Decimal::parse(rate);
    return t;
  };
  const DaySummary invoiced = DaySummary::from(
      2026y / March / 5d, "AFN",
      {charged("1400", "1", "1500", "c-1"), charged("250", "1", "300", std::nullopt),
       charged("10.0001", "70.5", "800", "c-2")},
      {});
  // 1400 + 250 + 705.0071 (705.00705, the half away from zero)
  EXPECT_EQ(invoiced.sales, Decimal::parse("2355.0071"));
  // Of the three invoices only the second has no customer, so its charged 250 is the whole of
  // money in.
  EXPECT_EQ(invoiced.moneyIn, Decimal::parse("250"));

  // Cash in hand: the signed sum of the active accounts, cash and bank alike.
  const DaySummary s = DaySummary::from(
      2026y / March / 5d, "USD", {},
      {account("100.5", true), account("-300", true, true), account("9999", false)});
  // 100.5 − 300 = −199.5. Balances keep their sign, unlike transaction amounts, and the inactive
  // account's 9999 is left out.
  EXPECT_EQ(s.cashInHand, Decimal::parse("-199.5"));
  EXPECT_EQ(s.currency, "USD");
}

// The totals are exact over many terms of any scale and sign: amounts with 0 to 16 places mixed
// in any order, negative ones counted by their size, charged amounts rounded one by one to the
// ten-thousandth (half away from zero) before they are added, sums beyond 64 bits.
TEST(DaySummary, SumsExactlyWhateverTheScales) {
  // The base amount is 0, so whatever reaches the sales total must come from amount times rate.
  // With no sale kind set, money in stays 0.
  const auto sale = [](const char* amount, const char* rate) {
    TransactionSummary t = trx("s", "Sale", "0");
    t.amount = Decimal::parse(amount);
    t.exchangeRate = Decimal::parse(rate);
    return t;
  };
  struct Case {
    const char* what;
    std::vector<TransactionSummary> transactions;
    const char *sales, *in, *out;
  };
  // The charged case tells rounding per sale from rounding the sum: 0.0001 + 0 + 0.9999 + 2.0001 =
  // 3.0001, whereas the unrounded products add up to 3.000049, which would round to 3. The case
  // beyond 64 bits adds the largest signed 64-bit value twice and a half on top.
  const std::vector<Case> cases = {
      {"coarse after fine and fine after coarse",
       {trx("1", "Income", "100"), trx("2", "Income", "0.0001"), trx("3", "Income", "12.5"),
        trx("4", "Income", "0.00000000000001"), trx("5", "Income", "7")},
       "0", "119.50010000000001", "0"},
      {"negative amounts by their size",
       {trx("1", "Expense", "-30.25"), trx("2", "Expense", "30.25"),
        trx("3", "OwnerWithdrawal", "-0.00000000000000005")},
       "0", "0", "60.50000000000000005"},
      {"charged: each sale rounded before the sum",
       // 0.00005 → 0.0001 (half away), 0.000049 → 0, 3 × 0.3333 exact, |−2| × 1.000025 →
       // 2.00005 → 2.0001
       {sale("0.00005", "1"), sale("0.000049", "1"), sale("3", "0.3333"), sale("-2", "1.000025")},
       "3.0001", "0", "0"},
      {"charged with a rate of many places, past nine at once",
       {sale("1", "0.12345678901234567"), sale("1", "0.00004999999999999")}, "0.1235", "0", "0"},
      {"beyond 64 bits",
       {trx("1", "Income", "9223372036854775807"), trx("2", "Income", "9223372036854775807.5")},
       "0", "18446744073709551614.5", "0"},
      {"a zero rate counts the base amount",
       {[] {
         // 999 at a zero rate would count 0; the sale must instead count its base amount, by size:
         // 80.5 for −80.5.
         TransactionSummary t = trx("1", "Sale", "-80.5");
         t.amount = Decimal::parse("999");
         t.exchangeRate = Decimal();
         return t;
       }()},
       "80.5", "0", "0"},
  };
  for (const Case& c : cases) {
    const DaySummary s = DaySummary::from(2026y / March / 5d, "AFN", c.transactions, {});
    EXPECT_EQ(s.sales, Decimal::parse(c.sales)) << c.what;
    EXPECT_EQ(s.moneyIn, Decimal::parse(c.in)) << c.what;
    EXPECT_EQ(s.moneyOut, Decimal::parse(c.out)) << c.what;
  }
}

// Each row is an income of 1, so the money-in total equals the number of rows that were added up.
Json trxJson(int n) {
  return {{"id", "t-" + std::to_string(n)}, {"type", "Income"},         {"status", "Posted"},
          {"date", "2026-03-05"},           {"currencyCode", "AFN"},     {"exchangeRate", "1"},
          {"amount", "1"},                  {"baseAmount", "1"}};
}

// count and total are independent, so a page can claim more rows than the server will ever
// deliver. Ids run on from first, which keeps the rows of successive pages distinct.
Json page(int first, int count, int page, std::int64_t total) {
  Json items = Json::array();
  for (int i = 0; i < count; ++i) items.push_back(trxJson(first + i));
  return {{"items", items}, {"page", page}, {"pageSize", 200}, {"totalCount", total}};
}

TEST(DaySummary, LoadsPagesUntilTheTotalOrAnEmptyPage) {
  struct Case {
    const char* what;
    std::vector<Json> pages;  // answers of page 1, 2, ...
    std::size_t requests;     // transaction requests sent
    std::size_t loaded;
  };
  // Loading stops once the rows reach totalCount: 200 of 200 needs no second request, 200 of 250
  // needs one more. An empty page stops it too; without that rule a total of 900 with 200 rows
  // delivered would be asked for without end. The huge total must not be used to size anything up
  // front.
  const std::vector<Case> cases = {
      {"quiet day: one request", {page(0, 0, 1, 0)}, 1, 0},
      {"one full page is the total", {page(0, 200, 1, 200)}, 1, 200},
      {"two pages", {page(0, 200, 1, 250), page(200, 50, 2, 250)}, 2, 250},
      {"an empty page ends early", {page(0, 200, 1, 900), page(0, 0, 2, 900)}, 2, 200},
      {"a count beyond reason is read as far as the rows go",
       {page(0, 200, 1, 900'000'000'000), page(0, 0, 2, 900'000'000'000)}, 2, 200},
  };
  for (const Case& c : cases) {
    TestServer server;
    // Pages count from 1 and the vector from 0, hence the −1. A request for a page the case does
    // not list makes at() throw instead of reading past the end.
    server.on("GET", "/api/v1/businesses/:id/transactions", [&](const testing::RecordedRequest& r) {
      for (const auto& [key, value] : r.query) {
        if (key == "page") return Reply::json(c.pages.at(std::stoul(value) - 1));
      }
      return Reply::error(400, "no_page");
    });
    // The summary also needs the accounts; an empty list keeps cash in hand out of these cases.
    server.reply("GET", "/api/v1/businesses/:id/cash-accounts", Reply::json(Json::array()));
    auto ledger = std::make_shared<LedgerRepository>(ApiClient(server.url()));
    const DaySummary s =
        runToCompletion(loadDaySummary(ledger, "b-1", "AFN", 2026y / March / 5d));
    EXPECT_EQ(server.count("GET", "/api/v1/businesses/b-1/transactions"), c.requests) << c.what;
    // The accounts are fetched once per summary, however many transaction pages there are.
    EXPECT_EQ(server.count("GET", "/api/v1/businesses/b-1/cash-accounts"), 1u) << c.what;
    EXPECT_EQ(s.transactions.size(), c.loaded) << c.what;
    // As each row is worth 1, this shows that the rows of all pages were summed, none twice; the
    // list size alone would not show it.
    EXPECT_EQ(s.moneyIn, Decimal(static_cast<int>(c.loaded))) << c.what;
    // The first request to arrive must be transaction page 1. The day is both from and to, so the
    // range covers that single day, and the pairs are compared in the order sent.
    const auto query = server.requests().front().query;
    EXPECT_EQ(query, (std::vector<std::pair<std::string, std::string>>{
                         {"from", "2026-03-05"}, {"to", "2026-03-05"}, {"page", "1"},
                         {"pageSize", "200"}}))
        << c.what;
  }
}

// A linked balance turns the customer into one that is also a supplier, in the same currency;
// without it the linked fields stay unset. balance is in the customer's currency and base in the
// business's own.
Party customer(std::string id, const char* balance, const char* base,
               std::optional<const char*> linked = std::nullopt, std::string currency = "AFN") {
  Party p;
  p.id = std::move(id);
  p.name = "Name " + p.id;
  p.currencyCode = currency;
  p.balance = Decimal::parse(balance);
  p.baseBalance = Decimal::parse(base);
  if (linked) {
    p.linkedPartyId = "s-" + p.id;
    p.linkedPartyCurrencyCode = currency;
    p.linkedBalance = Decimal::parse(*linked);
  }
  return p;
}

TEST(WhoOwes, OwedBaseAndOrder) {
  struct Case {
    const char* what;
    Party party;
    const char* base;
  };
  // With a link, the base balance is scaled by the net share: (100 − 60) / 100 × 250 = 100. A zero
  // balance cannot be divided by, so the base balance is taken whole. Results are cut after four
  // places: 10 / 3 gives 3.3333, and −10 / 3 gives −3.3333 where rounding down would give −3.3334.
  const std::vector<Case> cases = {
      {"no link: base balance", customer("a", "100", "250"), "250"},
      {"zero balance: base balance", customer("b", "0", "40", "-60"), "40"},
      {"net share of the base", customer("c", "100", "250", "60"), "100"},
      {"a third is cut after four places", customer("d", "3", "10", "2"), "3.3333"},
      {"negative cut toward zero", customer("e", "3", "-10", "2"), "-3.3333"},
  };
  for (const Case& c : cases) EXPECT_EQ(owedBase(c.party), Decimal::parse(c.base)) << c.what;

  // The net balance decides who is listed: "cancelled" nets 0 and "advance" is −5, so both drop
  // out. The rest are ranked by owed base amount, largest first: 500, then 10 / 100 × 1000 = 100,
  // then 70, then 10.
  const std::vector<Party> ranked = customersWhoOwe({
      customer("small", "10", "10"),
      customer("cancelled", "100", "100", "100"),  // the supplier side cancels the debt
      customer("advance", "-5", "-5"),
      customer("reduced", "100", "1000", "90"),    // owes 10 of 100: ranks by 100
      customer("big", "500", "500"),
      customer("zeroBalance", "0", "70", "-20"),   // net 20, ranks by its base balance 70
  });
  std::vector<std::string> ids;
  for (const Party& p : ranked) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"big", "reduced", "zeroBalance", "small"}));
}

TEST(WhoOwes, ReminderTextUsesTheOwedAmountInTheCustomersCurrency) {
  // The reminder must ask for 120 − 20 = 100 USD. The base balance of 999999 is far off on
  // purpose, so that using it would show in the text.
  const Party p = customer("k", "120", "999999", "20", "USD");
  DisplayOptions english{AppLanguage::english, AppCalendar::gregorian, false};
  EXPECT_EQ(paymentReminderText(english, "Rahimi Shop", p),
            "Hello Name k, this is a friendly reminder from Rahimi Shop. Your balance is "
            "100.00 USD. Thank you.");
  DisplayOptions dari{AppLanguage::dari, AppCalendar::shamsi, true};
  const std::string fa = paymentReminderText(dari, "Rahimi Shop", p);
  // Only the parts that must survive translation are checked, the name and the amount, along with
  // the absence of the English greeting.
  EXPECT_NE(fa.find("Name k"), std::string::npos);
  EXPECT_NE(fa.find("100.00 USD"), std::string::npos);  // Latin digits as the options ask
  EXPECT_EQ(fa.find("Hello"), std::string::npos);
}

TEST(DeviceFigures, SumsByAccountCode) {
  // Columns are code, name, debit and credit. The first figure is debit less credit over 1100 and
  // 1201: 30000 − 20000 = 10000. Receivables give 0 − 40000 = −40000. The 2100 and 2110 rows count
  // the other way round, credit less debit: 20000 + 1500 = 21500. The sales row belongs to none of
  // them.
  const DeviceFigures figures = DeviceFigures::from({
      {"1100", "Cash", 50000, 20000},
      {"1201", "Bank", 10000, 30000},  // overdrawn bank
      {"1300", "Receivables", 0, 40000},  // advance payments
      {"2100", "Payables", 5000, 25000},
      {"2110", "Tax payable", 0, 1500},
      {"4000", "Sales", 0, 99999},
  });
  EXPECT_EQ(figures, (DeviceFigures{10000, -40000, 21500}));
  EXPECT_EQ(DeviceFigures::from({}), DeviceFigures{});
}

TEST(DeviceFigures, ASumBeyondTheRangeThrowsInsteadOfWrapping) {
  constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
  // Each case passes the 64-bit range by as little as it can. The negative side reaches one
  // further than the positive, so after −top a credit of 1 would still fit and it takes 2 to
  // overflow. In the last case a single row is enough: 0 less the minimum is one more than the
  // maximum.
  const std::vector<std::vector<TrialBalanceRow>> cases = {
      {{"1100", "Cash", top, 0}, {"1201", "Bank", 1, 0}},
      {{"1300", "Receivables", 0, top}, {"1301", "Receivables 2", 0, 2}},
      {{"2100", "Payables", 0, top}, {"2110", "Tax payable", 0, 1}},
      {{"1100", "Cash", 0, std::numeric_limits<std::int64_t>::min()}},
  };
  for (const auto& rows : cases) {
    SCOPED_TRACE(rows.front().code);
    EXPECT_THROW(DeviceFigures::from(rows), MinorArgumentError);
  }
  // The largest sum that fits is kept exactly; rows of other codes are not added.
  EXPECT_EQ(DeviceFigures::from(
                {{"1100", "Cash", top - 1, 0}, {"1101", "Till", 1, 0}, {"4000", "Sales", 0, top}}),
            (DeviceFigures{top, 0, 0}));
}

TEST(DayReport, PictureNameHasNoLeadingZeros) {
  // Month and day are written unpadded, unlike the ISO dates sent in the transaction query, so
  // these names do not sort by date as text.
  EXPECT_EQ(dayReportFileName(2026y / March / 5d), "Tolumbra-day-2026-3-5.png");
  EXPECT_EQ(dayReportFileName(2025y / December / 31d), "Tolumbra-day-2025-12-31.png");
}

}  // namespace quenvar::home_figures_test
