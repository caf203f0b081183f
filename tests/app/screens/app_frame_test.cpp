// The application frame over a real database in a temporary folder: start-up through the root
// and the router, the adaptive shell, right-to-left languages, a restore, the busy-action binding.
#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/app_shell.h"
#include "app/screens/quenvar_app.h"
#include "database/app_database.h"
#include "ledger/local/engine_device_ledger.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "services/settings_repository.h"
#include "services/shared_providers.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "tools/render_command.h"
#include "ui/forms/busy_action_binding.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;

QCoro::Task<void> waitForFlag(std::shared_ptr<bool> flag) {
  while (!*flag) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

QCoro::Task<void> failWith(std::string message) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  throw std::runtime_error(message);
}

class AppFrameTest : public ::testing::Test {
 protected:
  void TearDown() override {
    window_.reset();
    root_.reset();
  }

  std::string path() const { return dir_.filePath("quenvar.sqlite").toStdString(); }

  // Starts the application as the entry point does: settings stored, start-up, root, view.
  AppRootView* start(const AppSettings& stored, QSize size = {1000, 700}) {
    StartedApp app = startApp(path(), stored, size);
    root_ = std::move(app.root);
    window_ = std::move(app.window);
    return app.view;
  }

  Router* router(AppRootView* view) const { return view->app()->router(); }

  // Settings of a device owner with a device-mode business of this database selected (the shell
  // clears a selection that the business list does not hold).
  AppSettings deviceOwner(AppLanguage language = AppLanguage::english) {
    std::string id;
    {
      auto db = std::make_shared<AppDatabase>(path());
      EngineDeviceLedger ledger(*db);
      id = runToCompletion(ledger.createBusiness("AFN", 1, std::nullopt, "Kabul Traders"));
      db->close();
    }
    return AppSettings()
        .withLanguage(language)
        .withServerUrl(std::string())
        .withDeviceOwnerName(std::string("Owner"))
        .withSelectedBusinessId(id);
  }

  QTemporaryDir dir_;
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> window_;
};

