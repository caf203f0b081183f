// The device trial balance's table: its columns in reading order with the name's column taking
// what the others leave (a long name wraps on a narrow table and its line grows), every text
// drawn inside its cell and nothing painted in the gaps, its texts made again in another
// language, and a screen reader's table of the same cells.
#include "reports/screens/trial_balance_table.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <vector>

namespace quenvar::trial_balance_table_test {

// Columns are numbered in reading order, so column + 1 is the next cell towards the reading end:
// to the right in a left-to-right table, to the left in a right-to-left one. The tests below rely
// on this when they walk neighbouring cells.
constexpr int kDebit = TrialBalanceTable::debitColumn;
constexpr int kCredit = TrialBalanceTable::creditColumn;
constexpr int kName = TrialBalanceTable::nameColumn;
constexpr int kCode = TrialBalanceTable::codeColumn;

std::vector<TrialBalanceRow> sampleRows() {
  return {
      {"1101", "Cash (AFN)", 670'000'000, 0},
      {"1300", "Accounts receivable from the customers of the northern branch office",
       4'136'033'750, 0},
      {"4101", "Sales", 0, 2'978'755'000},
      {"5101", "Rent", 150'000'000, 0},
  };
}

std::unique_ptr<TrialBalanceTable> tableIn(QLocale::Language language,
                                           Qt::LayoutDirection direction, int width) {
  auto table = std::make_unique<TrialBalanceTable>(sampleRows(), "AFN");
  table->setLocale(QLocale(language));
  table->setLayoutDirection(direction);
  // The height is asked for last, once language and direction are set, so that it is the height of
  // the texts the table will really show at this width.
  table->resize(width, table->heightForWidth(width));
  return table;
}

struct Placing {
  const char* name;
  Qt::LayoutDirection direction;
  int width;
};

// Both directions run at both widths, as mirroring and wrapping must hold together. At 800 the
// long name fits on one line, at 420 it has to wrap.
const Placing kPlacings[] = {
    {"left to right, wide", Qt::LeftToRight, 800},
    {"left to right, narrow", Qt::LeftToRight, 420},
    {"right to left, wide", Qt::RightToLeft, 800},
    {"right to left, narrow", Qt::RightToLeft, 420},
};

// Works on geometry alone, from cellRect and textRect, without painting. Each line is checked
// across for gaps and outer edges, then down against the line before it, then cell by cell for its
// text.
TEST(TrialBalanceTableTest, StandsInReadingOrderAndEveryTextInItsCell) {
  for (const Placing& c : kPlacings) {
    SCOPED_TRACE(c.name);
    auto table = tableIn(QLocale::English, c.direction, c.width);
    const bool rtl = c.direction == Qt::RightToLeft;
    ASSERT_EQ(table->lineCount(), 6);  // headings, four accounts, total
    int previousBottom = -1;
    for (int line = 0; line < table->lineCount(); ++line) {
      SCOPED_TRACE(line);
      // The reading start holds the code, the reading end the credit; columns 8 apart.
      for (int column = 0; column + 1 < TrialBalanceTable::kColumns; ++column) {
        const QRect here = table->cellRect(line, column);
        const QRect next = table->cellRect(line, column + 1);
        // QRect's right() is the last pixel inside the cell, hence the 1 taken off: a cell ending
        // at pixel 79 and a next one starting at 88 leave 88 - 1 - 79 = 8 blank pixels.
        if (rtl) {
          EXPECT_EQ(here.left() - 1 - next.right(), TrialBalanceTable::kColumnGap);
        } else {
          EXPECT_EQ(next.left() - 1 - here.right(), TrialBalanceTable::kColumnGap);
        }
      }
      const QRect code = table->cellRect(line, kCode);
      const QRect credit = table->cellRect(line, kCredit);
      // The outer cells touch the table's edges with no margin. At width 800 the code starts at
      // pixel 0 and the credit ends at 799; right to left, the code ends at 799 and the credit
      // starts at 0.
      EXPECT_EQ(rtl ? code.right() : code.left(), rtl ? c.width - 1 : 0);
      EXPECT_EQ(rtl ? credit.left() : credit.right(), rtl ? 0 : c.width - 1);
      EXPECT_GE(code.width(), TrialBalanceTable::kCodeWidth);
      // Lines do not overlap; a divider and the gaps stand between the headings and the total.
      const bool afterDivider = line == 1 || line == table->lineCount() - 1;
      if (line > 0) {
        // An ordinary line starts one gap below the last. After a divider the distance is a gap,
        // the divider's single pixel and another gap, which applies to the first account and to
        // the total.
        EXPECT_EQ(code.top(), previousBottom + 1 + TrialBalanceTable::kLineGap +
                                  (afterDivider ? 1 + TrialBalanceTable::kLineGap : 0));
      }
      previousBottom = code.bottom();
      for (int column = 0; column < TrialBalanceTable::kColumns; ++column) {
        if (table->text(line, column).isEmpty()) continue;
        const QRectF drawn = table->textRect(line, column);
        // Text rectangles are fractional while cells are whole pixels, so half a pixel of rounding
        // is allowed on each side.
        EXPECT_TRUE(
            QRectF(table->cellRect(line, column)).adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn))
            << "line " << line << " column " << column;
      }
    }
    EXPECT_LE(previousBottom, table->height() - 1);
    // The long name: on one line on a wide table, wrapped on a narrow one, its line as tall.
    const QRectF longName = table->textRect(2, kName);
    const QRectF shortName = table->textRect(1, kName);
    if (c.width >= 800) {
      EXPECT_EQ(longName.height(), shortName.height());
    } else {
      // Two lines of text are clearly taller than one and a half, so this proves a wrap without
      // depending on the font's exact line spacing.
      EXPECT_GT(longName.height(), 1.5 * shortName.height());
      EXPECT_GE(table->cellRect(2, kName).height(), longName.height());
    }
  }
  // The rows are the same, so the extra height at 420 can come only from wrapping, and
  // heightForWidth has to count it.
  EXPECT_GT(tableIn(QLocale::English, Qt::LeftToRight, 420)->height(),
            tableIn(QLocale::English, Qt::LeftToRight, 800)->height());
}

TEST(TrialBalanceTableTest, PaintsItsTextsAndDividersAndNothingInTheGaps) {
  for (const Placing& c : kPlacings) {
    SCOPED_TRACE(c.name);
    auto table = tableIn(QLocale::English, c.direction, c.width);
    QImage image(table->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty render flags leave out the window background, so on the transparent image each pixel
    // with some alpha was painted by the table itself.
    table->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // Tells whether some pixel of the area was painted. The area is cut to the image first, since
    // toAlignedRect rounds outward and may reach past the edge; an empty area counts as blank.
    const auto inked = [&](const QRect& area) {
      for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); ++y) {
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1);
             ++x) {
          if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
      }
      return false;
    };
    for (int line = 0; line < table->lineCount(); ++line) {
      for (int column = 0; column < TrialBalanceTable::kColumns; ++column) {
        const QRect cell = table->cellRect(line, column);
        // Checked both ways: a cell with a text must leave ink in its text rectangle, and one
        // without must leave none.
        EXPECT_EQ(inked(table->textRect(line, column).toAlignedRect()),
                  !table->text(line, column).isEmpty())
            << "line " << line << " column " << column;
        // The gap after the cell, in reading order, stays blank.
        if (column + 1 < TrialBalanceTable::kColumns) {
          // Right to left, the following gap lies on the cell's left, covering the pixels from
          // left() - 8 to left() - 1. Left to right it begins at right() + 1, the first pixel
          // outside the cell.
          const QRect gap = c.direction == Qt::RightToLeft
                                ? QRect(cell.left() - TrialBalanceTable::kColumnGap, cell.top(),
                                        TrialBalanceTable::kColumnGap, cell.height())
                                : QRect(cell.right() + 1, cell.top(), TrialBalanceTable::kColumnGap,
                                        cell.height());
          EXPECT_FALSE(inked(gap)) << "line " << line << " after column " << column;
        }
      }
    }
    // The two dividers: under the headings and over the total, across the whole table.
    const int underHeadings = table->cellRect(0, kDebit).bottom() + 1 + TrialBalanceTable::kLineGap;
    const int overTotal = table->cellRect(5, kDebit).top() - TrialBalanceTable::kLineGap - 1;
    for (const int y : {underHeadings, overTotal}) {
      EXPECT_NE(qAlpha(image.pixel(0, y)), 0) << y;
      EXPECT_NE(qAlpha(image.pixel(c.width - 1, y)), 0) << y;
    }
  }
}

