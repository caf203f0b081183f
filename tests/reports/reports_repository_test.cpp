// The reports client against a real server on loopback: the period presets' dates (also across a
// daylight-saving change), the strict dashboard and report readers, the query of each report type
// in its order, the export bytes as sent and the export file names.
#include "reports/reports_providers.h"
#include "reports/reports_repository.h"

#include "core/api_exception.h"
#include "platform/async.h"
#include "platform/decimal.h"
#include "platform/json_read.h"
#include "services/shared_providers.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace quenvar::reports_test {

using namespace std::chrono;
using testing::RecordedRequest;
using testing::Reply;
using testing::TestServer;
using Json = nlohmann::ordered_json;
using Query = std::vector<std::pair<std::string, std::string>>;

// Passes today in as a plain date, so no clock or time zone takes part. Both ends of a range are
// inclusive: a single day has from equal to to.
TEST(RangeFor, EveryPresetStepsByCalendarDays) {
  struct Case {
    const char* what;
    PeriodPreset preset;
    year_month_day today;
    DateRange expected;
  };
  // Weeks start on Saturday. 13 March 2026 is a Friday, so its week reaches six days back to the
  // 7th; 1 March 2026 is a Sunday, so its week starts the day before, in February. Custom without
  // dates gives the same range as this month: the first of the month up to today.
  const std::vector<Case> cases = {
      {"today", PeriodPreset::today, 2026y / March / 5d, {2026y / March / 5d, 2026y / March / 5d}},
      {"yesterday: from = to", PeriodPreset::yesterday, 2026y / March / 1d,
       {2026y / February / 28d, 2026y / February / 28d}},
      {"yesterday of 1 January", PeriodPreset::yesterday, 2026y / January / 1d,
       {2025y / December / 31d, 2025y / December / 31d}},
      {"week on a Saturday starts today", PeriodPreset::thisWeek, 2026y / March / 7d,
       {2026y / March / 7d, 2026y / March / 7d}},
      {"week on a Friday starts six days back", PeriodPreset::thisWeek, 2026y / March / 13d,
       {2026y / March / 7d, 2026y / March / 13d}},
      {"week on a Sunday", PeriodPreset::thisWeek, 2026y / March / 1d,
       {2026y / February / 28d, 2026y / March / 1d}},
      {"this month", PeriodPreset::thisMonth, 2026y / March / 15d,
       {2026y / March / 1d, 2026y / March / 15d}},
      {"previous month in January is December before", PeriodPreset::previousMonth,
       2026y / January / 20d, {2025y / December / 1d, 2025y / December / 31d}},
      {"previous month in a leap March ends on the 29th", PeriodPreset::previousMonth,
       2024y / March / 31d, {2024y / February / 1d, 2024y / February / 29d}},
      {"this year", PeriodPreset::thisYear, 2026y / March / 5d,
       {2026y / January / 1d, 2026y / March / 5d}},
      {"custom without dates", PeriodPreset::custom, 2026y / March / 5d,
       {2026y / March / 1d, 2026y / March / 5d}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rangeFor(c.preset, c.today), c.expected) << c.what;
  }
  // With both dates given, custom returns them unchanged, and today has no influence even though
  // it lies months after the range.
  EXPECT_EQ(rangeFor(PeriodPreset::custom, 2026y / March / 5d, 2025y / May / 2d,
                     2025y / June / 9d),
            (DateRange{2025y / May / 2d, 2025y / June / 9d}));
}

