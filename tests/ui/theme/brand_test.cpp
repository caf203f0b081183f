// The logo, the brand block and the splash page.
#include "support/screens/screen_harness.h"
#include "ui/theme/quenvar_brand.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace quenvar {
namespace {

using namespace quenvar::testing;

// Checks painted output and laid-out geometry rather than internal state. The logo is painted
// straight into an off-screen image, while the brand block and the splash page are set as the
// content of a ScreenWindow, whose language, brightness and size drive the result. Child widgets
// are then looked up by object name, and their texts, boxes and rendered pixels are compared with
// fixed values or with the theme in force. Every pass of a loop builds its own window, so no state
// carries over from one language or brightness to the next.
TEST(LogoTest, PaintsANavySquareWithGreenBarsAndAWhiteTrendLine) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so without this fill the clear corner checked below
  // would prove nothing.
  image.fill(Qt::transparent);
  {
    // The inner block destroys the painter, which ends the painting before the pixels are read.
    QPainter painter(&image);
    paintQuenvarLogo(painter, 200);
  }
  // Rounded corners: the very corner stays clear.
  EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
  EXPECT_EQ(image.pixelColor(100, 8), QColor(0x0B, 0x1F, 0x3A));
  // The right bar is full green; the left one is paler (blended with the navy).
  const QColor right = image.pixelColor(146, 150);
  EXPECT_EQ(right, QColor(0x10, 0xB9, 0x81));
  const QColor left = image.pixelColor(54, 150);
  // Blending puts the left bar's green between the navy's 0x1F (31) and the full bar's 0xB9 (185),
  // so both bounds are checked instead of one exact shade.
  EXPECT_LT(left.green(), right.green());
  EXPECT_GT(left.green(), 0x1F);
  // The dot at the upper right end of the line is white.
  EXPECT_EQ(image.pixelColor(156, 48), QColor(Qt::white));
}

TEST(BrandTest, ShowsTheDisplayNameOfTheLanguage) {
  {
    ScreenWindow window(AppLanguage::english);
    window.setContent(new QuenvarBrand(QString("Books for small shops")));
    EXPECT_EQ(textOf("brand.name"), "Tolumbra");
    EXPECT_EQ(textOf("brand.subtitle"), "Books for small shops");
    EXPECT_EQ(find<QuenvarLogo>("brand.logo")->size(), QSize(72, 72));
  }
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::pashto}) {
    ScreenWindow window(language);
    auto* brand = window.setContent(new QuenvarBrand());
    EXPECT_EQ(textOf("brand.name", brand), "تولمبرا");
    EXPECT_FALSE(exists("brand.subtitle", brand));
  }
  EXPECT_EQ(appDisplayName(AppLanguage::english), "Tolumbra");
  EXPECT_EQ(appDisplayName(AppLanguage::pashto), "تولمبرا");
}

TEST(SplashTest, CentresTheBrandOverAProgressIndicatorWithoutControls) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    // A window 800 wide puts the middle at x = 400; the tolerance of 2 absorbs the rounding of
    // QRect::center().
    ScreenWindow window(AppLanguage::dari, brightness, {800, 600});
    auto* splash = window.setContent(new SplashScreen);
    const QuenvarTheme theme = themeOf(splash);
    auto* name = find<QLabel>("brand.name", splash);
    auto* progress = find("splash.progress", splash);
    ASSERT_TRUE(name && progress);
    const QRect nameBox(name->mapTo(splash, QPoint()), name->size());
    const QRect progressBox(progress->mapTo(splash, QPoint()), progress->size());
    EXPECT_NEAR(nameBox.center().x(), 400, 2);
    EXPECT_NEAR(progressBox.center().x(), 400, 2);
    // QRect::bottom() is the last row inside the box, hence the extra 1: a name ending at row 99
    // and an indicator starting at row 124 leave 124 - 99 - 1 = 24 empty rows.
    EXPECT_GE(progressBox.top() - nameBox.bottom() - 1, 24);
    EXPECT_TRUE(findAllOfType<QAbstractButton>(splash).isEmpty());
    EXPECT_TRUE(findAllOfType<QLineEdit>(splash).isEmpty());

    // The page is the plain surface and the name is in the primary colour.
    const QImage image = renderToImage(window.window());
    EXPECT_EQ(image.pixelColor(5, 5), theme.scheme.surface);
    const QImage nameImage = renderToImage(name);
    // Smoothed letter edges mix with the background, so one pixel of the exact primary colour is
    // enough. The break leaves only the row; the outer condition ends the search.
    bool primaryFound = false;
    for (int y = 0; y < nameImage.height() && !primaryFound; ++y) {
      for (int x = 0; x < nameImage.width(); ++x) {
        if (nameImage.pixelColor(x, y) == theme.scheme.primary) {
          primaryFound = true;
          break;
        }
      }
    }
    EXPECT_TRUE(primaryFound);
    EXPECT_GE(name->font().weight(), QFont::Bold);
  }
}

TEST(SplashTest, SaysHowFarThePreparingOfTheBookIsOnlyWhenItIsPrepared) {
  struct Case {
    AppLanguage language;
    const char* text;
  };
  for (const Case& c : {Case{AppLanguage::english, "Preparing your books… 37%"},
                        Case{AppLanguage::dari,
                             "در حال آماده‌سازی دفترهای شما… ۳۷٪"},
                        Case{AppLanguage::pashto, "ستاسو کتابونه چمتو کېږي… ۳۷٪"}}) {
    ScreenWindow window(c.language, Brightness::light, {840, 600});
    auto* splash = window.setContent(new SplashScreen);
    auto* line = splash->findChild<QLabel*>(QStringLiteral("splash.preparing"));
    ASSERT_TRUE(line);
    // A start that prepares nothing shows nothing more than the indicator.
    EXPECT_FALSE(line->isVisible());
    // 0.374 has to read as 37 in the digits of the language.
    splash->showPreparing(0.374);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QString::fromUtf8(c.text));
    // Centred under the indicator, whole.
    auto* progress = find("splash.progress", splash);
    const QRect lineBox(line->mapTo(splash, QPoint()), line->size());
    const QRect progressBox(progress->mapTo(splash, QPoint()), progress->size());
    EXPECT_GT(lineBox.top(), progressBox.bottom());
    EXPECT_NEAR(lineBox.center().x(), 420, 2);
    EXPECT_GE(line->width(), line->sizeHint().width());
    // Whole percentages, never past 100.
    splash->showPreparing(0.999);
    // Rounding to the nearest would turn 99.9 into 100, so finding 99 shows that the fraction is
    // cut off.
    EXPECT_TRUE(line->text().contains(c.language == AppLanguage::english ? "99" : "۹۹"));
    // A fraction above 1 is held at 100; unclamped it would read 150.
    splash->showPreparing(1.5);
    EXPECT_TRUE(line->text().contains(c.language == AppLanguage::english ? "100" : "۱۰۰"));
  }
}

}  // namespace
}  // namespace quenvar