TEST(TrialBalanceTableTest, MakesItsTextsAgainInAnotherLanguage) {
  auto table = tableIn(QLocale::English, Qt::LeftToRight, 800);
  EXPECT_EQ(table->text(0, kDebit), "Debit");
  EXPECT_EQ(table->text(0, kCredit), "Credit");
  EXPECT_EQ(table->text(5, kName), "Total");
  // Looks for the digits inside the text rather than for equality, so direction marks around them
  // do not matter.
  EXPECT_TRUE(table->text(1, kCode).contains("1101"));
  // The total adds the lines: 67,000 + 413,603.375 + 15,000 on the debit side.
  EXPECT_TRUE(table->text(5, kDebit).contains("495,603.375"))
      << table->text(5, kDebit).toStdString();

  // The same table object switches language, and its texts are read straight afterwards with no
  // event loop run, so they must be new by the time setLocale returns.
  table->setLocale(QLocale(QLocale::Persian));
  EXPECT_EQ(table->text(0, kDebit), QStringLiteral("بدهکار"));
  EXPECT_EQ(table->text(0, kCredit), QStringLiteral("بستانکار"));
  EXPECT_EQ(table->text(5, kName), QStringLiteral("مجموع"));
  // Codes and amounts in Persian digits, still one left-to-right run each.
  EXPECT_TRUE(table->text(1, kCode).contains(QStringLiteral("۱۱۰۱")))
      << table->text(1, kCode).toStdString();
  // Only the first group of digits is compared, which keeps the check free of the locale's
  // grouping and decimal signs.
  EXPECT_TRUE(table->text(5, kDebit).contains(QStringLiteral("۴۹۵")));
  EXPECT_TRUE(table->text(5, kDebit).startsWith(QChar(0x2066)));
}