TEST_F(AppFrameTest, StartsOnTheSplashThenTheFirstScreenTheRedirectAllows) {
  // The router starts at "/" (the splash page); with no server and no owner name the redirect
  // decides the welcome page.
  AppRootView* view = start(AppSettings().withServerUrl(std::string()));
  ASSERT_NE(view->app(), nullptr);
  EXPECT_EQ(router(view)->currentLocation(), "/welcome");
  EXPECT_TRUE(exists("welcome"));
  EXPECT_FALSE(exists("router.placeholder"));

  // The splash is the page of "/" while the session loads: a navigation there shows it.
  EXPECT_EQ(view->app()->settings().language(), AppLanguage::dari);
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

TEST_F(AppFrameTest, SettingsChangesReachTheRedirectAndTheTheme) {
  AppRootView* view =
      start(AppSettings().withServerUrl(std::string()).withLanguage(AppLanguage::english));
  EXPECT_EQ(router(view)->currentLocation(), "/welcome");
  // The name every title bar shows, not the program's file name.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Tolumbra");
  auto update = [this](SettingsController::Change change) {
    runToCompletion(updateAppSettings(*root_->container(), std::move(change)));
    pump();
  };

  // An owner name re-runs the redirect: home without a business is the business list.
  update([](const AppSettings& s) { return s.withDeviceOwnerName(std::string("Owner")); });
  EXPECT_EQ(router(view)->currentLocation(), "/businesses");
  const std::string business =
      runToCompletion(createAppLocalBusiness(*root_->container(), "AFN", 1, "Kabul Traders"));
  update([business](const AppSettings& s) { return s.withSelectedBusinessId(business); });
  router(view)->go("/customers");
  pump();
  EXPECT_EQ(router(view)->currentLocation(), "/customers");

  // The theme and the language follow at once, without restarting the router.
  update([](const AppSettings& s) {
    return s.withThemeMode(ThemeMode::dark).withLanguage(AppLanguage::pashto);
  });
  EXPECT_EQ(appliedTheme()->brightness, Brightness::dark);
  EXPECT_EQ(appliedTheme()->language, AppLanguage::pashto);
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(router(view)->currentLocation(), "/customers");
  EXPECT_EQ(textOf("shell.tab.customers"), QString::fromUtf8("پېرودونکي"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8("تولمبرا"));
  EXPECT_EQ(window_->window()->windowTitle(), QString::fromUtf8("تولمبرا"));

  // Clearing the selection sends every page outside the business list there.
  update([](const AppSettings& s) { return s.withSelectedBusinessId(std::nullopt); });
  EXPECT_EQ(router(view)->currentLocation(), "/businesses");
}

TEST_F(AppFrameTest, TheShellShowsARailFrom840AndABottomBarBelow) {
  const struct {
    int width;
    bool rail;
    bool extended;
  } cases[] = {{839, false, false}, {840, true, false}, {1099, true, false}, {1100, true, true}};
  AppRootView* view = start(deviceOwner(), {1200, 700});
  router(view)->go("/dashboard");
  pump();
  auto* shell = qobject_cast<AppShell*>(router(view)->shell());
  ASSERT_NE(shell, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    window_->window()->resize(c.width, 700);
    pump();
    EXPECT_EQ(shell->wide(), c.rail);
    EXPECT_EQ(shell->railExtended(), c.extended);
    EXPECT_EQ(exists("shell.rail"), c.rail);
    EXPECT_EQ(exists("shell.bottomBar"), !c.rail);
    EXPECT_EQ(exists("shell.rail.name"), c.extended);
    EXPECT_EQ(findAll<QToolButton>("shell.tab.").size(), 6);
    EXPECT_TRUE(exists("shell.search"));
    EXPECT_TRUE(exists("shell.connectivity"));
    EXPECT_EQ(textOf("shell.businessSelector"), "Kabul Traders");
    // No rail label is cut, "Transactions" included.
    if (c.rail) {
      for (QToolButton* tab : findAll<QToolButton>("shell.tab.")) {
        if (tab->property("shellArea").toString() != "rail") continue;
        EXPECT_LE(tab->fontMetrics().horizontalAdvance(tab->text()), tab->width() - 12)
            << tab->text().toStdString();
      }
    }
  }
  // Online until the platform says otherwise (no plug-in here); a device book's chip says where
  // its book is rather than "Online".
  EXPECT_TRUE(shell->online());
  EXPECT_TRUE(shell->deviceBook());
  EXPECT_EQ(textOf("shell.connectivity"), "On this device");
}

TEST_F(AppFrameTest, TabsKeepTheirStacksAndTheCurrentTabGoesBackToItsFirstPage) {
  AppRootView* view = start(deviceOwner());
  Router* r = router(view);
  r->go("/customers");
  pump();
  r->push("/customers/p-1");
  pump();
  r->push("/customers/p-1/payment");
  pump();
  EXPECT_EQ(r->currentLocation(), "/customers/p-1/payment");

  tap("shell.tab.reports");
  EXPECT_EQ(r->currentLocation(), "/reports");
  EXPECT_TRUE(find<QToolButton>("shell.tab.reports")->isChecked());
  tap("shell.tab.customers");
  EXPECT_EQ(r->currentLocation(), "/customers/p-1/payment");
  tap("shell.tab.customers");
  EXPECT_EQ(r->currentLocation(), "/customers");
  // A click on the selected destination leaves it selected, as often as it is clicked.
  for (int click = 0; click < 2; ++click) {
    EXPECT_TRUE(find<QToolButton>("shell.tab.customers")->isChecked()) << click;
    EXPECT_FALSE(find<QToolButton>("shell.tab.reports")->isChecked()) << click;
    tap("shell.tab.customers");
    EXPECT_EQ(r->currentLocation(), "/customers");
  }
  EXPECT_TRUE(find<QToolButton>("shell.tab.customers")->isChecked());

  tap("shell.search");
  EXPECT_EQ(r->currentLocation(), "/dashboard/search");
}

// Counts the paint events a widget receives while it is watched.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintCounter() override {
    if (widget_) widget_->removeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return QObject::eventFilter(watched, event);
  }
  int count = 0;

 private:
  QPointer<QWidget> widget_;
};

QImage iconImage(const QToolButton* button) {
  return button->icon().pixmap(button->iconSize()).toImage();
}