// Just after local midnight following a daylight-saving change, a 24-hour step back from midnight
// lands on the wrong calendar day; the range must name the day before all the same.
TEST(RangeFor, DaylightSavingDaysKeepTheirDates) {
  const char* previous = std::getenv("TZ");
  // The value is copied before setenv runs, since changing the variable may invalidate the pointer
  // getenv returned. Afterwards the pointer serves only to tell whether TZ was set at all.
  const std::string saved = previous ? previous : "";
  setenv("TZ", "America/New_York", 1);
  // Makes the C library read the changed TZ; the zone is state of the whole process, which is why
  // the test puts it back at the end.
  tzset();
  struct Case {
    const char* what;
    sys_seconds now;  // UTC
    PeriodPreset preset;
    DateRange expected;
  };
  // Each instant is midnight UTC plus the zone's offset plus the local time: 4h + 30min is 00:30
  // EDT, 5h + 30min is 00:30 EST. In the first case, 24 hours before 04:30 UTC on 11 March is
  // 04:30 UTC on the 10th, when EST still held, so the local time there is 23:30 on the 9th. The
  // expected answer is the 10th.
  const std::vector<Case> cases = {
      // 00:30 EDT on 11 March 2024; 10 March had 23 hours.
      {"after spring forward", sys_days{2024y / March / 11d} + 4h + 30min, PeriodPreset::yesterday,
       {2024y / March / 10d, 2024y / March / 10d}},
      // 00:30 EST on 4 November 2024; 3 November had 25 hours.
      {"after fall back", sys_days{2024y / November / 4d} + 5h + 30min, PeriodPreset::yesterday,
       {2024y / November / 3d, 2024y / November / 3d}},
      // Saturday 9 March 2024 lies before the 23-hour Sunday; Monday 00:30 EDT.
      {"week over spring forward", sys_days{2024y / March / 11d} + 4h + 30min,
       PeriodPreset::thisWeek, {2024y / March / 9d, 2024y / March / 11d}},
      // 23:30 EST on 3 November is still the 3rd locally (04:30 UTC on the 4th).
      {"local evening is still today", sys_days{2024y / November / 4d} + 4h + 30min,
       PeriodPreset::today, {2024y / November / 3d, 2024y / November / 3d}},
  };
  for (const Case& c : cases) {
    // This overload takes an instant and must find the local date itself before stepping by
    // calendar days. EXPECT lets the loop go on after a mismatch, so the restoring of TZ below is
    // still reached.
    EXPECT_EQ(rangeFor(c.preset, system_clock::time_point{c.now}), c.expected) << c.what;
  }
  // The pointer tells an unset TZ from one set to an empty string, which the saved copy alone
  // could not.
  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // Without this second call the C library could keep the test's zone for the tests that run later
  // in the same process.
  tzset();
}

Json partyJson(const std::string& id) {
  return {{"id", id},          {"kind", "Customer"}, {"code", "C-" + id}, {"name", "Karim"},
          {"currencyCode", "AFN"}, {"balance", "10"}, {"baseBalance", "10"}, {"rowVersion", "1"}};
}

// Amounts come both as strings and as bare JSON numbers, because the reader has to take either.
// bankBalance is a bare number of 22 digits, more than a double can hold, so it shows whether a
// value went through floating point on the way.
const char* const kDashboardText = R"({
    "currencyCode": "AFN", "totalIncome": "1500.50", "totalExpenses": 200, "netProfit": "-12.5",
    "cashBalance": "0", "bankBalance": 12345678901234567890.25, "receivables": "7",
    "payables": "-3",
    "monthly": [{"year": 2025, "month": 12, "income": "10", "expense": 4},
                {"year": 2026, "month": 1, "income": 0, "expense": "0"}],
    "recentTransactions": [{"id": "t-1", "type": "Sale", "status": "Posted", "date": "2026-01-05",
                            "currencyCode": "AFN", "exchangeRate": "1", "amount": "5",
                            "baseAmount": "5"}],
    "topReceivables": [], "topPayables": []
  })";

// Parses anew on each call, so a test may change its document without touching another's.
Json dashboardJson() { return json::parse(kDashboardText); }

