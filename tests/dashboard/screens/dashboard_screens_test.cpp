// The home page, the day report and the reports tab, in the application started over a real
// database file against the loopback server: the seven figures at three widths, the device-mode
// page that never asks the server, a report opened, exported and saved byte for byte, and the day
// report's picture name.
#include "administration/screens/admin_screen_fixture.h"

#include "accounting/screens/screen_png.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "dashboard/dashboard_providers.h"
#include "dashboard/screens/dashboard_screen.h"
#include "dashboard/screens/dashboard_widgets.h"
#include "dashboard/screens/day_report_screen.h"
#include "dashboard/screens/sync_card.h"
#include "ledger/ledger_api.h"
#include "ledger/screens/ledger_widgets.h"
#include "platform/clock.h"
#include "platform/uuid.h"
#include "reports/screens/file_export.h"
#include "reports/screens/reports_screens.h"
#include "reports/screens/trial_balance_table.h"
#include "support/screens/list_rows.h"
#include "ui/lists/decimal_cells.h"
#include "ui/lists/decimal_column.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace quenvar::testing {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono;
using namespace std::chrono_literals;

// Passed to the signed-in starts below. The two write rights stand beside the three read ones so
// that no part of these pages is missing for want of a right.
const std::vector<std::string> kAllRights = {"transactions.read", "customers.read", "reports.view",
                                             "transactions.write", "payments.write"};

// Consecutive months starting at April 2025: i = 0 gives (0 + 3) % 12 + 1 = 4 and year 2025, i = 8
// gives December 2025, and i = 9 carries into January 2026 because (9 + 3) / 12 is 1. Income
// climbs by 150 a month while expenses cycle through 400, 650, 900 and 1150, so with twelve months
// the greatest value is the last income, 2650.
Json months(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"year", 2025 + (i + 3) / 12},
                    {"month", (i + 3) % 12 + 1},
                    {"income", std::to_string(1000 + i * 150)},
                    {"expense", std::to_string(400 + (i % 4) * 250)}});
  }
  return list;
}

// The figures are independent of each other. Net profit is not income less expenses, which would
// be 76,750.50, so a check for -1,200.75 passes only when the page shows the server's own figure.
// The one receivable has a negative balance, which stands for money paid in advance, and the list
// of payables is empty.
Json dashboardJson() {
  return Json{{"currencyCode", "AFN"},
              {"totalIncome", "125000.50"},
              {"totalExpenses", "48250"},
              {"netProfit", "-1200.75"},
              {"cashBalance", "30500"},
              {"bankBalance", "92000"},
              {"receivables", "15400"},
              {"payables", "8800"},
              {"monthly", months(12)},
              {"recentTransactions", Json::array({{{"id", "t-1"},
                                                   {"type", "Sale"},
                                                   {"status", "Posted"},
                                                   {"date", "2026-12-14"},
                                                   {"currencyCode", "AFN"},
                                                   {"exchangeRate", "1"},
                                                   {"amount", "1500"},
                                                   {"baseAmount", "1500"},
                                                   {"customerName", "Karim"}}})},
              {"topReceivables", Json::array({{{"id", "c-1"},
                                               {"kind", "Customer"},
                                               {"code", "C-1"},
                                               {"name", "Karim"},
                                               {"currencyCode", "AFN"},
                                               {"balance", "-300"},
                                               {"baseBalance", "-300"},
                                               {"rowVersion", "1"}}})},
              {"topPayables", Json::array()}};
}

// The paged shape the list endpoints answer with, holding nothing. Tests that need rows replace
// the reply for their route.
Json emptyPage() {
  return Json{{"items", Json::array()}, {"page", 1}, {"pageSize", 200}, {"totalCount", 0}};
}

// Gives the tests below a server that answers what the home page reads and a record of what the
// application hands to the platform. Tests change a reply by registering the same route again.
class DashboardScreensTest : public AdminScreenTest {
 protected:
  // Channels and replies are in place before a test starts the application, so its first reads
  // already find an answer.
  DashboardScreensTest() {
    for (const char* channel : {channels::kShare, channels::kPrinting, channels::kUrlLauncher}) {
      channels_->registerChannel(channel,
                                 [this, channel](const std::string& method, const Json& args) {
                                   // One answer serves all three channels: sharing and printing
                                   // can read the status, the launcher its flag. The channel name
                                   // is put before the method so that tests can tell the three
                                   // apart in one list.
                                   calls.emplace_back(std::string(channel) + " " + method, args);
                                   return Json{{"status", "success"}, {"launched", true}};
                                 });
    }
    // Routes are registered with the :id pattern, but the server records the real path, which is
    // why counts and lookups below use the business id b-1.
    server_.reply("GET", "/api/v1/businesses/:id/dashboard", Reply::json(dashboardJson()));
    server_.reply("GET", "/api/v1/businesses/:id/transactions", Reply::json(emptyPage()));
    server_.reply("GET", "/api/v1/businesses/:id/cash-accounts", Reply::json(Json::array()));
    server_.reply("GET", "/api/v1/businesses/:id/customers", Reply::json(emptyPage()));
  }

  // The last request sent to `path`.
  RecordedRequest lastTo(const std::string& path) {
    // The loop runs to the end, so a later match replaces an earlier one. When nothing matched,
    // the result is a default request with an empty path and no query values, so callers wait for
    // the request to be recorded before they rely on it.
    RecordedRequest found;
    for (const RecordedRequest& r : server_.requests()) {
      if (r.path == path) found = r;
    }
    return found;
  }

  // Channel name, space and method, with the arguments, in the order in which they were called.
  // Tests read the last entry for the latest call, or the first two where the order itself
  // matters.
  std::vector<std::pair<std::string, Json>> calls;
};

