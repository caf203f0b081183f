/*
 * Shows the chart of accounts page in a window, fed by a test server, and checks its rows: indent
 * per tree level, amount, title weight, inactive mark and the mirrored margins in right-to-left
 * languages. The fixture ties a fake set of books for business b-1 to the server and points a
 * state container at the server's address. A test sets up accounts or a canned reply first, then
 * opens the page and waits for a row or button to appear, because the answer arrives
 * asynchronously.
 */
#include "accounting/screens/chart_of_accounts_screen.h"

#include "accounting/screens/accounting_pages.h"
#include "accounts/account_providers.h"
#include "platform/clock.h"
#include "support/screens/screen_harness.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <chrono>
#include <memory>
#include <string>

#include "accounting/fake_accounting_server.h"
#include "accounting/screens/screen_png.h"

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class ChartOfAccountsScreenTest : public ::testing::Test {
 protected:
  ChartOfAccountsScreenTest() : fake(server, "b-1") {
    BusinessSummary business;
    business.id = "b-1";
    business.name = "Shop";
    business.baseCurrencyCode = "AFN";
    container = makeAccountingContainer(server.url(), business, std::make_shared<FakeClock>());
  }

  // May be called again within one test: the new window replaces the old one, while the container
  // and whatever it holds stay the same.
  void open(AppLanguage language = AppLanguage::english) {
    window = std::make_unique<ScreenWindow>(language, Brightness::light, QSize(900, 700));
    window->setContent(new ChartOfAccountsScreen(*container, nullptr));
  }

  // Declaration order matters. The fake is built on the server, and the page is built on the
  // container, so destruction in reverse order takes the window down first and the server last.
  TestServer server;
  FakeAccountingServer fake;
  std::unique_ptr<StateContainer> container;
  std::unique_ptr<ScreenWindow> window;
};

TEST_F(ChartOfAccountsScreenTest, IndentsByDepthAndShowsACycleAtTheTopLevel) {
  using F = FakeAccountingServer;
  // Three levels hang together here: 1000, then 1100, then 1101. Account a-2 names a parent that
  // is not in the chart, and c-1 and c-2 name each other as parent.
  fake.addAccount(F::account("g-1", "1000", "Assets", std::nullopt, true, "2500"));
  fake.addAccount(F::account("g-2", "1100", "Cash and banks", "g-1", true));
  fake.addAccount(F::account("a-1", "1101", "Till", "g-2", false, "-12.5"));
  fake.addAccount(F::account("a-2", "9000", "Orphan", "missing"));
  Json inactive = F::account("c-1", "8000", "Loop A", "c-2", true);
  inactive["isActive"] = false;
  fake.addAccount(inactive);
  fake.addAccount(F::account("c-2", "8100", "Loop B", "c-1"));
  open();
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("account.8100")); }));

  struct Row {
    const char* key;
    int indent;
    const char* amount;
    bool semiBold;
  };
  // Indent is 12 plus 20 per level, so Till at depth two gets 12 + 2 * 20 = 52. The orphan and
  // both accounts of the cycle fall back to 12.
  const Row rows[] = {
      {"account.1000", 12, "2,500.00 AFN", true}, {"account.1100", 32, "0.00 AFN", true},
      {"account.1101", 52, "-12.50 AFN", false},  {"account.9000", 12, "0.00 AFN", false},
      {"account.8000", 12, "0.00 AFN", true},     {"account.8100", 12, "0.00 AFN", false},
  };
  for (const Row& r : rows) {
    QWidget* row = find(QString::fromLatin1(r.key));
    ASSERT_NE(row, nullptr) << r.key;
    EXPECT_EQ(row->layout()->contentsMargins().left(), r.indent) << r.key;
    EXPECT_EQ(row->layout()->contentsMargins().right(), 12) << r.key;
    // Amounts are wrapped in the Unicode isolates U+2066 and U+2069, which are invisible but would
    // break a plain text comparison.
    EXPECT_EQ(textOf(find<QLabel>(QStringLiteral("amount"), row))
                  .remove(QChar(0x2066))
                  .remove(QChar(0x2069)),
              r.amount)
        << r.key;
    EXPECT_EQ(find<QLabel>(QStringLiteral("title"), row)->property("weight").toString() == "600",
              r.semiBold)
        << r.key;
  }
  // An inactive group shows both the semi-bold title and "Inactive".
  EXPECT_EQ(textOf(find<QLabel>(QStringLiteral("inactive"), find(QStringLiteral("account.8000")))),
            "Inactive");
  // Being in a cycle with an inactive account does not mark an account inactive; the flag is per
  // account.
  EXPECT_FALSE(exists(QStringLiteral("inactive"), find(QStringLiteral("account.8100"))));
  saveScreenPng(window->window(), QStringLiteral("chart"), AppLanguage::english);
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::pashto}) {
    open(language);
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("account.8100")); }));
    QWidget* till = find(QStringLiteral("account.1101"));
    EXPECT_TRUE(till->isRightToLeft());
    EXPECT_EQ(till->layout()->contentsMargins().right(), 52);  // the start edge, mirrored
    EXPECT_EQ(till->layout()->contentsMargins().left(), 12);
    saveScreenPng(window->window(), QStringLiteral("chart"), language);
  }
}

TEST_F(ChartOfAccountsScreenTest, RetryAfterAFailureFetchesTheChartAgain) {
  server.reply("GET", "/api/v1/businesses/b-1/accounts", Reply::error(503, "busy"));
  open();
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("errorRetry.retry")); }));
  // The new reply has to be in place before the tap, or Retry would meet the 503 again.
  server.reply("GET", "/api/v1/businesses/b-1/accounts",
               Reply::json(Json::array({FakeAccountingServer::account("a-1", "1101", "Till")})));
  tap(QStringLiteral("errorRetry.retry"));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("account.1101")); }));
  // One failed fetch plus one retry; a page that repeated the request by itself would push the
  // count higher.
  EXPECT_EQ(server.count("GET", "/api/v1/businesses/b-1/accounts"), 2u);
}

}  // namespace
}  // namespace quenvar