TEST(DashboardData, ReadsEveryFieldAndRefusesWhatIsMissing) {
  Json full = dashboardJson();
  // The shared text has empty party lists; one entry is added here so that the reading of a party
  // is covered too.
  full["topReceivables"] = Json::array({partyJson("c-1")});
  const DashboardData data = DashboardData::fromJson(full);
  EXPECT_EQ(data.currencyCode, "AFN");
  // The text says 1500.50: a trailing zero makes no difference to equality.
  EXPECT_EQ(data.totalIncome, Decimal::parse("1500.5"));
  EXPECT_EQ(data.totalExpenses, Decimal(200));
  EXPECT_EQ(data.netProfit, Decimal::parse("-12.5"));
  // Built from text, not from a C++ number literal, which would already have rounded the expected
  // value.
  EXPECT_EQ(data.bankBalance, Decimal::parse("12345678901234567890.25"));
  EXPECT_EQ(data.payables, Decimal(-3));
  ASSERT_EQ(data.monthly.size(), 2u);
  EXPECT_EQ(data.monthly[0], (MonthPoint{2025, 12, Decimal(10), Decimal(4)}));
  EXPECT_EQ(data.monthly[1].month, 1u);
  ASSERT_EQ(data.recentTransactions.size(), 1u);
  EXPECT_EQ(data.recentTransactions[0].id, "t-1");
  ASSERT_EQ(data.topReceivables.size(), 1u);
  EXPECT_EQ(data.topReceivables[0].id, "c-1");

  struct Case {
    const char* what;
    std::function<void(Json&)> spoil;
    std::string message;  // part of the error's message
  };
  // Each case breaks one thing in a document that otherwise reads well, so the message can be tied
  // to that change. Month 13 is a proper integer and fails on its range alone, while "12" fails on
  // its type although its value would fit. A fault inside a transaction must be reported under the
  // name of its list.
  const std::vector<Case> cases = {
      {"missing decimal", [](Json& j) { j.erase("cashBalance"); }, "Missing decimal value"},
      {"null decimal", [](Json& j) { j["payables"] = nullptr; }, "Missing decimal value"},
      {"null month income", [](Json& j) { j["monthly"][1]["income"] = nullptr; },
       "Missing decimal value"},
      {"missing currency", [](Json& j) { j.erase("currencyCode"); }, "currencyCode"},
      {"missing list", [](Json& j) { j.erase("topPayables"); }, "topPayables"},
      {"month as text", [](Json& j) { j["monthly"][0]["month"] = "12"; }, "month"},
      {"fractional year", [](Json& j) { j["monthly"][0]["year"] = 2025.5; }, "year"},
      {"month 13", [](Json& j) { j["monthly"][0]["month"] = 13; }, "month"},
      {"bad transaction", [](Json& j) { j["recentTransactions"][0].erase("id"); },
       "recentTransactions"},
  };
  for (const Case& c : cases) {
    // A new document for each case, so that the damage of one does not carry over into the next.
    Json spoiled = dashboardJson();
    c.spoil(spoiled);
    try {
      DashboardData::fromJson(spoiled);
      // Reached only when fromJson returns normally; a spoiled document that reads without an
      // error is itself the failure.
      ADD_FAILURE() << c.what << ": read without an error";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.what << ": " << error.what();
      // ApiException stands for a refusal by the server, so a document that cannot be read must
      // surface as another type. The pointer form of dynamic_cast gives null on a mismatch instead
      // of throwing.
      EXPECT_EQ(dynamic_cast<const ApiException*>(&error), nullptr) << c.what;
    }
  }
}

