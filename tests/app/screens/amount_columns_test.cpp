// Columns of amounts stand on their decimal marks in every language: the Reports tab's trial
// balance over the demo book (amounts of two and three decimals, some wide, the totals), in Dari,
// Pashto and English.
#include "app/screens/page_readiness.h"
#include "app/screens/quenvar_app.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "services/app_settings.h"
#include "services/shared_providers.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "tools/demo_book.h"
#include "ui/navigation/router.h"

#include <gtest/gtest.h>

#include <QLabel>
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

  // The labels of the page keyed `key` (shown, holding a digit), each column's total included.
  QList<QLabel*> column(QWidget* scope, const QString& key, const QString& total) {
    QList<QLabel*> labels;
    for (auto* label : scope->findChildren<QLabel*>()) {
      if (!label->isVisible()) continue;
      if (label->objectName() != key && label->objectName() != total) continue;
      const QString text = label->text();
      if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
        continue;
      }
      labels << label;
    }
    return labels;
  }

  void expectLinedUp(const QList<QLabel*>& labels, QWidget* scope) {
    ASSERT_GE(labels.size(), 3);
    const int first = decimalMarkX(labels.front(), scope);
    QSet<QString> texts;
    for (QLabel* label : labels) {
      texts << label->text();
      EXPECT_NEAR(decimalMarkX(label, scope), first, 1) << label->text().toStdString();
    }
    EXPECT_GE(texts.size(), 3);  // amounts of other lengths, not one repeated
  }

  QTemporaryDir dir_;
  demo_book::DemoBook book_;
  StartedApp app_;
};

TEST_P(AmountColumns, TheReportsTabsTrialBalanceLinesUpOnTheDecimalMark) {
  Router* router = app_.view->app()->router();
  QWidget* window = app_.window->window();
  router->go(QStringLiteral("/reports"));
  ASSERT_TRUE(waitForPageData(20s));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("deviceReports.tbTable")); }));
  pump();
  QWidget* table = find(QStringLiteral("deviceReports.tbTable"));
  for (const auto& [key, total] :
       {std::pair{"debit", "device.tbDebit"}, std::pair{"credit", "device.tbCredit"}}) {
    SCOPED_TRACE(std::string("reports tab, ") + key);
    expectLinedUp(column(table, QLatin1String(key), QLatin1String(total)), window);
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
