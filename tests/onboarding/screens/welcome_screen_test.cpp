// The first start of a device without a server, over a real database in a temporary folder: the
// welcome pages, the owner page and what the router does once the owner name is stored.
#include "onboarding/screens/welcome_screen.h"
#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "authentication/screens/language_menu.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "services/settings_repository.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;

// Tests call start() before anything else, since it sets view_ and the other helpers depend on the
// running app. dir_ outlives the window and the root because members are destroyed in reverse
// order, so the database's folder goes last.
class WelcomeScreenTest : public ::testing::Test {
 protected:
  // Also called by hand between two starts inside one test. The automatic call afterwards finds
  // empty pointers, on which reset does nothing.
  void TearDown() override {
    window_.reset();
    root_.reset();
  }

  std::string path() const { return dir_.filePath("quenvar.sqlite").toStdString(); }

  // Starts the application as the entry point does, on a device without a server.
  AppRootView* start(AppLanguage language = AppLanguage::english, QSize size = {900, 760}) {
    const AppSettings stored = AppSettings().withServerUrl(std::string()).withLanguage(language);
    StartedApp app = startApp(path(), stored, size);
    root_ = std::move(app.root);
    window_ = std::move(app.window);
    view_ = app.view;
    return view_;
  }

  Router* router() const { return view_->app()->router(); }
  WelcomeScreen* screen() const { return find<WelcomeScreen>("welcome"); }
  std::optional<std::string> ownerInMemory() const {
    return view_->app()->settings().deviceOwnerName();
  }
  // Loads from the app's database and not from memory, so a save still under way shows as nullopt;
  // a caller that expects a new name polls this.
  std::optional<std::string> ownerStored() const {
    return runToCompletion(SettingsRepository(root_->database()).load()).deviceOwnerName();
  }

  // Waits for the pager to settle on `page`.
  static bool settlesOn(WelcomeScreen* screen, int page) {
    // Both conditions are needed. The index changes only when a slide ends, so after a short drag
    // from page 0 it equals 0 the whole time and animating() alone tells that the spring back is
    // over. The 60 seconds are an upper limit, not a delay.
    return waitUntil([&] { return !screen->animating() && screen->pageIndex() == page; }, 60s);
  }

  void toOwnerPage() {
    tap("welcome.skip");
    ASSERT_TRUE(settlesOn(screen(), WelcomeScreen::kOwnerPage));
  }

  QTemporaryDir dir_;
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> window_;
  AppRootView* view_ = nullptr;
};

TEST_F(WelcomeScreenTest, NextTurnsThePagesAndTheDotsFollow) {
  start();
  EXPECT_EQ(router()->currentLocation(), "/welcome");
  WelcomeScreen* welcome = screen();
  ASSERT_NE(welcome, nullptr);
  QWidget* dots = find("welcome.dots");
  EXPECT_EQ(welcome->pageIndex(), 0);
  EXPECT_EQ(dots->property("current").toInt(), 0);
  EXPECT_EQ(textOf("welcome.title.0"), "Your shop's books, in your pocket");
  EXPECT_TRUE(exists("languageMenu"));

  const char* titles[] = {"A sale in a few seconds", "Safe and private"};
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    tap("welcome.next");
    // The index follows when the slide ends, not when it begins.
    EXPECT_TRUE(welcome->animating());
    EXPECT_EQ(welcome->pageIndex(), page - 1);
    ASSERT_TRUE(settlesOn(welcome, page));
    EXPECT_EQ(dots->property("current").toInt(), page);
    EXPECT_EQ(textOf(QStringLiteral("welcome.title.%1").arg(page)), titles[page - 1]);
    // Only the page in view is shown.
    EXPECT_FALSE(exists(QStringLiteral("welcome.title.%1").arg(page - 1)));
    EXPECT_TRUE(exists("welcome.skip"));
    EXPECT_TRUE(exists("welcome.next"));
  }
  // The third tap goes from page 2 to the owner page, the last one, with index 3. Skip and Next
  // have nowhere to lead from there and vanish.
  tap("welcome.next");
  ASSERT_TRUE(settlesOn(welcome, WelcomeScreen::kOwnerPage));
  EXPECT_FALSE(exists("welcome.skip"));
  EXPECT_FALSE(exists("welcome.next"));
  EXPECT_EQ(dots->property("current").toInt(), 3);
  EXPECT_EQ(router()->currentLocation(), "/welcome");
}