TEST(ReportType, CatalogueSlugsAndFlags) {
  ASSERT_EQ(reportTypes().size(), 16u);
  std::string slugs;
  for (std::size_t i = 0; i < reportTypes().size(); ++i) {
    const ReportTypeInfo& info = reportTypes()[i];
    // The catalogue's order must equal the enum's values, so that a type can serve as an index
    // into it. Adding a type means placing it at the same position in both.
    EXPECT_EQ(static_cast<std::size_t>(info.type), i);
    // A report is taken at one date or has no period, not both; likewise it does not need an
    // account and have a party kind at once.
    EXPECT_FALSE(info.asOf && info.noPeriod) << info.slug;
    EXPECT_FALSE(info.needsAccount && info.partyKind) << info.slug;
    EXPECT_EQ(reportTypeFromSlug(info.slug), info.type);
    // Collected into one string so that a single comparison covers both the spelling and the
    // order; every slug adds a space, hence the one at the end of the expected text.
    slugs += std::string(info.slug) + " ";
  }
  EXPECT_EQ(slugs,
            "ProfitAndLoss BalanceSheet CashFlow TrialBalance GeneralLedger CustomerLedger "
            "SupplierLedger Income Expenses DailyTransactions MonthlySummary AnnualSummary "
            "Receivables Payables CashAndBank CurrencyExposure ");
  // The lookup is case-sensitive: ProfitAndLoss is known, profitAndLoss is not. An unknown slug
  // gives nullopt, not a default type.
  EXPECT_EQ(reportTypeFromSlug("profitAndLoss"), std::nullopt);
  EXPECT_EQ(reportTypeFromSlug(""), std::nullopt);
}

TEST(ReportQuery, KeysPerTypeInTheirOrder) {
  ReportRequest request;
  request.businessId = "b-1";
  // A three-digit year shows that dates are padded to four digits: 999 has to be sent as 0999.
  request.from = 999y / January / 5d;
  request.to = 2024y / March / 31d;
  request.language = "ps-AF";
  // Three shapes from the same request. Period reports send from and to, reports at a date send
  // the request's to as asOf and drop from, and the rest send neither date even though both are
  // set.
  const std::vector<std::pair<ReportType, std::string>> cases = {
      {ReportType::profitAndLoss, "from=0999-01-05 to=2024-03-31 language=ps-AF"},
      {ReportType::cashFlow, "from=0999-01-05 to=2024-03-31 language=ps-AF"},
      {ReportType::dailyTransactions, "from=0999-01-05 to=2024-03-31 language=ps-AF"},
      {ReportType::balanceSheet, "asOf=2024-03-31 language=ps-AF"},
      {ReportType::currencyExposure, "asOf=2024-03-31 language=ps-AF"},
      {ReportType::annualSummary, "language=ps-AF"},
      {ReportType::receivables, "language=ps-AF"},
      {ReportType::payables, "language=ps-AF"},
  };
  // Joins the pairs in the order they come, so a changed order of keys fails the comparison just
  // as a wrong value does.
  auto text = [](const QueryParams& query) {
    std::string joined;
    for (const auto& [key, value] : query) joined += (joined.empty() ? "" : " ") + key + "=" + value;
    return joined;
  };
  for (const auto& [type, expected] : cases) {
    request.type = type;
    EXPECT_EQ(text(reportQuery(request)), expected) << reportTypeInfo(type).slug;
  }
  // An account or a party is sent whenever given, also with a type that takes no period.
  request.type = ReportType::generalLedger;
  // The space stays as it is in the query pairs; escaping is not part of building them. The
  // account remains set for the next check, where it appears after the party.
  request.accountId = "acc 1";
  EXPECT_EQ(text(reportQuery(request)),
            "from=0999-01-05 to=2024-03-31 accountId=acc 1 language=ps-AF");
  request.type = ReportType::receivables;
  request.partyId = "P";
  // The format is added only when one is passed, and it comes last, after the language.
  EXPECT_EQ(text(reportQuery(request, ExportFormat::pdf)),
            "partyId=P accountId=acc 1 language=ps-AF format=pdf");
}

