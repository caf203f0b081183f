// Drop-down lists from the keyboard and on the screen: Up or Down on a closed drop-down opens its
// list on the current item (the value stays until a row is chosen), and the list is tall enough
// for every row it shows, its last one whole.
#include "support/screens/screen_harness.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace quenvar::testing {
namespace {

TEST(DropDown, ArrowsOpenTheListOnTheCurrentItem) {
  ScreenWindow window;
  auto* combo = window.setContent(new QComboBox);
  combo->addItems({QStringLiteral("AFN"), QStringLiteral("EUR"), QStringLiteral("USD")});
  combo->setCurrentIndex(0);
  QApplication::setActiveWindow(window.window());
  combo->setFocus(Qt::TabFocusReason);
  pump();
  for (const Qt::Key opening : {Qt::Key_Down, Qt::Key_Up}) {
    QTest::keyClick(combo, opening);
    pump();
    ASSERT_TRUE(combo->view()->isVisible()) << "the list opened";
    EXPECT_EQ(combo->currentIndex(), 0) << "the value stays";
    EXPECT_EQ(combo->view()->currentIndex().row(), 0) << "on the current item";
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    pump();
    EXPECT_EQ(combo->currentIndex(), 0);
  }
  // In the open list the arrows move, and Enter chooses.
  QTest::keyClick(combo, Qt::Key_Down);
  pump();
  QTest::keyClick(combo->view(), Qt::Key_Down);
  QTest::keyClick(combo->view(), Qt::Key_Return);
  pump();
  EXPECT_EQ(combo->currentText(), QStringLiteral("EUR"));
}

TEST(DropDown, TheOpenListShowsItsLastRowWhole) {
  for (const int count : {2, 4, 9, 14}) {
    SCOPED_TRACE(count);
    ScreenWindow window;
    auto* combo = window.setContent(new QComboBox);
    for (int i = 0; i < count; ++i) combo->addItem(QStringLiteral("Item %1").arg(i));
    pump();
    combo->showPopup();
    pump();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible());
    const int shown = std::min(count, combo->maxVisibleItems());
    const QRect last = view->visualRect(view->model()->index(shown - 1, 0));
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), view->viewport()->height() - 1)
        << "row height " << last.height() << ", list " << view->viewport()->height();
    combo->hidePopup();
    pump();
  }
}

}  // namespace
}  // namespace quenvar::testing