TEST(TrialBalanceTableTest, ReadsAsATableToAScreenReader) {
  auto table = tableIn(QLocale::English, Qt::LeftToRight, 800);
  table->show();
  // QAccessible owns the interface and the test must not delete it.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table.get());
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Table);
  QAccessibleTableInterface* cells = accessible->tableInterface();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->rowCount(), 5);  // four accounts and the total
  EXPECT_EQ(cells->columnCount(), 4);
  EXPECT_EQ(cells->columnDescription(kDebit), "Debit");
  for (int row = 0; row < cells->rowCount(); ++row) {
    for (int column = 0; column < cells->columnCount(); ++column) {
      QAccessibleInterface* cell = cells->cellAt(row, column);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->role(), QAccessible::Cell);
      EXPECT_EQ(cell->text(QAccessible::Name), table->text(row + 1, column));
      const QRect box = table->cellRect(row + 1, column);
      EXPECT_EQ(cell->rect(), QRect(table->mapToGlobal(box.topLeft()), box.size()));
      // Hit testing takes screen coordinates and must return the very same interface object as
      // cellAt, not merely an equal one.
      EXPECT_EQ(accessible->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
      QAccessibleTableCellInterface* place = cell->tableCellInterface();
      ASSERT_NE(place, nullptr);
      EXPECT_EQ(place->rowIndex(), row);
      EXPECT_EQ(place->columnIndex(), column);
      const QList<QAccessibleInterface*> headers = place->columnHeaderCells();
      ASSERT_EQ(headers.size(), 1);
      EXPECT_EQ(headers.front()->role(), QAccessible::ColumnHeader);
      EXPECT_EQ(headers.front()->text(QAccessible::Name), table->text(0, column));
      EXPECT_EQ(cell->parent(), accessible);
    }
  }
  // Every child is found again where it is.
  ASSERT_EQ(accessible->childCount(), 6 * 4);
  for (int i = 0; i < accessible->childCount(); ++i) {
    EXPECT_EQ(accessible->indexOfChild(accessible->child(i)), i);
  }
  EXPECT_EQ(table->focusPolicy(), Qt::NoFocus);
}

}  // namespace quenvar::trial_balance_table_test
