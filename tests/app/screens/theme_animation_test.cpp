// The change between the light and the dark theme: the colours move linearly over 200 ms, the
// pages stay as they are.
#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "services/settings_repository.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;

// Drives Qt's animations on a virtual clock while it is installed.
class VirtualAnimationDriver final : public QAnimationDriver {
 public:
  // The driver is installed for exactly the object's lifetime. The tests make it a local before
  // start(), so the application's animations run on this clock from the first, and it is gone
  // again before TearDown closes the window.
  VirtualAnimationDriver() { install(); }
  ~VirtualAnimationDriver() override { uninstall(); }

  // The clock has to move before advance(), because Qt's animation timer reads elapsed() during
  // that call. pump() then handles the events this leaves, so the caller can check the result at
  // once.
  void advanceBy(std::chrono::milliseconds by) {
    now_ += by.count();
    advance();
    pump();
  }
  // Milliseconds since the driver was made. Only advanceBy moves them, so a slow machine cannot
  // shift the colours a test expects.
  qint64 elapsed() const override { return now_; }

 private:
  qint64 now_ = 0;
};

// The colour halfway between a and b, channel by channel.
QColor halfway(const QColor& a, const QColor& b) { return QuenvarColors::lerpColor(a, b, 0.5); }

// The two themes differ in language and text scale as well as in brightness, so a value taken from
// the target can be told from one kept from the source.
TEST(ThemeAnimationTest, LerpThemeMovesEveryColourAndTakesTheRestFromTheTarget) {
  const QuenvarTheme light = buildTheme(AppLanguage::dari, Brightness::light);
  const QuenvarTheme dark = buildTheme(AppLanguage::english, Brightness::dark, 1.3);

  const QuenvarTheme start = lerpTheme(light, dark, 0.0);
  EXPECT_EQ(start.scheme.surface, light.scheme.surface);
  EXPECT_EQ(start.palette.color(QPalette::Window), light.palette.color(QPalette::Window));
  const QuenvarTheme end = lerpTheme(light, dark, 1.0);
  EXPECT_EQ(end.scheme.surface, dark.scheme.surface);
  EXPECT_EQ(end.styleSheet, dark.styleSheet);
  EXPECT_EQ(end.palette, dark.palette);

  const QuenvarTheme middle = lerpTheme(light, dark, 0.5);
  EXPECT_EQ(middle.scheme.surface, halfway(light.scheme.surface, dark.scheme.surface));
  EXPECT_EQ(middle.scheme.primary, halfway(light.scheme.primary, dark.scheme.primary));
  // QPalette::Text is filled from the scheme's onSurface, so the palette has to follow the mixed
  // scheme and not switch with the brightness.
  EXPECT_EQ(middle.palette.color(QPalette::Text),
            halfway(light.scheme.onSurface, dark.scheme.onSurface));
  EXPECT_TRUE(
      middle.styleSheet.contains(cssColor(halfway(light.scheme.surface, dark.scheme.surface))));
  // Language, brightness, fonts and text scale are the target's from the start.
  EXPECT_EQ(middle.language, AppLanguage::english);
  EXPECT_EQ(middle.brightness, Brightness::dark);
  EXPECT_EQ(middle.font, dark.font);
  // Checked on the theme at 0.0, where a text scale mixed like the colours would still be the
  // light theme's.
  EXPECT_EQ(start.textScale, 1.3);
}

class ThemeAnimationAppTest : public ::testing::Test {
 protected:
  // Window first, then root: the same order the members' own destruction would give. The directory
  // with the database file goes last.
  void TearDown() override {
    window_.reset();
    root_.reset();
  }

  // Starts the application on a database file in this test's own directory. The root and the
  // window move into the fixture, which keeps the returned view usable until TearDown; the caller
  // does not own it.
  AppRootView* start(const AppSettings& stored) {
    const std::string path = dir_.filePath("quenvar.sqlite").toStdString();
    StartedApp app = startApp(path, stored, QSize(800, 600));
    root_ = std::move(app.root);
    window_ = std::move(app.window);
    return app.view;
  }

  // Needs start() first, since it writes through the root's container. It returns once the change
  // is stored and the events it caused are handled, but no animation time has passed by then.
  void update(SettingsController::Change change) {
    runToCompletion(updateAppSettings(*root_->container(), std::move(change)));
    pump();
  }

  QTemporaryDir dir_;
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> window_;
};