TEST_F(DashboardScreensTest, SevenFiguresInFourThreeAndTwoColumns) {
  start("Owner", kAllRights);
  struct Case {
    int width;
    int columns;
  };
  // The window width alone decides the column count here. The windows share one container, so the
  // later ones draw from figures that were already fetched.
  for (const Case c : {Case{1100, 4}, Case{700, 3}, Case{600, 2}}) {
    ScreenWindow window(AppLanguage::english, Brightness::light, QSize(c.width, 900));
    auto* screen = window.setContent(new DashboardScreen(container(), router()));
    // The figures arrive asynchronously, so the cards can be looked up only after this wait. The
    // pump that follows lets the layout settle before positions are measured.
    ASSERT_TRUE(waitFor(QStringLiteral("kpi.payables"), screen)) << c.width;
    pump();
    EXPECT_EQ(screen->kpiColumns(), c.columns) << c.width;
    // Distinct left edges, measured in the screen's coordinates, count the columns as they were
    // really laid out. It works because seven cards fill at least one whole row even at four
    // columns.
    std::set<int> lefts;
    for (const char* key : {"kpi.income", "kpi.expenses", "kpi.net", "kpi.cash", "kpi.bank",
                            "kpi.receivables", "kpi.payables"}) {
      QWidget* card = find(QString::fromLatin1(key), screen);
      ASSERT_NE(card, nullptr) << key;
      lefts.insert(card->mapTo(screen, QPoint(0, 0)).x());
      EXPECT_GT(card->width(), 0);
      // A loose bound on the card's shape: width / 2.2 must lie within half the height of the
      // height, so a card may be from 1.1 to 3.3 times as wide as it is high.
      EXPECT_NEAR(card->width() / 2.2, card->height(), card->height() * 0.5) << key;
    }
    EXPECT_EQ(static_cast<int>(lefts.size()), c.columns) << c.width;
    // A negative net profit keeps its sign in the expense colour.
    auto* net = find<MoneyText>(QStringLiteral("amount"), find(QStringLiteral("kpi.net"), screen));
    ASSERT_NE(net, nullptr);
    EXPECT_TRUE(textOf(net).contains(QStringLiteral("-1,200.75"))) << textOf(net).toStdString();
    // The colour is compared with the theme of this very screen, so the check holds whatever shade
    // the theme uses.
    EXPECT_EQ(net->color(), themeOf(screen).colors.expense);
    auto* chart = find<MonthlyChart>(QStringLiteral("dashboard.chart"), screen);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->columnCount(), 12);
    // The first column is the first month of the reply, which also shows that the chart keeps the
    // server's order.
    EXPECT_TRUE(chart->columnToolTip(0).startsWith(QStringLiteral("Apr 2025")))
        << chart->columnToolTip(0).toStdString();
    // The tallest bar fills the chart; a smaller value is scaled to it.
    EXPECT_DOUBLE_EQ(chart->barHeights(11).first, MonthlyChart::kChartHeight);
    EXPECT_TRUE(exists(QStringLiteral("sync.card")));
    // The window is made taller only after the measurements, so that the picture holds more of the
    // page and the checks above still apply to the 900-high window.
    if (c.width == 1100) {
      window.window()->resize(1100, 1500);
      pump();
      saveScreenPng(window.window(), QStringLiteral("dashboard"), AppLanguage::english);
    }
  }
  // Right to left in Dari: the figures and the chart mirror, the amounts stay left to right.
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::pashto}) {
    ScreenWindow window(language, Brightness::light, QSize(1100, 1500));
    auto* screen = window.setContent(new DashboardScreen(container(), router()));
    ASSERT_TRUE(waitFor(QStringLiteral("kpi.payables"), screen));
    pump();
    EXPECT_TRUE(screen->isRightToLeft());
    QWidget* income = find(QStringLiteral("kpi.income"), screen);
    QWidget* expenses = find(QStringLiteral("kpi.expenses"), screen);
    // Income comes first in reading order, so in a mirrored layout it has to stand to the right of
    // expenses, with a greater x.
    EXPECT_GT(income->mapTo(screen, QPoint(0, 0)).x(), expenses->mapTo(screen, QPoint(0, 0)).x());
    auto* net = find<MoneyText>(QStringLiteral("amount"), find(QStringLiteral("kpi.net"), screen));
    // U+2066 is the left-to-right isolate. Without it, the minus sign and the currency code could
    // be reordered by the surrounding right-to-left text.
    EXPECT_TRUE(textOf(net).startsWith(QChar(0x2066))) << textOf(net).toStdString();
    saveScreenPng(window.window(), QStringLiteral("dashboard"), language);
  }
  // One fetch served every screen: an unchanged key comes from the provider.
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/dashboard"), 1u);
}

TEST_F(DashboardScreensTest, PresetsAskForTheirRangeAndAPartyWithAnAdvanceShowsGreen) {
  start("Owner", kAllRights);
  ScreenWindow window(AppLanguage::english, Brightness::light, QSize(1100, 900));
  auto* screen = window.setContent(new DashboardScreen(container(), router()));
  ASSERT_TRUE(waitFor(QStringLiteral("kpi.payables"), screen));
  tap(QStringLiteral("period.yesterday"), screen);
  // The first request came from the period the page opens with. The second is the one caused by
  // the tap, and the range is read only after it has arrived.
  ASSERT_TRUE(
      waitUntil([&] { return server_.count("GET", "/api/v1/businesses/b-1/dashboard") == 2; }));
  const DateRange yesterday = screen->range();
  // A single day is a range whose two ends are the same date, so both ends are inclusive.
  EXPECT_EQ(yesterday.from, yesterday.to);
  std::string from;
  for (const RecordedRequest& r : server_.requests()) {
    // Each match overwrites the one before, so what remains belongs to the request sent after the
    // tap and not to the opening one.
    if (r.path == "/api/v1/businesses/b-1/dashboard") from = r.queryValue("from").value_or("");
  }
  EXPECT_EQ(from, toIsoDate(yesterday.from));
  auto* chip = find<QPushButton>(QStringLiteral("period.yesterday"), screen);
  EXPECT_TRUE(chip->isChecked());
  // The chips exclude each other: choosing one has to release the one for this month.
  EXPECT_FALSE(find<QPushButton>(QStringLiteral("period.thisMonth"), screen)->isChecked());
  ASSERT_TRUE(waitFor(QStringLiteral("dashboard.topReceivables.c-1"), screen));
  // The row holds exactly one money text, so the colour and sign checked next can only belong to
  // the party's balance.
  const QList<MoneyText*> amounts =
      find(QStringLiteral("dashboard.topReceivables.c-1"), screen)->findChildren<MoneyText*>();
  ASSERT_EQ(amounts.size(), 1);
  // The balance in the reply is -300. The row turns it into 300.00 without a sign and lets the
  // income colour say that the customer has paid ahead.
  EXPECT_EQ(amounts.front()->color(), themeOf(screen).colors.income);
  EXPECT_TRUE(textOf(amounts.front()).contains(QStringLiteral("300.00")));
  EXPECT_FALSE(textOf(amounts.front()).contains(QLatin1Char('-')));
}