TEST_F(AppFrameTest, ATabSwitchRedrawsTheTwoDestinationsThatChangedAndNothingElseOfTheBars) {
  AppRootView* view = start(deviceOwner(), {1200, 700});
  Router* r = router(view);
  r->go("/dashboard");
  pump();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_->window()));
  pump();
  const QStringList tabs = {"dashboard",    "customers", "suppliers",
                            "transactions", "reports",   "settings"};
  auto railTab = [&](const QString& name) {
    for (QToolButton* tab : findAll<QToolButton>("shell.tab." + name)) {
      if (tab->property("shellArea").toString() == "rail") return tab;
    }
    return static_cast<QToolButton*>(nullptr);
  };
  // The icons as the start draws them: the dashboard selected, every other one not.
  std::vector<QImage> atStart;
  for (const QString& name : tabs) {
    ASSERT_NE(railTab(name), nullptr) << name.toStdString();
    atStart.push_back(iconImage(railTab(name)));
  }

  for (const auto& [from, to] : {std::pair{0, 4}, std::pair{4, 1}}) {
    SCOPED_TRACE(tabs[to].toStdString());
    std::vector<std::unique_ptr<PaintCounter>> painted;
    for (const QString& name : tabs)
      painted.push_back(std::make_unique<PaintCounter>(railTab(name)));
    PaintCounter search(find("shell.search"));
    PaintCounter chip(find("shell.connectivity"));
    PaintCounter selector(find("shell.businessSelector"));
    r->go("/" + tabs[to]);
    pump();
    pump();
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
      SCOPED_TRACE(tabs[i].toStdString());
      EXPECT_EQ(railTab(tabs[i])->isChecked(), i == to);
      EXPECT_EQ(painted[i]->count > 0, i == from || i == to);
    }
    EXPECT_EQ(search.count + chip.count + selector.count, 0);
  }
  // Each icon shows whether its destination is the selected one (customers now).
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
    SCOPED_TRACE(tabs[i].toStdString());
    const bool drawnAsAtStart = iconImage(railTab(tabs[i])) == atStart[i];
    EXPECT_EQ(drawnAsAtStart, i != 0 && i != 1);
  }
}

// The tab icons a switch of destination paints are pictures drawn ahead (tabIconsPainted): in the
// bottom bar, the narrow rail and the extended rail (whose buttons draw their icon into a picture
// beside the label), in either direction, the selected destination's and the others', so the
// switch draws none. A wrong colour, fill, size or ratio would make the switch draw it anew.
TEST_F(AppFrameTest, EveryTabIconASwitchPaintsIsAPictureDrawnAhead) {
  for (const AppLanguage language : {AppLanguage::dari, AppLanguage::english}) {
    AppRootView* view = start(deviceOwner(language), {1200, 700});
    Router* r = router(view);
    r->go("/dashboard");
    pump();
    auto* shell = qobject_cast<AppShell*>(r->shell());
    ASSERT_NE(shell, nullptr);
    for (const int width : {800, 1000, 1200}) {
      SCOPED_TRACE(width);
      window_->window()->resize(width, 700);
      pump();
      const AppShell::TabIcons icons = shell->tabIconsPainted();
      ASSERT_EQ(icons.pictures.size(), 12);
      QSet<qint64> ahead;
      for (const LineIconPicture& picture : icons.pictures) {
        ahead.insert(drawLineIconAhead(picture, icons.ratio).cacheKey());
      }
      const QString area = shell->wide() ? QStringLiteral("rail") : QStringLiteral("bottom");
      for (const QString& to :
           {QStringLiteral("customers"), QStringLiteral("reports"), QStringLiteral("dashboard")}) {
        r->go("/" + to);
        pump();
        int checked = 0;
        for (QToolButton* tab : findAll<QToolButton>("shell.tab.")) {
          if (tab->property("shellArea").toString() != area) continue;
          ++checked;
          const int size = icons.pictures.front().size;
          EXPECT_TRUE(ahead.contains(tab->icon().pixmap(QSize(size, size), icons.ratio).cacheKey()))
              << to.toStdString() << ": " << tab->objectName().toStdString();
        }
        EXPECT_EQ(checked, 6);
      }
    }
    TearDown();
  }
}

