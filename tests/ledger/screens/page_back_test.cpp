// The back button of the shell's top bar over a started application: shown on every page that is
// not a destination's first page and on none of those, with the arrow at the start of the reading
// direction; it, Alt+Left and Escape return through the route hierarchy, to the page a go came
// from in another branch, or pop a pushed page; the pages inside the shell show no arrow of
// their own.
#include "ledger_fixture.h"

#include "app/screens/app_shell.h"
#include "support/screens/list_rows.h"
#include "support/screens/screen_harness.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>

namespace quenvar::testing {
namespace {

class PageBackTest : public LedgerScreenTest {
 protected:
  QString location() const { return router()->currentLocation(); }
  bool backShown() const { return exists(QStringLiteral("shell.back")); }
  void back() {
    tap("shell.back");
    pump();
  }
};

TEST_F(PageBackTest, EveryPageBelowADestinationGoesBackWithTheButtonAltLeftOrEscape) {
  start();
  const Party karim = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const QString partyPage = QStringLiteral("/customers/") + QString::fromStdString(karim.id);

  go(QStringLiteral("/customers"));
  PagedListView* customers = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    customers = find<PagedListView>(QStringLiteral("customers.list"));
    return rowOf(customers, QStringLiteral("party.Karim")) >= 0;
  }));
  EXPECT_FALSE(backShown());

  // A page opened from a list goes back to the list.
  tapRow(customers, rowOf(customers, QStringLiteral("party.Karim")));
  ASSERT_TRUE(waitUntil([&] { return exists(QStringLiteral("party.invoice")); }));
  EXPECT_EQ(location(), partyPage);
  ASSERT_TRUE(backShown());
  back();
  EXPECT_EQ(location(), QStringLiteral("/customers"));
  EXPECT_FALSE(backShown());

  // A page of another branch opened from the party page returns to it, as it was left.
  go(partyPage);
  ASSERT_TRUE(waitUntil([&] { return exists(QStringLiteral("party.invoice")); }));
  tap("party.invoice");
  ASSERT_TRUE(waitUntil([&] { return location().startsWith("/transactions/invoice"); }));
  EXPECT_EQ(router()->currentBranch(), 3);
  ASSERT_TRUE(backShown());
  back();
  EXPECT_EQ(location(), partyPage);
  EXPECT_EQ(router()->currentBranch(), 1);

  // Alt+Left from a field of the page, then Escape (the settings chosen on the rail first: a go
  // from the party page would come back to it).
  router()->goBranch(5);
  pump();
  go(QStringLiteral("/settings/currencies/USD"));
  ASSERT_TRUE(backShown());
  // The page's own frame shows no second arrow inside the shell.
  EXPECT_FALSE(exists(QStringLiteral("page.back")));
  QWidget* page = router()->currentPage();
  ASSERT_NE(page, nullptr);
  page->setFocus();
  pressKey(page, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(location(), QStringLiteral("/settings/currencies"));
  page = router()->currentPage();
  ASSERT_NE(page, nullptr);
  page->setFocus();
  pressKey(page, Qt::Key_Escape);
  EXPECT_EQ(location(), QStringLiteral("/settings"));
  EXPECT_FALSE(backShown());
  // Escape on a destination's first page stays.
  router()->currentPage()->setFocus();
  pressKey(router()->currentPage(), Qt::Key_Escape);
  EXPECT_EQ(location(), QStringLiteral("/settings"));

  // A page pushed on its branch pops.
  router()->push(QStringLiteral("/settings/categories"));
  pump();
  ASSERT_TRUE(backShown());
  back();
  EXPECT_EQ(location(), QStringLiteral("/settings"));
  EXPECT_FALSE(router()->canPop());
}

// The back button comes first in the top bar, and its arrow's head (the side with more ink) is on
// the start side: left in English, right in Dari.
void expectArrowAtTheStart(AppLanguage language) {
  auto* button = find<QToolButton>(QStringLiteral("shell.back"));
  auto* selector = find<QToolButton>(QStringLiteral("shell.businessSelector"));
  ASSERT_TRUE(button != nullptr && selector != nullptr);
  const int buttonX = button->mapToGlobal(QPoint(0, 0)).x();
  const int selectorX = selector->mapToGlobal(QPoint(0, 0)).x();
  const QImage arrow = button->icon().pixmap(24, 24).toImage();
  int left = 0;
  int right = 0;
  for (int x = 0; x < arrow.width(); ++x) {
    for (int y = 0; y < arrow.height(); ++y) {
      if (qAlpha(arrow.pixel(x, y)) > 128) (x < arrow.width() / 2 ? left : right) += 1;
    }
  }
  if (language == AppLanguage::english) {
    EXPECT_LT(buttonX, selectorX);
    EXPECT_GT(left, right);
  } else {
    EXPECT_GT(buttonX, selectorX);
    EXPECT_GT(right, left);
  }
}

TEST_F(PageBackTest, TheArrowLeadsTheTopBarInEnglish) {
  start(AppLanguage::english);
  go(QStringLiteral("/dashboard/day"));
  expectArrowAtTheStart(AppLanguage::english);
  back();
  EXPECT_EQ(location(), QStringLiteral("/dashboard"));
}

TEST_F(PageBackTest, TheArrowLeadsTheTopBarAndPointsRightInDari) {
  start(AppLanguage::dari);
  go(QStringLiteral("/dashboard/day"));
  expectArrowAtTheStart(AppLanguage::dari);
  back();
  EXPECT_EQ(location(), QStringLiteral("/dashboard"));
}

}  // namespace
}  // namespace quenvar::testing