TEST_F(DashboardScreensTest, DeviceBusinessShowsItsOwnFiguresAndNeverAsksTheServer) {
  startWithDeviceBusiness(AppLanguage::english, "AFN");
  goTo(QStringLiteral("/dashboard"));
  ASSERT_TRUE(waitFor(QStringLiteral("device.cash")));
  // The period chips and the sync card belong to the page of a server business, where the tests
  // above find them. Here they must be absent and the today card and quick actions present.
  EXPECT_FALSE(exists(QStringLiteral("period.thisMonth")));
  EXPECT_FALSE(exists(QStringLiteral("sync.card")));
  EXPECT_TRUE(exists(QStringLiteral("home.today")));
  EXPECT_TRUE(exists(QStringLiteral("quick.open")));
  // The amount is wrapped in direction isolates, U+2066 and U+2069. They are removed so that the
  // comparison is about the visible characters alone.
  EXPECT_EQ(
      textOf(find(QStringLiteral("device.payable"))).remove(QChar(0x2066)).remove(QChar(0x2069)),
      QStringLiteral("0.00 AFN"));
  // Pending events are run first, so that a request the page might still have queued would be
  // recorded before the check that there is none.
  pump();
  for (const RecordedRequest& r : server_.requests()) {
    EXPECT_EQ(r.path.find("/dashboard"), std::string::npos) << r.path;
  }
  goTo(QStringLiteral("/reports"));
  ASSERT_TRUE(waitFor(QStringLiteral("deviceReports.day")));
  ASSERT_TRUE(waitFor(QStringLiteral("deviceReports.tbTable")));
  // The trial balance of the book on the device, down to its total line.
  auto* balance = find<TrialBalanceTable>(QStringLiteral("deviceReports.tbTable"));
  ASSERT_NE(balance, nullptr);
  // The last line is the total. Reading it through lineCount() keeps the test independent of how
  // many accounts the book starts with.
  EXPECT_EQ(balance->text(balance->lineCount() - 1, TrialBalanceTable::nameColumn), "Total");
  // Total debits must equal total credits, the basic rule of double entry. The two texts are
  // compared with each other, so the amount itself does not matter.
  EXPECT_EQ(balance->text(balance->lineCount() - 1, TrialBalanceTable::debitColumn)
                .remove(QChar(0x2066))
                .remove(QChar(0x2069)),
            balance->text(balance->lineCount() - 1, TrialBalanceTable::creditColumn)
                .remove(QChar(0x2066))
                .remove(QChar(0x2069)));
}

TEST_F(DashboardScreensTest, TheHomePageComesBackAsItWasAndFollowedTheBookWhileAway) {
  // The id is kept because the party is saved straight into this business further down, without
  // going through a form.
  const std::string business = startWithDeviceBusiness(AppLanguage::english, "AFN");
  goTo(QStringLiteral("/dashboard"));
  ASSERT_TRUE(waitFor(QStringLiteral("device.receivable")));
  // A QPointer turns null when its widget is destroyed, so the test can tell a page that was put
  // away from one that was deleted.
  QPointer<QWidget> home = page();
  // The search starts from the kept page and not from the page on show, so the figure can be read
  // while another page is in front.
  const auto receivable = [&] {
    return textOf(find(QStringLiteral("device.receivable"), home.data()))
        .remove(QChar(0x2066))
        .remove(QChar(0x2069));
  };
  EXPECT_EQ(receivable(), QStringLiteral("0.00 AFN"));

  // The today card's link replaces the page; a customer who owes 1,250 is saved meanwhile.
  goTo(QStringLiteral("/dashboard/day"));
  // Fails if leaving the home page deletes it. All that follows depends on the same widget staying
  // alive in the background.
  ASSERT_FALSE(home.isNull());
  PartyInput customer;
  customer.clientRequestId = uuid::v4();
  customer.currencyCode = "AFN";
  customer.name = "Karim";
  customer.phone = "0791234567";
  // A positive opening balance means that the customer owes it, so it adds to the receivable
  // figure. A negative one would be an advance.
  customer.openingBalance = Decimal::parse("1250");
  // The save is run to its end before the ledger is invalidated. In the other order the page could
  // read the book before the customer is in it and settle on 0.00 again.
  runToCompletion(container()
                      .read(ledgerRepositoryProvider)
                      ->saveParty(business, PartyKind::customer, customer));
  invalidateLedger(container(), business);  // as the party form does after its save
  // This is checked before going back, so the new figure cannot be the result of showing the page
  // again.
  EXPECT_TRUE(waitUntil([&] { return receivable() == QStringLiteral("1,250.00 AFN"); }))
      << "the page away follows the book: " << receivable().toStdString();

  goTo(QStringLiteral("/dashboard"));
  // Compares the widgets by address: a rebuilt page could show the right figures and still have
  // lost its scroll place and other state.
  EXPECT_EQ(page(), home.data()) << "the same page again, not a new one";
  EXPECT_TRUE(home->isVisible());
  EXPECT_EQ(receivable(), QStringLiteral("1,250.00 AFN"));
}

TEST_F(DashboardScreensTest, AHomePageKeptOvernightShowsTheNewDayWhenItComesBack) {
  using namespace std::chrono;
  // The clock is replaced before the application starts, so the page takes its first day from it.
  // Eleven in the evening of 20 March leaves one hour in the day.
  clock_ = std::make_shared<FakeClock>(sys_days{year{2026} / 3 / 20} + 23h);
  startWithDeviceBusiness(AppLanguage::english, "AFN");
  goTo(QStringLiteral("/dashboard"));
  ASSERT_TRUE(waitFor(QStringLiteral("today.sales")));
  QPointer<QWidget> home = page();
  // Reads the title inside the kept page, whether or not that page is the one on show.
  const auto title = [&] { return textOf(find(QStringLiteral("home.todayTitle"), home.data())); };
  const QString evening = title();

  goTo(QStringLiteral("/customers"));
  // 23:00 plus two hours is 01:00 on 21 March. Nothing is invalidated here, so coming back to the
  // page has to be enough to bring the new day.
  clock_->advance(2h);  // past midnight while the home page is away
  goTo(QStringLiteral("/dashboard"));
  ASSERT_EQ(page(), home.data()) << "the kept page";
  // The old title serves as the reference, so the test does not depend on how a date is written.
  EXPECT_NE(title(), evening) << "still the day before: " << title().toStdString();
  // The figures of the new day may still be loading when the page returns, hence a wait and not a
  // plain lookup.
  EXPECT_TRUE(waitFor(QStringLiteral("today.sales"), home.data())) << "the new day's figures";
}

