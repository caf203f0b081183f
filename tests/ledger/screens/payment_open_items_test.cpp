// The payment form's open items as a model, over more items than it keeps formatted: every row
// still reads as its own item after many others were painted, a change of language and currency
// formats the rows again without losing what was typed on them, and a new list keeps each typed
// allocation with its item, wherever that item moved.
#include "ledger/screens/entry_forms/payment_open_items.h"

#include "support/screens/screen_harness.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/row_delegate.h"
#include "ui/text/bidi_text.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include <string>
#include <vector>

namespace quenvar::testing {
namespace {

constexpr int kItems = 1000;

// Item i: "INV-<i>" (every seventh without a number, named by its transaction), open i + 1.
std::vector<OpenItem> openItems() {
  std::vector<OpenItem> items;
  for (int i = 0; i < kItems; ++i) {
    OpenItem item;
    item.transactionId = "t" + std::to_string(i);
    if (i % 7 != 0) item.number = "INV-" + std::to_string(i);
    item.date = std::chrono::year_month_day{std::chrono::year{2025}, std::chrono::month{1},
                                            std::chrono::day{unsigned(i % 28 + 1)}};
    item.outstanding = Decimal(i + 1);
    items.push_back(item);
  }
  return items;
}

PaintedRow painted(const PaymentOpenItems& rows, int row) {
  return rows.index(row).data(PagedListModel::PaintedRole).value<PaintedRow>();
}

TEST(PaymentOpenItemsTest, RowsAreFormattedWhenAskedAndKeepWhatWasTyped) {
  static_assert(kItems > 2 * int(PaymentOpenItems::kPresentedKept));
  ScreenWindow window(AppLanguage::english);
  auto* context = window.setContent(new QWidget);
  PaymentOpenItems rows(context);
  QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const std::vector<OpenItem> items = openItems();
  rows.setItems(items, "AFN");
  ASSERT_EQ(rows.rowCount(), kItems);

  // Every row read in turn, then the first ones again: each is its own item.
  for (int row = 0; row < kItems; ++row) {
    ASSERT_EQ(painted(rows, row).key, PaymentOpenItems::keyOf(items[row])) << row;
  }
  for (const int row : {0, 1, 300, 699, 700, kItems - 2, 0}) {
    const PaintedRow shown = painted(rows, row);
    const QString key = rows.index(row).data(PagedListModel::KeyRole).toString();
    EXPECT_EQ(key, row % 7 == 0 ? "pay.alloc.t" + QString::number(row)
                                : "pay.alloc.INV-" + QString::number(row));
    EXPECT_EQ(shown.key, key);
    EXPECT_TRUE(shown.title.startsWith(isolateLtr(row % 7 == 0 ? QString()
                                                               : "INV-" + QString::number(row))))
        << shown.title.toStdString();
    EXPECT_TRUE(shown.subtitle.startsWith("Outstanding: ")) << shown.subtitle.toStdString();
    EXPECT_TRUE(shown.subtitle.contains(QString::number(row + 1))) << shown.subtitle.toStdString();
    EXPECT_TRUE(shown.subtitle.contains("AFN")) << shown.subtitle.toStdString();
    EXPECT_EQ(shown.boxWidth, PaymentOpenItems::kBoxWidth);
  }

  // Typed on rows far apart; one of them marked wrong.
  EXPECT_TRUE(rows.setData(rows.index(3), QStringLiteral("2"), Qt::EditRole));
  EXPECT_TRUE(rows.setData(rows.index(700), QStringLiteral("650"), Qt::EditRole));
  std::vector<QString> errors(kItems);
  errors[700] = QStringLiteral("Too much");
  rows.setErrors(errors);
  EXPECT_EQ(painted(rows, 700).boxText, isolateLtr("650"));
  EXPECT_TRUE(painted(rows, 700).boxError);
  EXPECT_EQ(painted(rows, 700).chip, QStringLiteral("Too much"));

  // Another language and currency: the texts are made again, what was typed stays.
  window.setLanguage(AppLanguage::dari);
  rows.presentAgain("USD");
  for (const int row : {3, 700, kItems - 1}) {
    const PaintedRow shown = painted(rows, row);
    EXPECT_FALSE(shown.subtitle.startsWith("Outstanding")) << shown.subtitle.toStdString();
    EXPECT_TRUE(shown.subtitle.contains("USD")) << shown.subtitle.toStdString();
  }
  EXPECT_EQ(rows.allocation(3), QStringLiteral("2"));
  EXPECT_EQ(rows.allocation(700), QStringLiteral("650"));
  EXPECT_EQ(rows.error(700), QStringLiteral("Too much"));
  EXPECT_TRUE(rows.index(700).data(Qt::AccessibleTextRole).toString().contains(isolateLtr("650")));

  // A new list (newest first, item 3 settled elsewhere): item 700's allocation follows it, and
  // the rows are its items'.
  std::vector<OpenItem> reversed(items.rbegin(), items.rend());
  reversed.erase(reversed.begin() + (kItems - 1 - 3));
  rows.setItems(reversed, "USD");
  ASSERT_EQ(rows.rowCount(), kItems - 1);
  const int moved = kItems - 1 - 700;
  EXPECT_EQ(rows.allocation(moved), QStringLiteral("650"));
  EXPECT_EQ(rows.error(moved), QString());
  for (int row = 0; row < rows.rowCount(); ++row) {
    if (row != moved) {
      ASSERT_EQ(rows.allocation(row), QString()) << row;
    }
    ASSERT_EQ(painted(rows, row).key, PaymentOpenItems::keyOf(reversed[row])) << row;
  }
}

}  // namespace
}  // namespace quenvar::testing
