// Columns of amounts stand on their decimal marks in every language: the Reports tab's trial
// balance over the demo book (amounts of two and three decimals, some wide, the totals), in Dari,
// Pashto and English, read through the table's accessible cells and the places it draws them.
#include "app/screens/page_readiness.h"
#include "app/screens/quenvar_app.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "reports/screens/trial_balance_table.h"
#include "services/app_settings.h"
#include "services/shared_providers.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "tools/demo_book.h"
#include "ui/lists/decimal_column.h"
#include "ui/navigation/router.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTemporaryDir>

#include <algorithm>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;

class AmountColumns : public ::testing::TestWithParam<AppLanguage> {
 protected:
  void SetUp() override {
    const std::string path = dir_.filePath("quenvar.sqlite").toStdString();
    {
      auto db = std::make_shared<AppDatabase>(path);
      book_ = runToCompletion(demo_book::seed(*db, std::string(languageCode(GetParam()))));
      db->close();
    }
    const AppSettings stored = AppSettings()
                                   .withLanguage(GetParam())
                                   .withDeviceOwnerName(std::string("Karim"))
                                   .withSelectedBusinessId(book_.businessId);
    app_ = startApp(path, stored, QSize(840, 700),
                    {clockProvider.overrideWithValue(demo_book::demoClock())});
  }
  void TearDown() override {
    app_.window.reset();
    app_.root.reset();
  }

  QTemporaryDir dir_;
  demo_book::DemoBook book_;
  StartedApp app_;
};

// An amount's value in ten-thousandths, read in any digit system (the grouping dropped).
qint64 minorOf(const QString& text) {
  const int mark = DecimalColumn::markIndex(text);
  qint64 value = 0;
  int decimals = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i == mark) decimals = 0;
    if (!text[i].isDigit()) continue;
    value = value * 10 + text[i].digitValue();
    if (decimals >= 0) ++decimals;
  }
  for (decimals = std::max(decimals, 0); decimals < 4; ++decimals) value *= 10;
  return value;
}

TEST_P(AmountColumns, TheReportsTabsTrialBalanceLinesUpOnTheDecimalMark) {
  Router* router = app_.view->app()->router();
  router->go(QStringLiteral("/reports"));
  ASSERT_TRUE(waitForPageData(20s));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("deviceReports.tbTable")); }));
  pump();
  auto* table = find<TrialBalanceTable>(QStringLiteral("deviceReports.tbTable"));
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table->isVisible());
  // Read as a screen reader reads it: the account lines, then the total line.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table);
  ASSERT_NE(accessible, nullptr);
  QAccessibleTableInterface* cells = accessible->tableInterface();
  ASSERT_NE(cells, nullptr);
  const int rows = cells->rowCount();
  ASSERT_GE(rows, 4);  // three accounts at least and the total
  const QRect tableBox(table->mapToGlobal(QPoint()), table->size());
  for (const int column :
       {int(TrialBalanceTable::debitColumn), int(TrialBalanceTable::creditColumn)}) {
    SCOPED_TRACE(std::string("reports tab, column ") + std::to_string(column));
    QSet<QString> texts;
    int first = -1;
    int rightmost = -1;
    qint64 sum = 0;
    for (int row = 0; row < rows; ++row) {
      QAccessibleInterface* cell = cells->cellAt(row, column);
      ASSERT_NE(cell, nullptr);
      const QString text = cell->text(QAccessible::Name);
      SCOPED_TRACE(text.toStdString());
      // Every amount is one left-to-right run, whatever the page's direction.
      ASSERT_TRUE(text.startsWith(QChar(0x2066)) && text.endsWith(QChar(0x2069)));
      ASSERT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }));
      texts << text;
      // Drawn whole inside its cell, the cell inside the table.
      const QRectF drawn = table->textRect(row + 1, column);
      const QRect box = cell->rect();
      EXPECT_TRUE(tableBox.contains(box));
      EXPECT_TRUE(QRectF(box)
                      .adjusted(-0.5, -0.5, 0.5, 0.5)
                      .contains(drawn.translated(table->mapToGlobal(QPoint()))));
      const int at = qRound(drawn.left() + decimalMarkOffset(text, table->cellFont(row + 1, column),
                                                             table->layoutDirection()));
      if (first < 0) first = at;
      EXPECT_NEAR(at, first, 1);
      rightmost = std::max(rightmost, qRound(drawn.right()));
      if (row < rows - 1) sum += minorOf(text);
      if (row == rows - 1) EXPECT_EQ(minorOf(text), sum) << "the total adds up its lines";
    }
    // The amounts stand at their column's edge: the widest tail touches it.
    const QRect edge = table->cellRect(1, column);
    EXPECT_NEAR(rightmost, edge.x() + edge.width(), 1);
    EXPECT_GE(texts.size(), 3);  // amounts of other lengths, not one repeated
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, AmountColumns,
                         ::testing::Values(AppLanguage::dari, AppLanguage::pashto,
                                           AppLanguage::english),
                         [](const ::testing::TestParamInfo<AppLanguage>& info) {
                           return std::string(languageCode(info.param));
                         });

}  // namespace
}  // namespace quenvar::testing