TEST(ReportFiles, NamesAndMimeTypes) {
  EXPECT_EQ(reportFileName(ReportType::balanceSheet, 2025y / March / 21d, ExportFormat::pdf),
            "Tolumbra_BalanceSheet_2025-03-21.pdf");
  // The day is padded to two digits, 5 becoming 05, and the slug in the name is the catalogue's.
  EXPECT_EQ(reportFileName(ReportType::customerLedger, 2026y / December / 5d, ExportFormat::xlsx),
            "Tolumbra_CustomerLedger_2026-12-05.xlsx");
  EXPECT_EQ(exportMimeType(ExportFormat::pdf), "application/pdf");
  EXPECT_EQ(exportMimeType(ExportFormat::xlsx),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

// The cells mix strings, numbers, a boolean and null, and their JSON type does not always suit the
// column's kind. The last row has one cell for four columns, and the Percent column must be read
// without an error.
Json reportJson() {
  return json::parse(R"({
    "title": "Statement", "businessName": "Shop", "period": "Q1", "language": "en",
    "isRightToLeft": false, "currencyCode": "AFN",
    "columns": [{"header": "Date", "kind": "Text", "width": 2},
                {"header": "Amount", "kind": "Money", "width": 1.5},
                {"header": "Qty", "kind": "Number", "width": 1},
                {"header": "Odd", "kind": "Percent", "width": 1}],
    "rows": [{"cells": ["2024-01-01", "-12.5", 3, 4.25], "style": "Normal"},
             {"cells": [12, 1250, "-3.125", null], "style": "Total"},
             {"cells": [true], "style": "Normal"}],
    "notes": ["Figures in AFN"]
  })");
}

TEST(ReportView, ReadsTheDocumentAndWritesItsCells) {
  const ReportView view = ReportView::fromJson(reportJson());
  ASSERT_EQ(view.columns.size(), 4u);
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.notes, std::vector<std::string>{"Figures in AFN"});
  // Emphasis follows the row's style: Normal has none, Total has it.
  EXPECT_FALSE(view.rows[0].isEmphasized());
  EXPECT_TRUE(view.rows[1].isEmphasized());

  struct Case {
    std::size_t row, column;
    const char* locale;
    std::string expected;
  };
  // Row and column count from zero. Cell 0,1 holds the string -12.5 in a Money column: the minus
  // becomes parentheses and 12.5 is filled up to 12.50. Cell 1,2 holds -3.125 in a Number column
  // and keeps all three decimals. The fa case formats the same 1250 as 1,1 in en, with Persian
  // digits and separators.
  const std::vector<Case> cases = {
      {0, 0, "en", "2024-01-01"},
      {0, 1, "en", "(12.50)"},       // negative money in parentheses, two decimals
      {0, 2, "en", "3"},             // a number keeps no decimals it does not have
      {0, 3, "en", "4.25"},          // another kind shows as text
      {1, 0, "en", "12"},            // a number in a text column: its plain text
      {1, 1, "en", "1,250.00"},
      {1, 2, "en", "(3.125)"},       // every further decimal is kept
      {1, 3, "en", ""},              // null
      {2, 0, "en", "true"},
      {2, 1, "en", ""},              // fewer cells than columns
      {1, 1, "fa", "۱٬۲۵۰٫۰۰"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reportCellText(view.columns[c.column], view.rows[c.row], c.column, c.locale),
              c.expected)
        << c.row << "," << c.column << " " << c.locale;
  }
  // The decimal behind a cell keeps its sign and its own digits; parentheses and filled-up zeros
  // belong to the text only.
  EXPECT_EQ(reportCellDecimal(view.columns[1], view.rows[0], 1), Decimal::parse("-12.5"));

  // Strictness covers presence and type: the string "true" does not pass for a boolean, and an
  // object is refused as a cell although strings, numbers, booleans and null are accepted.
  const std::vector<std::function<void(Json&)>> spoils = {
      [](Json& j) { j.erase("notes"); },
      [](Json& j) { j["isRightToLeft"] = "true"; },
      [](Json& j) { j["columns"][0].erase("width"); },
      [](Json& j) { j["rows"][0].erase("style"); },
      [](Json& j) { j["rows"][0]["cells"][0] = Json::object(); },
  };
  for (std::size_t i = 0; i < spoils.size(); ++i) {
    Json spoiled = reportJson();
    spoils[i](spoiled);
    EXPECT_THROW(ReportView::fromJson(spoiled), json::JsonReadError) << "spoil " << i;
  }
}