TEST_F(WelcomeScreenTest, SkipLeadsToTheOwnerPageAndTurningBackShowsSkipAndNextAgain) {
  start();
  WelcomeScreen* welcome = screen();
  tap("welcome.skip");
  ASSERT_TRUE(settlesOn(welcome, WelcomeScreen::kOwnerPage));
  EXPECT_TRUE(exists("welcome.ownerName"));
  EXPECT_TRUE(exists("welcome.start"));
  EXPECT_TRUE(exists("welcome.server"));
  EXPECT_FALSE(exists("welcome.skip"));
  EXPECT_FALSE(exists("welcome.next"));

  // The left arrow turns back in English (the focus is not in the text field).
  find("welcome.start")->setFocus();
  pressKey(find("welcome.start"), Qt::Key_Left);
  // Back means one page, from 3 to 2, not to page 0 from where Skip had jumped.
  ASSERT_TRUE(settlesOn(welcome, 2));
  EXPECT_TRUE(exists("welcome.skip"));
  EXPECT_TRUE(exists("welcome.next"));
  EXPECT_EQ(find("welcome.dots")->property("current").toInt(), 2);
}

TEST_F(WelcomeScreenTest, ADragTurnsThePageAndAShortOneSpringsBack) {
  start();
  WelcomeScreen* welcome = screen();
  QLabel* title = find<QLabel>("welcome.title.0");
  ASSERT_NE(title, nullptr);
  // Drag lengths below are shares of this width: at 900, width / 10 is 90 and width * 2 / 5 is
  // 360.
  const int width = find("welcome.page.0")->width();
  // Plays a whole press, move and release. sendEvent delivers at once to the given widget, so the
  // drag starts on a label inside the page and still has to turn the pager. The button arguments
  // follow Qt's rule: a move names no button but reports the left one as held, a release names the
  // left one and reports none held. A negative dx moves left.
  auto drag = [&](QWidget* on, int dx) {
    const QPointF from = QPointF(on->rect().center());
    const QPointF to = from + QPointF(dx, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, on->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &press);
    QMouseEvent move(QEvent::MouseMove, to, on->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(on, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, on->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &release);
  };
  drag(title, -width / 10);  // a tenth of a page: back to where it was
  ASSERT_TRUE(settlesOn(welcome, 0));
  // Exactly 0.0, so the spring back leaves no fraction of a page over.
  EXPECT_EQ(welcome->position(), 0.0);
  drag(title, -width * 2 / 5);  // to the left: the next page in English
  ASSERT_TRUE(settlesOn(welcome, 1));
  EXPECT_EQ(find("welcome.dots")->property("current").toInt(), 1);
  // Page 1's title is used because page 0's is out of view by now; the drag to the right turns
  // back.
  drag(find("welcome.title.1"), width * 2 / 5);
  ASSERT_TRUE(settlesOn(welcome, 0));
}

TEST_F(WelcomeScreenTest, ABlankNameIsRefusedAndATrimmedNameLeavesForTheBusinessList) {
  start();
  toOwnerPage();
  for (const char* blank : {"", "   "}) {
    SCOPED_TRACE(blank);
    typeText("welcome.ownerName", QString::fromUtf8(blank));
    tap("welcome.start");
    EXPECT_EQ(textOf("welcome.ownerName.error"), "This field is required");
    EXPECT_EQ(router()->currentLocation(), "/welcome");
    EXPECT_EQ(ownerInMemory(), std::nullopt);
  }
  EXPECT_EQ(ownerStored(), std::nullopt);

  // Typing again takes the error away.
  typeText("welcome.ownerName", "  Sara  ");
  EXPECT_FALSE(exists("welcome.ownerName.error"));
  tap("welcome.start");
  pump();
  EXPECT_EQ(router()->currentLocation(), "/businesses");
  EXPECT_EQ(ownerInMemory(), std::optional<std::string>("Sara"));
  // Route and memory are right after one pump, while the written name is waited for, as the save
  // may finish later.
  ASSERT_TRUE(waitUntil([&] { return ownerStored() == std::optional<std::string>("Sara"); }));
  EXPECT_FALSE(exists("welcome"));
}

TEST_F(WelcomeScreenTest, EnterInTheNameFieldActsAsStart) {
  start();
  toOwnerPage();
  QLineEdit* field = find<QLineEdit>("welcome.ownerName");
  ASSERT_NE(field, nullptr);
  // The field is still empty, so Return has to give the same refusal as a tap on welcome.start.
  pressKey(field, Qt::Key_Return);
  EXPECT_EQ(textOf("welcome.ownerName.error"), "This field is required");
  EXPECT_EQ(router()->currentLocation(), "/welcome");

  typeText(field, " Omid");
  pressKey(field, Qt::Key_Return);
  pump();
  EXPECT_EQ(router()->currentLocation(), "/businesses");
  EXPECT_EQ(ownerInMemory(), std::optional<std::string>("Omid"));
}

TEST_F(WelcomeScreenTest, ConnectToAServerOpensTheServerScreenAndBackReturnsToTheOwnerPage) {
  start();
  toOwnerPage();
  WelcomeScreen* welcome = screen();
  typeText("welcome.ownerName", "Sara");
  tap("welcome.server");
  EXPECT_EQ(router()->currentLocation(), "/server");
  EXPECT_FALSE(exists("welcome"));
  ASSERT_TRUE(router()->canPop());

  router()->pop();
  pump();
  EXPECT_EQ(router()->currentLocation(), "/welcome");
  // The same widget as before, not a rebuilt one: /server was opened on top of it, so the page
  // index and the typed name are still there. The name was never confirmed and therefore is not in
  // the settings.
  EXPECT_EQ(screen(), welcome);
  EXPECT_EQ(welcome->pageIndex(), WelcomeScreen::kOwnerPage);
  EXPECT_EQ(textOf("welcome.ownerName"), "Sara");
  EXPECT_EQ(ownerInMemory(), std::nullopt);
}

// A window 720 high: the owner page shows the way to a server and its hint without scrolling, in
// every language; a tall window keeps the brand block above the form.
TEST_F(WelcomeScreenTest, TheOwnerPageFitsAWindow720High) {
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::pashto, AppLanguage::english}) {
    SCOPED_TRACE(languageCode(language));
    // Each round starts a new application, which the TearDown at the end of the loop body closes
    // before the next.
    start(language, {800, 720});
    toOwnerPage();
    pump();
    QWidget* hint = find("welcome.serverHint");
    ASSERT_NE(hint, nullptr);
    // A QScrollArea is the parent of its viewport, which is the parent of the scrolled widget. The
    // card sits directly in that widget, so three steps up lead to the area; with another nesting
    // the cast gives null and the assertion below stops the test.
    auto* page = qobject_cast<QScrollArea*>(
        find("welcome.card")->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(page, nullptr);
    // A maximum of 0 means that there is nothing to scroll.
    EXPECT_EQ(page->verticalScrollBar()->maximum(), 0);
    // The hint's rectangle in viewport coordinates; contains needs the whole of it inside, not
    // just a corner.
    const QRect shown(hint->mapTo(page->viewport(), QPoint(0, 0)), hint->size());
    EXPECT_TRUE(page->viewport()->rect().contains(shown));
    TearDown();
  }
  start(AppLanguage::dari, {900, 1000});
  toOwnerPage();
  EXPECT_TRUE(find("brand.subtitle")->isVisible());
}

