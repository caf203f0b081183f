/*
 * Shows the trial balance page in a window, fed by a test server, and checks the debit and credit
 * columns, the totals row with its verdict, the alignment of amounts, caching by date and the page
 * without a business. A fake clock fixes the date the page starts with, so a test can prepare a
 * report for that day before it opens the page. The page fetches through the state container,
 * which outlives the windows: opening another window in the same test can find a report that is
 * already cached. Tests wait for the totals row as the sign that a report has been drawn.
 */
#include "accounting/screens/trial_balance_screen.h"

#include "accounting/screens/accounting_pages.h"
#include "accounts/account_providers.h"
#include "platform/clock.h"
#include "support/screens/screen_harness.h"
#include "support/test_server.h"
#include "ui/navigation/page_frame.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <chrono>
#include <memory>
#include <string>

#include "accounting/fake_accounting_server.h"
#include "accounting/screens/screen_png.h"

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The amounts are taken as Json so that a caller can pass a string, a number or nullptr, which
// becomes a JSON null. The code is also the last part of the row's key, as in tb.line.1100.
Json lineJson(const char* code, const char* name, Json debit, Json credit) {
  return Json{{"code", code}, {"name", name}, {"balanceDebit", debit}, {"balanceCredit", credit}};
}

class TrialBalanceScreenTest : public ::testing::Test {
 protected:
  // The clock stands at 10:00 on 5 January 2025, which makes 2025-01-05 the date the page asks for
  // when it opens.
  TrialBalanceScreenTest()
      : fake(server, "b-1"),
        clock(std::make_shared<FakeClock>(sys_days{2025y / January / 5d} + 10h)) {
    BusinessSummary business;
    business.id = "b-1";
    business.name = "Shop";
    business.baseCurrencyCode = "AFN";
    container = makeAccountingContainer(server.url(), business, clock);
  }

  // Hands back the page itself, so that a test can change the date through setAsOf() or measure
  // positions relative to it.
  TrialBalanceScreen* open(AppLanguage language = AppLanguage::english) {
    window = std::make_unique<ScreenWindow>(language, Brightness::light, QSize(900, 700));
    return window->setContent(new TrialBalanceScreen(*container, nullptr));
  }

  // Gives the result back instead of asserting, so that the calling test can stop with
  // ASSERT_TRUE.
  bool totalsShown() {
    return waitUntil([] { return exists(QStringLiteral("tb.totals")); }, 60s);
  }

  // Later members lean on earlier ones: the fake on the server, the container on the server's
  // address and the clock, the page on the container. Reverse destruction therefore ends the
  // window first.
  TestServer server;
  FakeAccountingServer fake;
  std::shared_ptr<FakeClock> clock;
  std::unique_ptr<StateContainer> container;
  std::unique_ptr<ScreenWindow> window;
};

