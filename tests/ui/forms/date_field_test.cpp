// The date field shows its date in the interface's language, in the theme's colours, with its
// calendar icon; a change of language writes the date again without restyling the field or
// drawing its icon again, and a change of theme (or of its colours) takes the date and the icon
// into the new colours.
#include "ui/forms/date_field.h"

#include "localization/texts/ledger_forms_texts.h"
#include "support/screens/screen_harness.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {
namespace {

using namespace std::chrono;
using namespace quenvar::testing;

// How many pixels of the picture are exactly `color` (the full-coverage parts of a text's glyphs).
int pixelsOf(const QImage& image, const QColor& color) {
  const QRgb wanted = color.rgb();
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFFu) == (wanted & 0xFFFFFFu)) ++count;
    }
  }
  return count;
}

TEST(DateFieldTest, AChangeOfLanguageWritesTheDateAgainAndKeepsItsStyleAndIcon) {
  ScreenWindow window(AppLanguage::english);
  auto* form = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(form);
  auto* field = new DateField(2025y / March / 10, texts::operationForm::date, form);
  column->addWidget(field);
  pump();
  auto* date = find<QLabel>("dateField.text", field);
  auto* icon = find<QLabel>("dateField.icon", field);
  ASSERT_TRUE(date && icon);
  const QString english = date->text();
  const qint64 palette = date->palette().cacheKey();
  const qint64 drawn = icon->pixmap().cacheKey();
  EXPECT_FALSE(english.isEmpty());
  // The date's colour is the theme's, through its palette: no style sheet of its own.
  EXPECT_TRUE(date->styleSheet().isEmpty());
  EXPECT_EQ(date->palette().color(QPalette::WindowText), themeOf(field).scheme.onSurface);
  EXPECT_FALSE(icon->pixmap().isNull());

  window.setLanguage(AppLanguage::dari);
  EXPECT_NE(date->text(), english);
  EXPECT_FALSE(date->text().isEmpty());
  EXPECT_EQ(date->palette().cacheKey(), palette);
  EXPECT_EQ(icon->pixmap().cacheKey(), drawn);
}

// The date is drawn in the form's text colour, not in the outlined button's that holds it, in the
// light theme and after a change to the dark one (and back); the icon is drawn again in the new
// theme's colour each time.
TEST(DateFieldTest, TheDateAndItsIconFollowAChangeOfTheme) {
  ScreenWindow window(AppLanguage::english, Brightness::light, {420, 200});
  auto* form = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(form);
  auto* field = new DateField(2025y / March / 10, texts::operationForm::date, form);
  column->addWidget(field);
  column->addStretch(1);
  pump();
  auto* date = find<QLabel>("dateField.text", field);
  auto* icon = find<QLabel>("dateField.icon", field);
  ASSERT_TRUE(date && icon);
  const QuenvarTheme light = themeOf(field);
  const QuenvarTheme dark = buildTheme(AppLanguage::english, Brightness::dark);
  ASSERT_NE(light.scheme.onSurface, dark.scheme.onSurface);

  const auto expectDrawnIn = [&](const QuenvarTheme& shown, const QuenvarTheme& other) {
    const QImage picture = renderToImage(field->button());
    EXPECT_GT(pixelsOf(picture, shown.scheme.onSurface), 0);
    EXPECT_EQ(pixelsOf(picture, other.scheme.onSurface), 0);
    EXPECT_EQ(pixelsOf(picture, shown.scheme.primary), 0);  // the button's own text colour
    EXPECT_EQ(date->palette().color(QPalette::Disabled, QPalette::WindowText),
              shown.scheme.onSurface);
  };
  expectDrawnIn(light, dark);
  const qint64 lightIcon = icon->pixmap().cacheKey();

  window.setTheme(Brightness::dark);
  expectDrawnIn(dark, light);
  const qint64 darkIcon = icon->pixmap().cacheKey();
  EXPECT_NE(darkIcon, lightIcon);

  // Colours moving between the two themes reach it too, frame by frame.
  animateTheme(light, milliseconds(200));
  ASSERT_TRUE(waitUntil([] { return !themeAnimating(); }));
  pump();
  expectDrawnIn(light, dark);
  EXPECT_NE(icon->pixmap().cacheKey(), darkIcon);
}

}  // namespace
}  // namespace quenvar