TEST_F(ThemeAnimationAppTest, ASwitchToDarkMovesTheColoursOver200MillisecondsKeepingThePage) {
  VirtualAnimationDriver driver;
  AppRootView* view = start(AppSettings()
                                .withLanguage(AppLanguage::english)
                                .withServerUrl(std::string())
                                .withThemeMode(ThemeMode::light));
  const QuenvarTheme light = buildTheme(AppLanguage::english, Brightness::light);
  const QuenvarTheme dark = buildTheme(AppLanguage::english, Brightness::dark);
  // The first theme comes at once.
  EXPECT_FALSE(themeAnimating());
  EXPECT_EQ(appliedTheme()->scheme.surface, light.scheme.surface);
  // A QPointer turns null when its object is destroyed, so a rebuilt page could not pass below by
  // landing on the old address.
  QPointer<QuenvarApp> app = view->app();
  QPointer<QWidget> page = view->app()->router()->currentPage();
  const QString location = view->app()->router()->currentLocation();

  update([](const AppSettings& s) { return s.withThemeMode(ThemeMode::dark); });
  EXPECT_TRUE(themeAnimating());
  EXPECT_EQ(targetTheme()->brightness, Brightness::dark);
  // The target is dark already, but the clock still stands at the animation's start, so the
  // colours shown are the light ones.
  EXPECT_EQ(appliedTheme()->scheme.surface, light.scheme.surface);

  // Halfway through time, halfway between the colours (linear), in the palette and the style
  // sheet alike.
  driver.advanceBy(100ms);
  EXPECT_TRUE(themeAnimating());
  const QColor middle = halfway(light.scheme.surface, dark.scheme.surface);
  EXPECT_EQ(appliedTheme()->scheme.surface, middle);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), middle);
  EXPECT_TRUE(qApp->styleSheet().contains(cssColor(middle)));
  // If the middle equalled either end, the halfway checks above would prove nothing.
  EXPECT_NE(middle, light.scheme.surface);
  EXPECT_NE(middle, dark.scheme.surface);

  driver.advanceBy(100ms);
  EXPECT_FALSE(themeAnimating());
  EXPECT_EQ(appliedTheme()->scheme.surface, dark.scheme.surface);
  // The whole palette and style sheet are compared: the animation has to end on the dark theme
  // itself, not on a mix close to it.
  EXPECT_EQ(QApplication::palette(), dark.palette);
  EXPECT_EQ(qApp->styleSheet(), dark.styleSheet);

  // Nothing was rebuilt.
  EXPECT_EQ(view->app(), app.data());
  EXPECT_FALSE(page.isNull());
  EXPECT_EQ(view->app()->router()->currentPage(), page.data());
  EXPECT_EQ(view->app()->router()->currentLocation(), location);
}

TEST_F(ThemeAnimationAppTest, AChangeWhileMovingStartsFromTheColoursShown) {
  VirtualAnimationDriver driver;
  start(AppSettings()
            .withLanguage(AppLanguage::dari)
            .withServerUrl(std::string())
            .withThemeMode(ThemeMode::light));
  const QuenvarTheme light = buildTheme(AppLanguage::dari, Brightness::light);
  const QuenvarTheme dark = buildTheme(AppLanguage::dari, Brightness::dark);
  update([](const AppSettings& s) { return s.withThemeMode(ThemeMode::dark); });
  // 50 of 200 ms is a quarter of the way, hence the 0.25 below.
  driver.advanceBy(50ms);
  const QColor quarter = QuenvarColors::lerpColor(light.scheme.surface, dark.scheme.surface, 0.25);
  EXPECT_EQ(appliedTheme()->scheme.surface, quarter);

  // Back to light: from the quarter colour, another 200 ms.
  update([](const AppSettings& s) { return s.withThemeMode(ThemeMode::light); });
  EXPECT_EQ(appliedTheme()->scheme.surface, quarter);
  driver.advanceBy(100ms);
  // The way back takes the full 200 ms, not the 50 ms spent so far. After 100 ms the surface is
  // halfway from the quarter colour to light, about an eighth of the way to dark.
  EXPECT_EQ(appliedTheme()->scheme.surface, halfway(quarter, light.scheme.surface));
  driver.advanceBy(100ms);
  EXPECT_FALSE(themeAnimating());
  EXPECT_EQ(QApplication::palette(), light.palette);

  // A change that moves no colour (the language) applies at once; the font follows it.
  update([](const AppSettings& s) { return s.withLanguage(AppLanguage::english); });
  // No advanceBy comes before this check: the clock stands still, so the language can only have
  // been applied directly.
  EXPECT_FALSE(themeAnimating());
  EXPECT_EQ(appliedTheme()->fontFamilies.front(), "Noto Sans");
}

}  // namespace
}  // namespace quenvar