TEST_F(TrialBalanceScreenTest, ShowsEachLineAndTheServersVerdictInTheTotalsRow) {
  // The date has to match the fixture's clock, or the page would ask for another day than the one
  // prepared here.
  fake.setTrialBalance("2025-01-05",
                       Json{{"currencyCode", "AFN"},
                            {"lines", Json::array({lineJson("1100", "Cash", "1500", nullptr),
                                                   lineJson("4000", "Sales", "0", "1500.5"),
                                                   lineJson("5000", "Rent", 0, 0)})},
                            {"totalDebit", "1500"},
                            {"totalCredit", "1500.5"},
                            {"isBalanced", false}});
  open();
  ASSERT_TRUE(totalsShown());
  // Each row's amount stands in its column, under the column's heading.
  auto columnsOf = [](const char* key) {
    QStringList shown;
    // The headings, the lines and the totals use the same two label names, so one helper can read
    // any of these rows.
    for (const char* column : {"debit", "credit"}) {
      shown << textOf(find<QLabel>(QString::fromLatin1(column), find(QString::fromLatin1(key))))
                   .remove(QChar(0x2066))
                   .remove(QChar(0x2069));
    }
    return shown;
  };
  EXPECT_EQ(columnsOf("tb.headings"), QStringList({"Debit", "Credit"}));
  EXPECT_EQ(textOf(find<QLabel>(QStringLiteral("title"), find("tb.headings"))), "Account");
  // A side that is null is left blank, and so is a zero side when the other side has an amount, as
  // for 4000 below.
  EXPECT_EQ(columnsOf("tb.line.1100"), QStringList({"1,500.00 AFN", ""}));
  EXPECT_EQ(columnsOf("tb.line.4000"), QStringList({"", "1,500.50 AFN"}));
  EXPECT_EQ(columnsOf("tb.line.5000"), QStringList({"", "0.00 AFN"}));  // two zeros: credit
  EXPECT_EQ(columnsOf("tb.totals"), QStringList({"1,500.00 AFN", "1,500.50 AFN"}));
  // The columns line up from the headings down to the totals.
  for (const char* column : {"debit", "credit"}) {
    auto* heading = find<QLabel>(QString::fromLatin1(column), find("tb.headings"));
    auto* total = find<QLabel>(QString::fromLatin1(column), find("tb.totals"));
    ASSERT_TRUE(heading != nullptr && total != nullptr);
    // Equal left edges and equal widths together mean that the right edges agree as well.
    EXPECT_EQ(heading->mapToGlobal(QPoint()).x(), total->mapToGlobal(QPoint()).x());
    EXPECT_EQ(heading->width(), total->width());
  }
  QLabel* verdict = find<QLabel>(QStringLiteral("tb.verdict"));
  ASSERT_NE(verdict, nullptr);
  EXPECT_EQ(verdict->text(), "Not balanced");
  EXPECT_EQ(verdict->property("tone").toString(), "expense");
  // The page sent the fake clock's day as the report date.
  EXPECT_EQ(server.requests().back().queryValue("asOf"), "2025-01-05");
}

// In Dari and English alike the amounts of a column stand on their decimal marks (in Dari they
// stood on their first digit, the decimals zig-zagging).
TEST_F(TrialBalanceScreenTest, TheAmountsOfAColumnStandOnTheirDecimalMarks) {
  // The amounts differ in length and in number of decimals, so aligning either their first or
  // their last digits would not line up the marks. The totals are real sums: 12345678.5 + 0.75 =
  // 12345679.25 and 7.25 + 98765.4 = 98772.65.
  fake.setTrialBalance("2025-01-05",
                       Json{{"currencyCode", "AFN"},
                            {"lines", Json::array({lineJson("1100", "Cash", "12345678.5", nullptr),
                                                   lineJson("1200", "Bank", "0.75", nullptr),
                                                   lineJson("4000", "Sales", "0", "7.25"),
                                                   lineJson("4100", "Fees", "0", "98765.4")})},
                            {"totalDebit", "12345679.25"},
                            {"totalCredit", "98772.65"},
                            {"isBalanced", false}});
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::dari ? "Dari" : "English");
    TrialBalanceScreen* screen = open(language);
    ASSERT_TRUE(totalsShown());
    pump();
    for (const char* column : {"debit", "credit"}) {
      QList<int> marks;
      for (QLabel* label : screen->findChildren<QLabel*>(QString::fromLatin1(column))) {
        // A negative result means that the label has no decimal mark, which drops the headings and
        // the blank cells.
        if (label->isVisible() && decimalMarkX(label) >= 0) marks << decimalMarkX(label, screen);
      }
      // Two lines and the total have an amount in each column. The count also makes sure that the
      // list is not empty before front() is used below.
      ASSERT_EQ(marks.size(), 3) << column;
      // Positions are measured relative to the page, and one pixel of difference is allowed for
      // rounding.
      for (int mark : marks) EXPECT_NEAR(mark, marks.front(), 1) << column;
    }
  }
}