TEST_F(WelcomeScreenTest, DariAndPashtoLayThePagesOutRightToLeft) {
  const struct {
    AppLanguage language;
    Qt::LayoutDirection direction;
    const char* title;
  } cases[] = {
      {AppLanguage::dari, Qt::RightToLeft, "دفاتر دکان شما، در جیب شما"},
      {AppLanguage::pashto, Qt::RightToLeft, "ستاسو د دوکان کتابونه، ستاسو په جیب کې"},
      {AppLanguage::english, Qt::LeftToRight, "Your shop's books, in your pocket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.language));
    start(c.language);
    WelcomeScreen* welcome = screen();
    ASSERT_NE(welcome, nullptr);
    const bool rtl = c.direction == Qt::RightToLeft;
    EXPECT_EQ(welcome->layoutDirection(), c.direction);
    EXPECT_EQ(textOf("welcome.title.0"), QString::fromUtf8(c.title));
    // Left edge in the welcome screen's coordinates, which grow to the right in both layout
    // directions; -1 stands for a missing widget.
    auto xOf = [&](const char* key) {
      QWidget* w = find(key);
      return w == nullptr ? -1 : w->mapTo(welcome, QPoint(0, 0)).x();
    };
    // The top bar's actions and the Next button sit at the end side; the dots at the start.
    EXPECT_EQ(xOf("languageMenu") < xOf("welcome.skip"), rtl);
    // Comparing a comparison with rtl checks both directions in one line: in Dari Next must lie
    // left of the dots, in English the same comparison must come out false.
    EXPECT_EQ(xOf("welcome.next") < xOf("welcome.dots"), rtl);
    EXPECT_EQ(xOf("welcome.skip") < welcome->width() / 2, rtl);
    // The next page waits at the end side and slides in from there.
    QWidget* second = welcome->findChild<QWidget*>("welcome.page.1");
    // Negative in a right-to-left layout: page 1 waits on the left and, once settled, stands at x
    // 0 while page 0 has gone off to the right.
    EXPECT_EQ(second->geometry().x() < 0, rtl);
    tap("welcome.next");
    ASSERT_TRUE(settlesOn(welcome, 1));
    EXPECT_EQ(second->geometry().x(), 0);
    EXPECT_EQ(welcome->findChild<QWidget*>("welcome.page.0")->geometry().x() > 0, rtl);
    TearDown();
    // The next language begins with an empty folder and so a new database. The application is
    // closed first, and the folder is made again because remove takes the directory itself away.
    dir_.remove();
    ASSERT_TRUE(QDir().mkpath(dir_.path()));
  }
}

TEST_F(WelcomeScreenTest, TheLanguageMenuSwitchesTheLanguageAndTheReportLanguage) {
  start(AppLanguage::dari);
  auto* menu = find<LanguageMenu>("languageMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->text(), QString::fromUtf8("دری"));
  QStringList names;
  // The entries stand in the languages' own names, in the order Dari, Pashto, English, although
  // the app runs in Dari.
  for (QAction* action : menu->languages()->actions()) names << action->text();
  EXPECT_EQ(names, (QStringList{QString::fromUtf8("دری"), QString::fromUtf8("پښتو"),
                                QStringLiteral("English")}));

  // Triggers the action without opening the menu. menu is used again after the pump, so the switch
  // has to retranslate the existing widget rather than build a new one.
  menu->languages()->findChild<QAction*>("languageMenu.en")->trigger();
  pump();
  EXPECT_EQ(view_->app()->settings().language(), AppLanguage::english);
  EXPECT_EQ(view_->app()->settings().reportLanguage(), AppLanguage::english);
  EXPECT_EQ(menu->text(), "English");
  EXPECT_EQ(textOf("welcome.title.0"), "Your shop's books, in your pocket");
  EXPECT_EQ(screen()->layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(router()->currentLocation(), "/welcome");
  // The settings in memory change first; the write to the database is polled.
  EXPECT_TRUE(waitUntil([&] {
    return runToCompletion(SettingsRepository(root_->database()).load()).reportLanguage() ==
           AppLanguage::english;
  }));
}

}  // namespace
}  // namespace quenvar
