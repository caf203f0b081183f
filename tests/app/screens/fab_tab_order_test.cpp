// The pages with a floating button, over the demo book in Dari, by keyboard: the button is made
// before the rows the page's data brings, and still Tab from the page's first stop goes through
// every stop of the page and reaches the button last.
#include "app/screens/page_readiness.h"
#include "app/screens/quenvar_app.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "services/app_settings.h"
#include "services/shared_providers.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "support/test_server.h"
#include "tools/demo_book.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;

// A widget's key, else its class under the nearest named ancestor.
QString nameOf(const QWidget* widget) {
  if (widget == nullptr) return QStringLiteral("<none>");
  if (!widget->objectName().isEmpty()) return widget->objectName();
  for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (!up->objectName().isEmpty()) {
      return up->objectName() + QLatin1Char('/') +
             QString::fromLatin1(widget->metaObject()->className());
    }
  }
  return QString::fromLatin1(widget->metaObject()->className());
}

// The widgets of `page` that Tab stops at, as Qt chooses them.
QSet<QWidget*> stopsOf(QWidget* page) {
  QSet<QWidget*> stops;
  for (QWidget* widget : page->findChildren<QWidget*>()) {
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr &&
        widget->isVisibleTo(page->window()) && widget->isEnabled()) {
      stops.insert(widget);
    }
  }
  return stops;
}

class FabTabOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir_.filePath("quenvar.sqlite").toStdString();
    {
      auto db = std::make_shared<AppDatabase>(path);
      book_ = runToCompletion(demo_book::seed(*db, "fa"));
      db->close();
    }
    const AppSettings stored = AppSettings()
                                   .withLanguage(AppLanguage::dari)
                                   .withServerUrl(server_.url())
                                   .withDeviceOwnerName(std::string("Karim"))
                                   .withSelectedBusinessId(book_.businessId);
    app_ = startApp(path, stored, {1000, 800},
                    {clockProvider.overrideWithValue(demo_book::demoClock())});
    QApplication::setActiveWindow(app_.window->window());
    pump();
  }

  void TearDown() override {
    app_.window.reset();
    app_.root.reset();
  }

  QTemporaryDir dir_;
  TestServer server_;
  demo_book::DemoBook book_;
  StartedApp app_;
};

TEST_F(FabTabOrderTest, TabReachesTheFloatingButtonAfterEveryOtherStopOfThePage) {
  const QStringList locations = {
      QStringLiteral("/settings/items"),         QStringLiteral("/settings/categories"),
      QStringLiteral("/settings/cash-accounts"), QStringLiteral("/settings/currencies"),
      QStringLiteral("/settings/currencies/USD"), QStringLiteral("/customers"),
      QStringLiteral("/suppliers"),               QStringLiteral("/businesses"),
  };
  Router* router = app_.view->app()->router();
  for (const QString& location : locations) {
    SCOPED_TRACE(location.toStdString());
    router->go(location);
    ASSERT_TRUE(waitForPageData(20s));
    pump();
    QWidget* page = router->currentPage();
    ASSERT_NE(page, nullptr);
    auto* frame = page->findChild<PageFrame*>();
    ASSERT_NE(frame, nullptr);
    QWidget* fab = frame->floatingActionButton();
    ASSERT_TRUE(fab != nullptr && fab->isVisible()) << "the page shows a floating button";

    // From the page's first stop (the one Tab reaches from the page itself) to the last one
    // before Tab leaves the page.
    page->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    pump();
    QList<QWidget*> walked;
    for (int i = 0; i < 120; ++i) {
      QWidget* focus = QApplication::focusWidget();
      if (focus == nullptr || !page->isAncestorOf(focus) || walked.contains(focus)) break;
      walked.push_back(focus);
      QTest::keyClick(focus, Qt::Key_Tab);
      pump();
    }
    QStringList names;
    for (const QWidget* stop : walked) names << nameOf(stop);
    const std::string order = names.join(QStringLiteral(", ")).toStdString();
    ASSERT_GE(walked.size(), 2) << order;
    EXPECT_EQ(nameOf(walked.back()).toStdString(), nameOf(fab).toStdString()) << order;
    // Every stop of the page, each once.
    QStringList reached = names;
    QStringList all;
    for (const QWidget* stop : stopsOf(page)) all << nameOf(stop);
    reached.sort();
    all.sort();
    EXPECT_EQ(reached.join(QStringLiteral(", ")).toStdString(),
              all.join(QStringLiteral(", ")).toStdString());
  }
}

}  // namespace
}  // namespace quenvar::testing