TEST_F(TrialBalanceScreenTest, ADateSeenBeforeAnswersFromTheCacheAndRetryRefetches) {
  const std::string path = "/api/v1/businesses/b-1/reports/trial-balance";
  TrialBalanceScreen* screen = open();
  ASSERT_TRUE(totalsShown());
  QLabel* verdict = find<QLabel>(QStringLiteral("tb.verdict"));
  EXPECT_EQ(verdict->text(), "Balanced");  // an empty trial balance: divider and totals only
  EXPECT_EQ(verdict->property("tone").toString(), "income");

  screen->setAsOf(2025y / February / 1d);
  // Opening the page made the first request, and the new date makes the second.
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", path) == 2; }));
  screen->setAsOf(2025y / January / 5d);
  pump();
  ASSERT_TRUE(totalsShown());
  // Going back to 5 January added no request: the report for that day was still held under its
  // date.
  EXPECT_EQ(server.count("GET", path), 2u);

  // A failure shows the error view; Retry fetches again.
  server.reply("GET", "/api/v1/businesses/b-1/reports/trial-balance", Reply::error(500, "boom"));
  // A date not asked for before, so the page has to go to the server and meets the error.
  screen->setAsOf(2025y / March / 1d);
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("errorRetry.retry")); }));
  // Replaces the failing reply before Retry is tapped. This answer has no totals, yet the totals
  // row is still expected to appear.
  server.on("GET", path, [](const RecordedRequest&) {
    return Reply::json(
        Json{{"currencyCode", "AFN"}, {"lines", Json::array()}, {"isBalanced", true}});
  });
  // Counted just before the tap, so the check below holds however many requests the failed date
  // has already caused.
  const std::size_t before = server.count("GET", path);
  tap(QStringLiteral("errorRetry.retry"));
  EXPECT_TRUE(waitUntil([&] { return server.count("GET", path) > before; }));
  ASSERT_TRUE(totalsShown()) << server.count("GET", path) << " requests; error shown: "
                             << exists(QStringLiteral("errorRetry.retry"));
}

TEST_F(TrialBalanceScreenTest, RightToLeftInDariAndPashtoWithAmountsLeftToRight) {
  // Registered without a date, the report also answers the request for the clock's day.
  fake.setTrialBalance(std::nullopt,
                       Json{{"currencyCode", "AFN"},
                            {"lines", Json::array({lineJson("1100", "Cash", "-350.5", nullptr),
                                                   lineJson("4000", "Sales", "0", "350.5")})},
                            {"totalDebit", "350.5"},
                            {"totalCredit", "350.5"},
                            {"isBalanced", true}});
  for (AppLanguage language : {AppLanguage::english, AppLanguage::dari, AppLanguage::pashto}) {
    TrialBalanceScreen* screen = open(language);
    ASSERT_TRUE(totalsShown());
    EXPECT_EQ(screen->isRightToLeft(), language != AppLanguage::english);
    // The texts follow the page's language, also for a value already cached when it opened.
    EXPECT_EQ(textOf(find(QStringLiteral("tb.verdict"))) == "Balanced",
              language == AppLanguage::english);
    // The isolates are kept in the text here, because they are what this test is about: they hold
    // the amount left to right inside a mirrored page.
    const QString amount = textOf(find<QLabel>(QStringLiteral("credit"), find("tb.line.4000")));
    EXPECT_TRUE(amount.contains(QChar(0x2066)) && amount.endsWith(QChar(0x2069)))
        << amount.toStdString();
    saveScreenPng(window->window(), QStringLiteral("trial_balance"), language);
  }
}

TEST_F(TrialBalanceScreenTest, WithoutASelectedBusinessOnlyProgressShows) {
  // Takes the place of the fixture's container before a window exists, so the page is built
  // without a business from the start.
  container = makeAccountingContainer(server.url(), std::nullopt, clock);
  open();
  pump();
  EXPECT_FALSE(exists(QStringLiteral("tb.asOf")));
  // Without a business there is no id to build the report's address from, so nothing is requested.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace quenvar