TEST_F(AppFrameTest, DariAndPashtoLayOutRightToLeft) {
  const struct {
    AppLanguage language;
    Qt::LayoutDirection direction;
    const char* dashboard;
  } cases[] = {{AppLanguage::dari, Qt::RightToLeft, "داشبورد"},
               {AppLanguage::pashto, Qt::RightToLeft, "ډشبورډ"},
               {AppLanguage::english, Qt::LeftToRight, "Dashboard"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.language));
    AppRootView* view = start(deviceOwner(c.language), {1000, 700});
    router(view)->go("/dashboard");
    pump();
    EXPECT_EQ(QGuiApplication::layoutDirection(), c.direction);
    EXPECT_EQ(view->app()->layoutDirection(), c.direction);
    EXPECT_EQ(textOf("shell.tab.dashboard"), QString::fromUtf8(c.dashboard));
    // The rail sits at the start side: the right edge in right-to-left languages.
    QWidget* rail = find("shell.rail");
    ASSERT_NE(rail, nullptr);
    const int x = rail->mapTo(window_->window(), QPoint(0, 0)).x();
    if (c.direction == Qt::RightToLeft) {
      EXPECT_GT(x, 500);
    } else {
      EXPECT_EQ(x, 0);
    }
    TearDown();
    dir_.remove();
    ASSERT_TRUE(QDir().mkpath(dir_.path()));
  }
}

TEST_F(AppFrameTest, ARestoreShowsTheProgressViewThenARebuiltApp) {
  AppRootView* view = start(deviceOwner());
  router(view)->go("/customers");
  pump();
  QPointer<QuenvarApp> first = view->app();
  bool progressDuringRestore = false;
  QObject::connect(root_.get(), &AppRootState::restoreStarted, [&] {
    progressDuringRestore =
        view->app() == nullptr && view->restoringView() != nullptr && first.isNull();
  });
  // A copy of this very database, as a backup would give it.
  const QString copy = QString::fromStdString(path()) + ".copy";
  runToCompletion(root_->database()->run([](Sql&) {}));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(path()), copy));
  RestoreDatabase restore = appRestore(*root_->container());
  QCoro::Task<void> task = restore(copy.toStdString());
  pump();
  EXPECT_TRUE(progressDuringRestore);
  EXPECT_TRUE(exists("app.restoring") || view->app() != nullptr);
  ASSERT_TRUE(waitUntil([&] { return view->app() != nullptr; }));
  runToCompletion(std::move(task));
  pump();
  EXPECT_EQ(root_->generation(), 1);
  EXPECT_FALSE(exists("app.restoring"));
  EXPECT_TRUE(first.isNull());
  // The new router started over at "/" and the redirect led home.
  EXPECT_EQ(router(view)->currentLocation(), "/dashboard");
}

TEST_F(AppFrameTest, BusyActionBindingDisablesTheButtonsOnceAndReportsFailures) {
  ScreenWindow window(AppLanguage::english);
  auto* form = window.setContent(new QWidget);
  auto* save = new QPushButton("Save", form);
  save->setObjectName("form.save");
  auto* busy = new BusyActionBinding(form);
  busy->bindButton(save);

  std::shared_ptr<bool> release = std::make_shared<bool>(false);
  int started = 0;
  auto slow = [&started, release]() -> QCoro::Task<void> {
    ++started;
    return waitForFlag(release);
  };
  QCoro::Task<bool> first = busy->run(slow, QStringLiteral("Saved"));
  QCoro::Task<bool> second = busy->run(slow, QStringLiteral("Saved"));
  EXPECT_FALSE(runToCompletion(std::move(second)));
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(save->isEnabled());
  *release = true;
  EXPECT_TRUE(runToCompletion(std::move(first)));
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(textsIn(window.window()).contains("Saved"));

  auto failing = []() -> QCoro::Task<void> { return failWith("disk full"); };
  EXPECT_FALSE(runToCompletion(busy->run(failing, QStringLiteral("Saved"))));
  EXPECT_TRUE(save->isEnabled());
}

}  // namespace
}  // namespace quenvar