TEST(ReportsRepository, CallsThePathsAndReturnsTheBytesAsSent) {
  TestServer server;
  ReportsRepository reports(ApiClient(server.url()));
  // Replies with the raw text instead of a Json value, so that the long bankBalance goes out
  // exactly as written and no serializer can shorten it.
  server.reply("GET", "/api/v1/businesses/:id/dashboard",
               Reply::text(200, kDashboardText, "application/json"));
  const DashboardData data =
      runToCompletion(reports.dashboard("b/1", 2026y / March / 1d, 2026y / March / 5d));
  EXPECT_EQ(data.bankBalance, Decimal::parse("12345678901234567890.25"));  // every digit kept
  RecordedRequest sent = server.requests().back();
  // The slash in the business id must be escaped to %2F; left as it is, it would split the id into
  // two path segments.
  EXPECT_EQ(sent.path, "/api/v1/businesses/b%2F1/dashboard");
  EXPECT_EQ(sent.query, (Query{{"from", "2026-03-01"}, {"to", "2026-03-05"}}));

  server.reply("GET", "/api/v1/businesses/:id/reports/:slug", Reply::json(reportJson()));
  // The values are positional, so they must follow the order of the struct's fields, where to
  // comes last. No account is given, and accountId is therefore absent from the query below.
  ReportRequest request{"b-1", ReportType::customerLedger, std::nullopt, 2024y / January / 1d,
                        "ps-AF", "P",  2024y / March / 31d};
  EXPECT_EQ(runToCompletion(reports.report(request)).title, "Statement");
  sent = server.requests().back();
  EXPECT_EQ(sent.path, "/api/v1/businesses/b-1/reports/CustomerLedger");
  EXPECT_EQ(sent.query, (Query{{"from", "2024-01-01"},
                               {"to", "2024-03-31"},
                               {"partyId", "P"},
                               {"language", "ps-AF"}}));

  // The length is passed because the text holds a zero byte after %PDF-1.7: without it the string
  // would end after 8 of its 18 bytes. The 0xff byte is not valid UTF-8, so any detour through
  // text would show as well.
  std::string bytes("%PDF-1.7\0\xff\x01 binary", 18);
  server.reply("GET", "/api/v1/businesses/:id/reports/:slug", Reply::text(200, bytes, "application/pdf"));
  // The reply is labelled as PDF while xlsx is asked for: the bytes must come back untouched
  // whatever their type says.
  const QByteArray got = runToCompletion(reports.exportReport(request, ExportFormat::xlsx));
  EXPECT_EQ(got, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  sent = server.requests().back();
  EXPECT_EQ(sent.query.back(), (std::pair<std::string, std::string>{"format", "xlsx"}));

  // A refusal arrives as the server's ApiException, a malformed report as a read error.
  server.reply("GET", "/api/v1/businesses/:id/reports/:slug",
               Reply::error(422, "invalid_period"));
  // Caught by its type, so any other exception leaves the block and fails the test; the server's
  // code must arrive unchanged.
  try {
    runToCompletion(reports.report(request));
    ADD_FAILURE() << "no error";
  } catch (const ApiException& error) {
    EXPECT_EQ(error.code(), "invalid_period");
  }
  // An array is valid JSON with a successful status, so the request itself works and the error has
  // to come from reading the report.
  server.reply("GET", "/api/v1/businesses/:id/reports/:slug", Reply::json(Json::array()));
  EXPECT_THROW(runToCompletion(reports.report(request)), json::JsonReadError);
}

}  // namespace quenvar::reports_test
