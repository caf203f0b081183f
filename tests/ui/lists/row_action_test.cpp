// What a painted row may add, as the rows of the lists read whole (ui/lists/held_pages.h) do: a
// text button at the reading end ("Restore") that a click, and the row's menu from the keyboard,
// reach apart from opening the row, and the colours of a letter and a title.
#include "support/screens/list_rows.h"
#include "support/screens/screen_harness.h"
#include "ui/lists/held_pages.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/lists/row_delegate.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quenvar::testing {
namespace {

struct ActionRows {
  PagedListModel model{50};
  ActionRows() {
    model.setPresenter([](const QVariant& record) {
      PaintedRow row;
      row.key = QStringLiteral("p.") + QString::number(record.toInt());
      row.letter = QStringLiteral("K");
      row.accent = QColor(0x20, 0x40, 0xC0);
      row.letterColor = QColor(0xF0, 0x20, 0x20);
      row.title = QStringLiteral("Karim Ahmadzai");
      row.titleColor = QColor(0x10, 0xB0, 0x30);
      row.subtitle = QStringLiteral("C-1");
      // Even rows have an action, odd ones nothing at their end.
      if (record.toInt() % 2 == 0) {
        row.action = QStringLiteral("Restore");
        row.actionGlyph = LineGlyph::unarchive;
      }
      return row;
    });
    std::vector<QVariant> rows;
    for (int i = 0; i < 6; ++i) rows.emplace_back(i);
    restartHeld(model, std::move(rows));
  }
};

// Whether `image` holds, in `area`, a pixel within a small distance of `color`.
bool holds(const QImage& image, const QRect& area, const QColor& color) {
  for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1); ++x) {
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); ++y) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
              std::abs(c.blue() - color.blue()) <
          40) {
        return true;
      }
    }
  }
  return false;
}

TEST(RowAction, AClickOnTheActionIsNotAnOpeningAndTheMenuKeyReachesIt) {
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
    ActionRows rows;
    PagedListView view(new RowDelegate({}));
    view.setLayoutDirection(direction);
    view.setModel(&rows.model);
    view.resize(600, 500);
    view.show();
    pump();
    QSignalSpy opened(&view, &PagedListView::rowActivated);
    QSignalSpy acted(&view, &PagedListView::actionRequested);
    QSignalSpy menus(&view, &PagedListView::menuRequested);

    // The button sits inside its row at the reading end.
    const QRect row = view.visualRect(rows.model.index(2));
    const PaintedRow painted = *paintedRow(&view, 2);
    const QRect button = view.rowDelegate()->actionRect(row, direction, painted, &view);
    ASSERT_FALSE(button.isEmpty());
    EXPECT_TRUE(row.contains(button));
    if (direction == Qt::RightToLeft) {
      EXPECT_LT(button.center().x(), row.center().x());
    } else {
      EXPECT_GT(button.center().x(), row.center().x());
    }
    EXPECT_TRUE(
        view.rowDelegate()->actionRect(row, direction, *paintedRow(&view, 1), &view).isEmpty());

    ASSERT_TRUE(tapRowAction(&view, 2));
    ASSERT_EQ(acted.size(), 1);
    EXPECT_EQ(acted.front().front().toModelIndex().row(), 2);
    EXPECT_EQ(opened.size(), 0);
    tapRow(&view, 2);  // the row's middle, beside its action
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(acted.size(), 1);

    // The menu key: a row with an action has a menu, a row with nothing at its end has none.
    view.setFocus();
    view.setCurrentIndex(rows.model.index(2));
    QTest::keyClick(&view, Qt::Key_Menu);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.front().front().toModelIndex().row(), 2);
    view.setCurrentIndex(rows.model.index(1));
    QTest::keyClick(&view, Qt::Key_Menu);
    EXPECT_EQ(menus.size(), 1);

    // The letter and the title in their own colours; the action in the primary colour.
    const QImage image = renderToImage(view.viewport());
    const QRect first = view.visualRect(rows.model.index(0));
    EXPECT_TRUE(holds(image, first, QColor(0xF0, 0x20, 0x20)));
    EXPECT_TRUE(holds(image, first, QColor(0x10, 0xB0, 0x30)));
    EXPECT_TRUE(
        holds(image, view.rowDelegate()->actionRect(first, direction, *paintedRow(&view, 0), &view),
              themeOf(&view).scheme.primary));
  }
}

}  // namespace
}  // namespace quenvar::testing