TEST_F(DashboardScreensTest, ADariHomeAndReportsPageReadRightToLeft) {
  startWithDeviceBusiness(AppLanguage::dari, "AFN");
  goTo(QStringLiteral("/dashboard"));
  ASSERT_TRUE(waitFor(QStringLiteral("home.todayTitle")));
  // "Today" and the date apart by a separator that cannot read as a Persian zero
  const QString today = textOf(find(QStringLiteral("home.todayTitle")));
  // U+00B7 is the middle dot, which resembles the Persian zero next to digits. U+060C is the
  // Arabic comma that has to stand in its place.
  EXPECT_FALSE(today.contains(QChar(0x00B7))) << today.toStdString();
  EXPECT_TRUE(today.contains(QChar(0x060C))) << today.toStdString();

  goTo(QStringLiteral("/reports"));
  ASSERT_TRUE(waitFor(QStringLiteral("deviceReports.day")));
  pump();
  // the chevrons point to the reading end: the line chevron mirrored, as on other pages
  for (const char* key : {"deviceReports.day.chevron", "deviceReports.itemSales.chevron",
                          "deviceReports.statements.chevron"}) {
    auto* chevron = find<QLabel>(QString::fromLatin1(key));
    ASSERT_NE(chevron, nullptr) << key;
    ASSERT_FALSE(chevron->pixmap().isNull()) << key;
    // Both images are brought to one pixel format, because images in different formats do not
    // compare as equal even when they look the same.
    const QImage shown = chevron->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor ink = themeOf(chevron).scheme.onSurfaceVariant;
    // Draws the reference glyph at the label's own size. The pixmap is measured in device pixels,
    // so it is divided by the pixel ratio: 40 pixels at a ratio of 2 ask for a 20-unit icon.
    const auto drawn = [&](bool rightToLeft) {
      return lineIcon(LineGlyph::chevronForward, ink, 20, rightToLeft)
          .pixmap(shown.size() / shown.devicePixelRatio(), shown.devicePixelRatio())
          .toImage()
          .convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(shown, drawn(true)) << key;
    // The unmirrored drawing must differ. Without this check, a glyph that looked the same both
    // ways would let the comparison above pass whatever the direction.
    EXPECT_NE(shown, drawn(false)) << key;
  }
  // The trial balance names its columns.
  ASSERT_TRUE(waitFor(QStringLiteral("deviceReports.tbTable")));
  auto* balance = find<TrialBalanceTable>(QStringLiteral("deviceReports.tbTable"));
  EXPECT_EQ(balance->text(0, TrialBalanceTable::debitColumn), "بدهکار");
  EXPECT_EQ(balance->text(0, TrialBalanceTable::creditColumn), "بستانکار");
}

TEST_F(DashboardScreensTest, DayReportPictureNameAndSteps) {
  start("Owner", kAllRights);
  goTo(QStringLiteral("/dashboard/day"));
  ASSERT_TRUE(waitFor(QStringLiteral("dayReport.share")));
  auto* screen = qobject_cast<DayReportScreen*>(page());
  ASSERT_NE(screen, nullptr);
  // The page opens on a day that has no later one to step to. One step back is enough to enable
  // the button.
  EXPECT_FALSE(find<QToolButton>(QStringLiteral("dayReport.next"))->isEnabled());
  tap(QStringLiteral("dayReport.previous"));
  EXPECT_TRUE(find<QToolButton>(QStringLiteral("dayReport.next"))->isEnabled());
  screen->setDay(2026y / March / 1d);
  screen->shift(-1);
  // The step follows the calendar across the month's end: 2026 is not a leap year, so the day
  // before 1 March is 28 February.
  EXPECT_EQ(screen->day(), 2026y / February / 28d);
  screen->setDay(2026y / March / 5d);
  // Month and day are written without leading zeros, so 5 March gives 2026-3-5.
  EXPECT_EQ(screen->pictureFileName(), QStringLiteral("Tolumbra-day-2026-3-5.png"));
  ASSERT_TRUE(waitFor(QStringLiteral("dayReport.empty")));
  // The fixture answers with an empty page of transactions. An empty day still has its card and,
  // as the next steps show, can still be shared.
  EXPECT_EQ(textOf(find(QStringLiteral("dayReport.count"))), QStringLiteral("No transactions"));
  tap(QStringLiteral("dayReport.share"));
  ASSERT_TRUE(waitFor(QStringLiteral("share.image")));
  tap(QStringLiteral("share.image"));
  // Nothing has used a channel before this in the test, so the first entry to appear is the share.
  ASSERT_TRUE(waitUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(calls.back().first, std::string(channels::kShare) + " shareFiles");
  // The shared file carries the same name that the screen reported, so the two cannot drift apart.
  EXPECT_EQ(calls.back().second["files"][0]["name"], "Tolumbra-day-2026-3-5.png");
}

// The transactions of a day as the server lists them: sales of (i + 1) × 10 and, every third,
// an expense of i + 1.
Json dayOf(const std::string& date, int count) {
  Json items = Json::array();
  for (int i = 0; i < count; ++i) {
    // Indexes 2, 5, 8 and so on are expenses. The first three amounts are therefore 10 and 20 for
    // the sales and 3 for the expense.
    const bool expense = i % 3 == 2;
    const std::string amount = std::to_string(expense ? i + 1 : (i + 1) * 10);
    items.push_back({{"id", "d-" + std::to_string(i)},
                     {"type", expense ? "Expense" : "Sale"},
                     {"status", "Posted"},
                     {"date", date},
                     {"currencyCode", "AFN"},
                     {"exchangeRate", "1"},
                     {"amount", amount},
                     {"baseAmount", amount}});
  }
  // The whole day comes in one answer, with totalCount equal to the number of items. The list's
  // own pages are cut from that answer, not fetched one by one.
  return Json{{"items", items}, {"page", 1}, {"pageSize", 200}, {"totalCount", count}};
}

// The day report paints the day's rows under the card of the whole day's totals and count, in
// the day's order, a page at a time cut from the summary (each row once); the card is the list's
// header, never one of its rows; a row opens its transaction from the mouse or the keyboard; the
// shared picture holds every row.
TEST_F(DashboardScreensTest, DayReportPaintsTheDaysRowsUnderTheWholeDaysTotals) {
  // The day sizes are built from the real page size, so they stay at the edges of a page when that
  // constant changes: one row, exactly one page, one row more, and three pages with two rows over.
  const int perPage = kDayReportPageSize;
  // An empty day between busy ones: the card that shows one day's figures shows the next's.
  const std::vector<int> sizes = {0, 1, perPage, 0, perPage + 1, 3 * perPage + 2};
  // The position in sizes plus one is the day of March, so the six sizes lie on 2026-03-01 to
  // 2026-03-06.
  std::map<std::string, int> days;  // the date's text: its transactions
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    days["2026-03-0" + std::to_string(i + 1)] = sizes[i];
  }
  // The handler takes its own copy of the map and picks the day from the request's from value, so
  // the answer depends on the date the page asks for and not on the order of requests.
  server_.on("GET", "/api/v1/businesses/:id/transactions", [days](const RecordedRequest& r) {
    for (const auto& [key, value] : r.query) {
      if (key == "from") return Reply::json(dayOf(value, days.at(value)));
    }
    return Reply::error(400, "no_date");
  });
  // A low window keeps the longer days taller than the view, so that there is something to scroll.
  start("Owner", kAllRights, AppLanguage::english, {1000, 640});
  goTo(QStringLiteral("/dashboard/day"));
  auto* screen = qobject_cast<DayReportScreen*>(page());
  ASSERT_NE(screen, nullptr);
  // The expected keys as one line of text. A failed comparison then prints both lists in full, and
  // a count of zero gives the empty string that an empty list gives too.
  const auto firstKeys = [](int count, int from = 0) {
    QStringList keys;
    for (int i = from; i < count; ++i) keys << QStringLiteral("dayReport.trx.d-%1").arg(i);
    return keys.join(' ').toStdString();
  };
  const auto joined = [](const QStringList& keys) { return keys.join(' ').toStdString(); };

  for (std::size_t day = 0; day < sizes.size(); ++day) {
    const int n = sizes[day];
    SCOPED_TRACE(n);
    // None, one and many have their own wording, and the text doubles as the sign that the chosen
    // day has arrived.
    const QString countText = n == 0   ? QStringLiteral("No transactions")
                              : n == 1 ? QStringLiteral("1 transaction")
                                       : QStringLiteral("%1 transactions").arg(n);
    screen->setDay(2026y / March / std::chrono::day(static_cast<unsigned>(day + 1)));
    // Neighbouring days differ in size, so the count text can match only once the new day has
    // replaced the one before. The share button is awaited as well, since it is needed below.
    ASSERT_TRUE(waitUntil([&] {
      return exists(QStringLiteral("dayReport.share")) &&
             textOf(find(QStringLiteral("dayReport.count"), screen)) == countText;
    }));
    // The totals are worked out again from the rule in dayOf. With four rows, for example, sales
    // would be 10 + 20 + 40 = 70 and money out 3.
    Decimal sales;
    Decimal moneyOut;
    for (int i = 0; i < n; ++i)
      (i % 3 == 2 ? moneyOut : sales) += Decimal(i % 3 == 2 ? i + 1 : (i + 1) * 10);
    EXPECT_EQ(find<MoneyText>(QStringLiteral("dayReport.sales"), screen)->amount(), sales);
    EXPECT_EQ(find<MoneyText>(QStringLiteral("dayReport.out"), screen)->amount(), moneyOut);
    // The note for an empty day has to appear on the first and fourth days and be gone again on
    // the busy ones.
    EXPECT_EQ(exists(QStringLiteral("dayReport.empty"), screen), n == 0);
    // The heading ends with the text of the date button, so a card that still named the previous
    // day would fail here.
    EXPECT_TRUE(textOf(find(QStringLiteral("dayReport.heading"), screen))
                    .endsWith(find<QPushButton>(QStringLiteral("dayReport.date"), screen)->text()));

    PagedListView* list = screen->list();
    ASSERT_NE(list, nullptr);
    PagedListModel* model = pagedModel(list);
    // One row a transaction (the header is none); the first page came with the summary.
    EXPECT_EQ(model->rowCount(), n);
    // The model counts all n rows at once, but only the first page has its content. Before any
    // scrolling, the keys therefore stop at perPage.
    EXPECT_EQ(joined(rowKeys(list)), firstKeys(std::min(n, perPage)));
    // The count label found in the header is the very label found on the screen, so the card does
    // sit in the list's header.
    EXPECT_EQ(list->header()->findChild<QWidget*>(QStringLiteral("dayReport.count")),
              find(QStringLiteral("dayReport.count"), screen));
    // The keys in view must run on from d-0 without a gap. On the last day this also shows that a
    // list left at its end by the day before starts again at the top.
    const QStringList top = rowKeysInView(list);
    EXPECT_EQ(top.isEmpty(), n == 0);
    EXPECT_EQ(joined(top), firstKeys(std::min<int>(n, static_cast<int>(top.size()))));
    if (n == 0) continue;
    // Scrolling on to the end brings the rest, a page at a time, in order, each once.
    for (int row = perPage; row < n; row += perPage) ASSERT_TRUE(scrollToRow(list, row));
    ASSERT_TRUE(scrollToRow(list, n - 1));
    EXPECT_EQ(joined(rowKeys(list)), firstKeys(n));
    // Division rounded up: one row or one full page needs one page, perPage + 1 rows need two, and
    // 3 * perPage + 2 need four. A page read twice would exceed this.
    EXPECT_EQ(model->pagesRead(), (n + perPage - 1) / perPage);

    // The shared picture: every row, whatever the page shows.
    tap(QStringLiteral("dayReport.share"));
    ASSERT_TRUE(waitFor(QStringLiteral("share.preview")));
    QWidget* preview = find(QStringLiteral("share.preview"));
    // The picture builds a widget for each row, found here by the start of its name, so the number
    // does not depend on what is scrolled into view.
    EXPECT_EQ(findAll<QWidget>(QStringLiteral("dayReport.trx."), preview).size(), n);
    EXPECT_EQ(find<MoneyText>(QStringLiteral("dayReport.sales"), preview)->amount(), sales);
    // The preview has its own card with the same names as the screen's. It is closed and gone
    // before the next day is looked at.
    tap(QStringLiteral("share.close"));
    ASSERT_TRUE(waitUntil([] { return !exists(QStringLiteral("share.preview")); }));
  }

  // The rows show what the picture's rows show: the type's label (and party, category), the
  // unsigned amount in the type's colour. d-2 is an expense of 3.
  PagedListView* list = screen->list();
  // The list still shows the last day and stands at its end, so row 2 has to be brought back into
  // view before its painting is read.
  ASSERT_TRUE(scrollToRow(list, 2));
  const std::optional<PaintedRow> expense = paintedRow(list, 2);
  ASSERT_TRUE(expense.has_value());
  EXPECT_EQ(expense->key, QStringLiteral("dayReport.trx.d-2"));
  EXPECT_EQ(expense->title, QStringLiteral("Expense"));
  EXPECT_EQ(expense->amount, isolateLtr(QStringLiteral("3.00 AFN")));
  EXPECT_EQ(expense->amountColor, transactionColor(list, "Expense"));
  // Painted rows have no widgets of their own, so a screen reader gets this text from the model:
  // the title, then the amount in its isolate.
  EXPECT_EQ(list->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("Expense, ") + isolateLtr(QStringLiteral("3.00 AFN")));
  // From the keyboard: the first row, then Enter.
  QApplication::setActiveWindow(screen->window());
  // Key presses act on the list's current row, so the window is made active and the list given
  // focus before they are sent.
  list->setFocus(Qt::TabFocusReason);
  pressKey(list, Qt::Key_Home);
  pressKey(list, Qt::Key_Return);
  // Home moved from the far end to row 0, so Enter opens d-0. The row that was examined above is
  // not the one opened.
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/transactions/d-0"));
}

// The same day read again (the books changed) keeps the list's place and shows the new totals and
// rows; a read that fails shows the error with Retry, which reads the day again.
TEST_F(DashboardScreensTest, DayReportReadAgainKeepsItsPlaceAndRetriesAFailure) {
  // The handler and the test share these two values. Atomics let the test change them between
  // requests while the server answers, and shared ownership keeps them alive as long as the
  // handler.
  auto count = std::make_shared<std::atomic<int>>(3 * kDayReportPageSize);
  auto failing = std::make_shared<std::atomic<bool>>(false);
  server_.on("GET", "/api/v1/businesses/:id/transactions",
             [count, failing](const RecordedRequest&) {
               if (*failing) return Reply::error(500, "server_error");
               // The answer has the same date whatever day is asked for, so a change of count is
               // the only difference between two reads.
               return Reply::json(dayOf("2026-03-02", *count));
             });
  start("Owner", kAllRights, AppLanguage::english, {1000, 640});
  goTo(QStringLiteral("/dashboard/day"));
  auto* screen = qobject_cast<DayReportScreen*>(page());
  ASSERT_NE(screen, nullptr);
  // Uses the plural wording only, so it fits counts of two and more, which are the ones asked for
  // here.
  const auto counted = [&](int n) {
    return exists(QStringLiteral("dayReport.count"), screen) &&
           textOf(find(QStringLiteral("dayReport.count"), screen)) ==
               QStringLiteral("%1 transactions").arg(n);
  };
  screen->setDay(2026y / March / 2d);
  ASSERT_TRUE(waitUntil([&] { return counted(*count); }));
  PagedListView* list = screen->list();
  // The row lies on the second page, so the place to be kept is one that the first page alone
  // could not fill.
  ASSERT_TRUE(scrollToRow(list, kDayReportPageSize + 5));
  const int place = list->verticalScrollBar()->value();
  // At the very top the later comparison would prove nothing, because a list that was reset would
  // also stand at 0.
  ASSERT_GT(place, 0);

  *count = *count + 1;
  // The day stays the same and only its data is read again, which is what happens when the books
  // change under an open page.
  container().invalidate(daySummaryProvider);
  ASSERT_TRUE(waitUntil([&] { return counted(*count); }));
  EXPECT_EQ(screen->rows()->rowCount(), *count);
  // One more row at the end leaves the rows above where they were, so the scroll value must be
  // exactly the same.
  EXPECT_EQ(list->verticalScrollBar()->value(), place);
  // With a page of 50 rows, d-55 is the row scrolled to above, 50 + 5. The wait gives the rows at
  // that place time to be filled again after the new read.
  ASSERT_TRUE(waitUntil(
      [&] { return rowKeysInView(list).contains(QStringLiteral("dayReport.trx.d-55")); }));

  *failing = true;
  container().invalidate(daySummaryProvider);
  // The retry button shows that the failed read replaced the day's content and did not quietly
  // leave the old figures standing.
  ASSERT_TRUE(waitFor(QStringLiteral("errorRetry.retry")));
  *failing = false;
  *count = 2;
  // Both values were changed before the tap, so this read succeeds and brings two rows. The list
  // also has to cope with shrinking from over three pages to almost nothing.
  tap(QStringLiteral("errorRetry.retry"));
  ASSERT_TRUE(waitUntil([&] { return counted(2); }));
  EXPECT_EQ(screen->rows()->rowCount(), 2);
  EXPECT_TRUE(exists(QStringLiteral("dayReport.share"), screen));
}

// Adds a home directory of its own, so that exported reports are written to a temporary folder and
// not to the documents of whoever runs the tests.
class ReportScreensTest : public DashboardScreensTest {
 protected:
  // The variables are set before the test body starts the application, since Qt derives the
  // documents folder from them. The separate configuration folder is empty, so no user-dirs entry
  // can point Documents elsewhere and it falls back to the one under HOME.
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv. It is null when HOME is not set.
    savedHome_ = home ? home : "";
    setenv("HOME", home_.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", home_.filePath("config").toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    // The application is stopped while HOME still points to the temporary folder, so that anything
    // it does on closing stays in there.
    stop();
    setenv("HOME", savedHome_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  // The folder and the reports saved in it are removed when the fixture is destroyed.
  QTemporaryDir home_;
  std::string savedHome_;
};

// A small report with both forms of amount, the text "-12.5" and the plain number 3, and one row
// in each style, Normal and Total. The table has to read both forms and tell the styles apart.
Json reportJson() {
  return Json{
      {"title", "Balance sheet"},
      {"businessName", "Cloud Shop"},
      {"period", "As of 2026-12-15"},
      {"language", "en"},
      {"isRightToLeft", false},
      {"currencyCode", "AFN"},
      {"columns", Json::array({{{"header", "Account"}, {"kind", "Text"}, {"width", 2}},
                               {{"header", "Amount"}, {"kind", "Money"}, {"width", 1}}})},
      {"rows", Json::array({{{"cells", Json::array({"Cash", "-12.5"})}, {"style", "Normal"}},
                            {{"cells", Json::array({"Total", 3})}, {"style", "Total"}}})},
      {"notes", Json::array({"Figures in AFN"})}};
}

TEST_F(ReportScreensTest, AReportIsOpenedExportedAndSavedAsTheServerSentIt) {
  server_.reply("GET", "/api/v1/businesses/:id/reports/BalanceSheet", Reply::json(reportJson()));
  start("Owner", kAllRights);
  goTo(QStringLiteral("/reports"));
  ASSERT_TRUE(waitFor(QStringLiteral("report.BalanceSheet")));
  EXPECT_TRUE(exists(QStringLiteral("report.CurrencyExposure")));
  tap(QStringLiteral("report.BalanceSheet"));
  ASSERT_TRUE(waitFor(QStringLiteral("report.title")));
  EXPECT_FALSE(exists(QStringLiteral("report.from")));  // a position: one date, "As of"
  EXPECT_TRUE(exists(QStringLiteral("report.to")));
  auto* table = find<QTableView>(QStringLiteral("report.table"));
  ASSERT_NE(table, nullptr);
  // Reads the table through its model, so the checks cover what each role supplies, whether or not
  // the row is in view.
  const auto cell = [table](int row, int column, int role) {
    return table->model()->index(row, column).data(role);
  };
  // Written with the number symbols of the report language (Dari unless chosen otherwise).
  EXPECT_EQ(cell(0, 1, Qt::DisplayRole).toString().remove(QChar(0x2066)).remove(QChar(0x2069)),
            QStringLiteral("(۱۲٫۵۰)"));
  EXPECT_EQ(cell(0, 1, Qt::ForegroundRole).value<QBrush>().color(),
            themeOf(table).colors.expense);
  // The Total style is what makes a row bold. The ordinary row is checked as well, so that a table
  // with bold text throughout would fail.
  EXPECT_TRUE(cell(1, 0, Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(cell(0, 0, Qt::FontRole).value<QFont>().bold());
  const RecordedRequest asked = lastTo("/api/v1/businesses/b-1/reports/BalanceSheet");
  // The reply says its language is en, yet the request asked for Dari, and the cell above was
  // written in that language's digits. The chosen language decides the symbols, not the one in the
  // reply.
  EXPECT_EQ(asked.queryValue("language"), "fa-AF");
  EXPECT_EQ(asked.queryValue("asOf"), toIsoDate(SystemClock::instance().today()));
  // A report on a position sends asOf alone. A leftover from value would make it look like a
  // period.
  EXPECT_EQ(asked.queryValue("from"), std::nullopt);

  // The length is given because the text holds a zero byte after the first 9 characters, where a
  // plain C string would end. The 24 bytes are 9, the zero, 0xff, 12 of text and the literal's
  // closing zero.
  std::string bytes("%PDF-1.7\n\0\xff binary body", 24);
  // One address serves both forms: with format=pdf it answers the bytes, otherwise the report as
  // JSON, so the table can still be read while the export runs.
  server_.on("GET", "/api/v1/businesses/b-1/reports/BalanceSheet",
             [bytes](const RecordedRequest& r) {
               if (r.queryValue("format") == "pdf")
                 return Reply::text(200, bytes, "application/pdf");
               return Reply::json(reportJson());
             });
  tap(QStringLiteral("report.pdf"));
  auto* viewer = qobject_cast<ReportViewerScreen*>(page());
  ASSERT_NE(viewer, nullptr);
  // The path stays empty until a file has been saved, so it marks the moment from which the file
  // can be opened and compared.
  ASSERT_TRUE(waitUntil([&] { return !viewer->lastSavedPath().isEmpty(); }));
  const QString expected =
      QDir(home_.filePath(QStringLiteral("Documents/Tolumbra Reports")))
          .filePath(QString::fromStdString(reportFileName(
              ReportType::balanceSheet, SystemClock::instance().today(), ExportFormat::pdf)));
  EXPECT_EQ(viewer->lastSavedPath(), expected);
  QFile saved(expected);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Built with an explicit size for the same reason as the string above. A comparison that stopped
  // at the zero byte would miss a file that was cut short or converted as text.
  EXPECT_EQ(saved.readAll(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().first, std::string(channels::kUrlLauncher) + " launch");
  // The launcher gets a file URL in encoded form. The folder name has a space in it, which has to
  // arrive as %20.
  EXPECT_EQ(calls.back().second["url"],
            QUrl::fromLocalFile(expected).toString(QUrl::FullyEncoded).toStdString());
  EXPECT_TRUE(waitFor(QStringLiteral("report.pdf")));  // the actions are back
}

// A right-to-left report's amounts stand against their column's right edge with their decimal
// marks one above the other (a bracketed negative, a whole number, a bold total), none cut.
TEST_F(ReportScreensTest, AReportsAmountsLineUpOnTheirDecimalMarks) {
  Json report = reportJson();
  // Only the direction is switched. The column layout must then mirror while the amounts stay
  // against the right edge.
  report["isRightToLeft"] = true;
  report["rows"] =
      Json::array({{{"cells", Json::array({"Cash", "-12.5"})}, {"style", "Normal"}},
                   {{"cells", Json::array({"Bank", 1250})}, {"style", "Normal"}},
                   {{"cells", Json::array({"Stock", "3.75"})}, {"style", "Normal"}},
                   {{"cells", Json::array({"Total", "1241.25"})}, {"style", "Total"}}});
  server_.reply("GET", "/api/v1/businesses/:id/reports/BalanceSheet", Reply::json(report));
  start("Owner", kAllRights);
  goTo(QStringLiteral("/reports"));
  ASSERT_TRUE(waitFor(QStringLiteral("report.BalanceSheet")));
  tap(QStringLiteral("report.BalanceSheet"));
  ASSERT_TRUE(waitFor(QStringLiteral("report.table")));
  auto* table = find<QTableView>(QStringLiteral("report.table"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->layoutDirection(), Qt::RightToLeft);
  // The amount column is painted by its own delegate, which knows how much room to leave after
  // each text. The checks below ask it for that room.
  auto* cells = qobject_cast<DecimalCells*>(table->itemDelegateForColumn(1));
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(table->itemDelegateForColumn(0), nullptr);  // the names keep the table's own

  // Collects the x position of the decimal mark in each row. If the amounts line up, the set ends
  // with a single value.
  std::set<int> marks;
  for (int row = 0; row < table->model()->rowCount(); ++row) {
    const QModelIndex index = table->model()->index(row, 1);
    const QString text = index.data().toString();
    // AlignAbsolute is part of the check because Qt otherwise swaps left and right in a
    // right-to-left table, and AlignRight would then mean the left edge. The mask leaves vertical
    // alignment out.
    EXPECT_EQ(index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
              Qt::AlignRight | Qt::AlignAbsolute);
    // Only some rows bring a font of their own, such as the bold total. Resolving it against the
    // table's font fills in what it leaves open, so the text is measured in the font it is painted
    // with.
    const QVariant own = index.data(Qt::FontRole);
    const QFont font = own.isValid() ? own.value<QFont>().resolve(table->font()) : table->font();
    const QFontMetrics metrics(font);
    const int tail = DecimalColumn::tailWidth(text, font);
    ASSERT_GT(tail, 0) << text.toStdString();
    const QRect cell = table->visualRect(index);
    // The mark stands left of the cell's right edge by the room kept after the text plus the width
    // of the text's tail. A wider tail therefore goes with less room, and the sum stays the same.
    marks.insert(cell.right() - cells->roomAfter(index) - tail);
    // The column is wide enough for the text and its room: nothing cut.
    EXPECT_GE(table->columnWidth(1), metrics.horizontalAdvance(text) + cells->roomAfter(index))
        << text.toStdString();
  }
  EXPECT_EQ(marks.size(), 1u);
  // The whole number and the bracketed one have the most room: what they have not after the mark.
  EXPECT_GT(cells->roomAfter(table->model()->index(1, 1)), 0);
  // Names have no decimal mark to line up, so nothing is kept free after them.
  EXPECT_EQ(cells->roomAfter(table->model()->index(0, 0)), 0);
}

// A report of 20,000 rows is a table of the rows in view: as tall as a screenful, scrolled
// inside, its last row reached with its amount lined up and written as the others are.
TEST_F(ReportScreensTest, AReportOfManyRowsScrollsInsideItsTable) {
  Json report = reportJson();
  Json rows = Json::array();
  constexpr int kRows = 20000;
  for (int i = 0; i < kRows; ++i) {
    // Multiples of seven are negative, so bracketed and plain amounts are mixed all the way down.
    // The last row, 19,999 = 7 × 2,857, is both negative and the bold total.
    rows.push_back({{"cells", Json::array({"Account " + std::to_string(i), i % 7 == 0 ? -i : i})},
                    {"style", i + 1 == kRows ? "Total" : "Normal"}});
  }
  report["rows"] = rows;
  server_.reply("GET", "/api/v1/businesses/:id/reports/BalanceSheet", Reply::json(report));
  start("Owner", kAllRights);
  goTo(QStringLiteral("/reports"));
  ASSERT_TRUE(waitFor(QStringLiteral("report.BalanceSheet")));
  tap(QStringLiteral("report.BalanceSheet"));
  ASSERT_TRUE(waitFor(QStringLiteral("report.table")));
  auto* table = find<QTableView>(QStringLiteral("report.table"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->model()->rowCount(), kRows);
  const int rowHeight = table->rowHeight(0);
  EXPECT_EQ(table->rowHeight(kRows - 1), rowHeight);  // bold total included: one height
  // The table is as high as its fixed number of shown rows, with up to four row heights to spare
  // for things such as its header. At full length it would be 20,000 rows high.
  EXPECT_LE(table->height(), (ReportTable::kShownRows + 4) * rowHeight);
  table->scrollToBottom();
  pump();
  // A point half a row above the bottom of the view falls inside the last visible row. This report
  // reads left to right, so 4 pixels from the left edge is the account column.
  const QModelIndex last = table->indexAt(QPoint(4, table->viewport()->height() - rowHeight / 2));
  ASSERT_TRUE(last.isValid());
  EXPECT_EQ(last.row(), kRows - 1);
  EXPECT_EQ(last.data().toString(), QStringLiteral("Account 19999"));
  auto* cells = qobject_cast<DecimalCells*>(table->itemDelegateForColumn(1));
  ASSERT_NE(cells, nullptr);
  // A whole number has room for the widest tail after it, as at the top.
  EXPECT_EQ(cells->roomAfter(table->model()->index(kRows - 2, 1)),
            cells->roomAfter(table->model()->index(1, 1)));
}

TEST_F(ReportScreensTest, AStatementWaitsForItsCustomerAndSendsWhatsAppToTheDigits) {
  // Replaces the fixture's empty customer list before the start. The phone number is written with
  // a plus sign, a space and a hyphen, as people type it.
  server_.reply("GET", "/api/v1/businesses/:id/customers",
                Reply::json(Json{{"items", Json::array({{{"id", "c-1"},
                                                         {"kind", "Customer"},
                                                         {"code", "C-1"},
                                                         {"name", "Karim"},
                                                         {"phone", "+93 70-123 4567"},
                                                         {"currencyCode", "AFN"},
                                                         {"balance", "250"},
                                                         {"baseBalance", "250"},
                                                         {"rowVersion", "1"}}})},
                                 {"page", 1},
                                 {"pageSize", 200},
                                 {"totalCount", 1}}));
  server_.reply("GET", "/api/v1/businesses/:id/reports/CustomerLedger", Reply::json(reportJson()));
  start("Owner", kAllRights);
  goTo(QStringLiteral("/reports/CustomerLedger"));
  ASSERT_TRUE(waitFor(QStringLiteral("report.party")));
  EXPECT_FALSE(exists(QStringLiteral("report.pdf")));
  // A statement without a customer has nothing to ask for, so the page must not send a request
  // that lacks the party.
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/reports/CustomerLedger"), 0u);
  // The list shows a name followed by the code in brackets, and choosing the entry is what sets
  // off the first read.
  pickInCombo(find<QComboBox>(QStringLiteral("report.party")), QStringLiteral("Karim (C-1)"));
  ASSERT_TRUE(waitFor(QStringLiteral("report.whatsApp")));
  // The actions can show before the server has recorded the request: wait for the record.
  ASSERT_TRUE(waitUntil(
      [&] { return server_.count("GET", "/api/v1/businesses/b-1/reports/CustomerLedger") > 0; }));
  EXPECT_EQ(lastTo("/api/v1/businesses/b-1/reports/CustomerLedger").queryValue("partyId"), "c-1");
  // From here on the same report address answers with a PDF, which is what the statement attaches
  // when it is shared.
  server_.reply("GET", "/api/v1/businesses/:id/reports/CustomerLedger",
                Reply::text(200, "%PDF", "application/pdf"));
  tap(QStringLiteral("report.whatsApp"));
  // Sending takes two steps, the chat opened through the launcher and the file given to the share
  // channel, so the test waits for both and then checks their order.
  ASSERT_TRUE(waitUntil([&] { return calls.size() >= 2; }));
  EXPECT_EQ(calls[0].first, std::string(channels::kUrlLauncher) + " launch");
  const std::string url = calls[0].second["url"];
  // Searching backwards from position 0 can match only at the start, so this is a test of the
  // prefix. The number in it has lost its plus sign, spaces and hyphen.
  EXPECT_EQ(url.rfind("https://wa.me/93701234567?text=", 0), 0u) << url;
  EXPECT_EQ(calls[1].first, std::string(channels::kShare) + " shareFiles");
  // The 250 comes from the customer's balance. The report's own Total row says 3, so a text built
  // from the table would differ.
  EXPECT_EQ(calls[1].second["text"], "Statement from Cloud Shop: your balance is 250.00 AFN.");
}

TEST_F(ReportScreensTest, AnUnknownSlugShowsProfitAndLossFromJanuaryFirst) {
  // The :slug pattern answers for any report, so it is the recorded path that shows which one was
  // asked for.
  server_.reply("GET", "/api/v1/businesses/:id/reports/:slug", Reply::json(reportJson()));
  start("Owner", kAllRights);
  goTo(QStringLiteral("/reports/Nope"));
  auto* viewer = qobject_cast<ReportViewerScreen*>(page());
  ASSERT_NE(viewer, nullptr);
  // A name that matches no report falls back to this type and still gives a working page.
  EXPECT_EQ(viewer->type(), ReportType::profitAndLoss);
  ASSERT_TRUE(waitFor(QStringLiteral("report.title")));
  // As with the statement, the title can show before the request is recorded, so the record is
  // awaited before it is read.
  ASSERT_TRUE(waitUntil(
      [&] { return server_.count("GET", "/api/v1/businesses/b-1/reports/ProfitAndLoss") > 0; }));
  const RecordedRequest asked = lastTo("/api/v1/businesses/b-1/reports/ProfitAndLoss");
  // When nothing matches, lastTo gives back a request with an empty path, so this line tells a
  // real request from that default.
  EXPECT_EQ(asked.path, "/api/v1/businesses/b-1/reports/ProfitAndLoss");
  // Dropping the four digits of the year leaves the month and day, so the check holds in whatever
  // year the test runs.
  EXPECT_EQ(asked.queryValue("from").value_or("").substr(4), "-01-01");
}

}  // namespace
}  // namespace quenvar::testing

namespace quenvar::testing {
namespace {

// Only an http or https address reaches the URL launcher; anything else is refused unopened.
TEST(OpenHttpLink, OnlyHttpAndHttpsAddressesAreHandedOn) {
  // The function needs only a registry, so no application or server is started. The list records
  // what really reached the launcher.
  ChannelRegistry channels;
  std::vector<std::string> opened;
  channels.registerChannel(channels::kUrlLauncher,
                           [&](const std::string&, const nlohmann::ordered_json& args) {
                             opened.push_back(args.at("url").get<std::string>());
                             return nlohmann::ordered_json{{"launched", true}};
                           });
  // The scheme is matched without regard to case, and it is not enough on its own: https with no
  // host after it is refused. The chat application's own scheme is refused too, even though its
  // web address is accepted.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://wa.me/93701234567?text=Hello%20there", true},
      {"HTTP://example.org/report", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"whatsapp://send?phone=93701234567", false},
      {"https://", false},
      {"not a link", false},
  };
  for (const auto& [url, expected] : cases) {
    // The list grows over the whole loop, so its size before the call is the reference. One entry
    // more is expected for an accepted address and none for a refused one, which a wrong return
    // value alone would not show.
    const std::size_t before = opened.size();
    EXPECT_EQ(openHttpLink(channels, url), expected) << url;
    EXPECT_EQ(opened.size(), before + (expected ? 1 : 0)) << url;
  }
}

}  // namespace
}  // namespace quenvar::testing
