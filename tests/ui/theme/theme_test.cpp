// The theme: its colours, fonts, direction, and what the style sheet does to real widgets (a
// tool button's label keeps the same gap from its icon in both reading directions).
#include "support/screens/screen_harness.h"
#include "support/test_paths.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_style.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace quenvar {
namespace {

using namespace quenvar::testing;

QColor argb(QRgb value) { return QColor::fromRgba(value); }

// The contrast ratio of two opaque colours (1 to 21), as the accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the window shows where `widget` is.
QImage shownImage(QWidget* window, QWidget* widget) {
  return renderToImage(window).copy(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

TEST(ThemeTest, GivesTheFixedColoursOfBothBrightnesses) {
  struct Case {
    Brightness brightness;
    QRgb primary;
    QRgb surface;
  } cases[] = {{Brightness::light, 0xFF0B1F3A, 0xFFFFFFFF},
               {Brightness::dark, 0xFF9DB7E0, 0xFF0E1726}};
  for (const Case& c : cases) {
    for (AppLanguage language : {AppLanguage::dari, AppLanguage::pashto, AppLanguage::english}) {
      const QuenvarTheme theme = buildTheme(language, c.brightness);
      EXPECT_EQ(theme.scheme.primary, argb(c.primary));
      EXPECT_EQ(theme.scheme.secondary, argb(0xFF10B981));
      EXPECT_EQ(theme.scheme.surface, argb(c.surface));
      EXPECT_EQ(theme.scheme.error, argb(0xFFDC2626));
      EXPECT_EQ(theme.seed, argb(0xFF0B1F3A));
      EXPECT_EQ(theme.colors.income, argb(0xFF15803D));
      EXPECT_EQ(theme.colors.expense, argb(0xFFDC2626));
      EXPECT_EQ(theme.colors.warning, argb(0xFFEA580C));
      EXPECT_EQ(theme.railBackground, argb(0xFF0B1F3A));
      EXPECT_EQ(theme.railSelected, argb(0xFF10B981));
      EXPECT_EQ(theme.palette.color(QPalette::Window), argb(c.surface));
    }
  }
  // The colours made from the seed read on their backgrounds: dark text on light surfaces and
  // light text on dark ones.
  const QuenvarTheme light = buildTheme(AppLanguage::english, Brightness::light);
  const QuenvarTheme dark = buildTheme(AppLanguage::english, Brightness::dark);
  EXPECT_LT(light.scheme.onSurface.lightness(), 60);
  EXPECT_GT(dark.scheme.onSurface.lightness(), 200);
  EXPECT_GT(light.scheme.onPrimary.lightness(), 240);
  EXPECT_LT(dark.scheme.onPrimary.lightness(), 90);
  // Every scheme colour but the fixed ones carries the seed's blue hue or none at all.
  for (const QColor& color : {light.scheme.primaryContainer, light.scheme.outline,
                              dark.scheme.surfaceContainer, dark.scheme.outlineVariant}) {
    EXPECT_TRUE(color.hslHue() == -1 || (color.hslHue() >= 190 && color.hslHue() <= 240))
        << color.name().toStdString();
  }
}

TEST(ThemeTest, FontAndDirectionFollowTheLanguage) {
  const QuenvarTheme dari = buildTheme(AppLanguage::dari, Brightness::light);
  const QuenvarTheme pashto = buildTheme(AppLanguage::pashto, Brightness::dark);
  const QuenvarTheme english = buildTheme(AppLanguage::english, Brightness::light);
  EXPECT_EQ(dari.fontFamilies, (QStringList{"Noto Sans Arabic", "Noto Sans"}));
  EXPECT_EQ(pashto.fontFamilies, (QStringList{"Noto Sans Arabic", "Noto Sans"}));
  EXPECT_EQ(english.fontFamilies, (QStringList{"Noto Sans", "Noto Sans Arabic"}));
  EXPECT_EQ(dari.font.families(), dari.fontFamilies);
  EXPECT_EQ(dari.layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(pashto.layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(english.layoutDirection(), Qt::LeftToRight);

  // The text scale multiplies every text size.
  const QuenvarTheme larger = buildTheme(AppLanguage::english, Brightness::light, 1.3);
  EXPECT_EQ(english.pixelSize(TextRole::bodyMedium), 14);
  EXPECT_EQ(larger.pixelSize(TextRole::bodyMedium), 18);
  EXPECT_EQ(larger.font.pixelSize(), 18);
  EXPECT_EQ(larger.pixelSize(TextRole::headlineSmall), 31);
  EXPECT_TRUE(
      larger.styleSheet.contains("QLabel[textStyle=\"headlineSmall\"] { font-size: 31px; }"));
}

TEST(ThemeTest, BundledFontsLoadFromTheAssetsFolder) {
  ASSERT_TRUE(loadBundledFonts(sourceDir() + "/assets"));
  ScreenWindow window(AppLanguage::dari);
  auto* label = window.setContent(new QLabel("تولمبرا"));
  EXPECT_EQ(QFontInfo(label->font()).family(), "Noto Sans Arabic");
  window.setLanguage(AppLanguage::english);
  EXPECT_EQ(QFontInfo(label->font()).family(), "Noto Sans");
  EXPECT_FALSE(loadBundledFonts(sourceDir() + "/no-such-folder"));
}

TEST(QuenvarColorsTest, LerpInterpolatesEachChannel) {
  const QuenvarColors standard = QuenvarColors::standard();
  EXPECT_EQ(standard.lerp(std::nullopt, 0.5), standard);
  const QuenvarColors black{QColor(0, 0, 0), QColor(0, 0, 0, 0), QColor(0, 0, 0)};
  EXPECT_EQ(standard.lerp(black, 0), standard);
  EXPECT_EQ(standard.lerp(black, 1), black);
  const QuenvarColors half = standard.lerp(black, 0.5);
  EXPECT_EQ(half.income, QColor(0x0B, 0x40, 0x1F));  // 0x15/2, 0x80/2, 0x3D/2 rounded
  EXPECT_EQ(half.expense.alpha(), 128);
  EXPECT_EQ(half.warning, QColor(0x75, 0x2C, 0x06));
}

// The colour of a field's left border, halfway down.
QColor borderColour(QWidget* field) {
  const QImage image = renderToImage(field);
  return image.pixelColor(0, image.height() / 2);
}

TEST(ThemeTest, FieldsAreOutlinedGreenWhenFocusedAndRedWithAnError) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    ScreenWindow window(AppLanguage::english, brightness);
    const QuenvarTheme theme = themeOf(window.window());
    auto* row = window.setContent(new QWidget);
    auto* layout = new QHBoxLayout(row);
    auto* plain = new QLineEdit(row);
    auto* focused = new QLineEdit(row);
    auto* wrong = new QLineEdit(row);
    layout->addWidget(plain);
    layout->addWidget(focused);
    layout->addWidget(wrong);
    setFieldError(wrong, true);
    QApplication::setActiveWindow(window.window());
    focused->setFocus();
    pump();
    ASSERT_TRUE(focused->hasFocus());

    EXPECT_EQ(borderColour(plain), theme.scheme.outline);
    EXPECT_EQ(borderColour(focused), theme.scheme.secondary);
    EXPECT_EQ(borderColour(wrong), theme.scheme.error);
    setFieldError(wrong, false);
    EXPECT_EQ(borderColour(wrong), theme.scheme.outline);
  }
}

TEST(ThemeTest, FilledButtonsAreAtLeast64By48WithASemiBoldLabel) {
  ScreenWindow window(AppLanguage::english);
  const QuenvarTheme theme = themeOf(window.window());
  auto* row = window.setContent(new QWidget);
  auto* layout = new QHBoxLayout(row);
  auto* button = new QPushButton("OK", row);
  layout->addWidget(button);
  layout->addStretch(1);
  pump();
  EXPECT_GE(button->width(), 64);
  EXPECT_GE(button->height(), 48);
  EXPECT_GE(button->minimumSizeHint().height(), 48);
  EXPECT_EQ(button->font().weight(), QFont::DemiBold);
  const QImage image = renderToImage(button);
  EXPECT_EQ(image.pixelColor(image.width() / 2, 4), theme.scheme.primary);

  // A text button has no fill: the page shows through.
  setStyleRole(button, "variant", "text");
  pump();
  const QImage page = renderToImage(window.window());
  const QPoint inside = button->mapTo(window.window(), QPoint(button->width() / 2, 4));
  EXPECT_EQ(page.pixelColor(inside), theme.scheme.surface);
}

// Check boxes, switches and radio buttons must stand out from the page by at least 3 to 1 (the
// guideline for parts of controls), checked or not, in both brightnesses; a switch's thumb moves to
// the end of the reading direction.
TEST(ThemeTest, CheckBoxesAndSwitchesStandOutInBothBrightnesses) {
  for (AppLanguage language : {AppLanguage::english, AppLanguage::dari}) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
      SCOPED_TRACE(language == AppLanguage::dari ? "dari" : "english");
      ScreenWindow window(language, brightness);
      const QuenvarTheme theme = themeOf(window.window());
      auto* row = window.setContent(new QWidget);
      auto* layout = new QHBoxLayout(row);
      auto* box = new QCheckBox(row);
      auto* toggle = new QCheckBox(row);
      setStyleRole(toggle, "role", "switch");
      auto* radio = new QRadioButton(row);
      radio->setAutoExclusive(false);
      layout->addWidget(box);
      layout->addWidget(toggle);
      layout->addWidget(radio);
      layout->addStretch(1);
      pump();
      EXPECT_GE(toggle->width(), 44);
      EXPECT_GE(box->width(), 18);

      for (bool checked : {false, true}) {
        for (QAbstractButton* control :
             std::initializer_list<QAbstractButton*>{box, toggle, radio}) {
          control->setChecked(checked);
          const QImage image = shownImage(window.window(), control);
          double strongest = 1;
          for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
              strongest =
                  std::max(strongest, contrast(image.pixelColor(x, y), theme.scheme.surface));
            }
          }
          EXPECT_GE(strongest, 3.0)
              << control->metaObject()->className() << " "
              << control->property("role").toString().toStdString() << " checked " << checked;
        }
      }

      // The switch that is on has its thumb at the end of the line: the track's primary colour
      // shows mostly on the other side.
      const QImage image = shownImage(window.window(), toggle);
      double sumX = 0;
      int count = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixelColor(x, y) == theme.scheme.primary) {
            sumX += x;
            ++count;
          }
        }
      }
      ASSERT_GT(count, 0);
      const bool thumbRight = sumX / count < image.width() / 2.0;
      EXPECT_EQ(thumbRight, language == AppLanguage::english);
    }
  }
}

// The columns of `image` that hold ink (a pixel unlike `background`), as runs [first, last].
std::vector<std::pair<int, int>> inkRuns(const QImage& image, const QColor& background) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < image.width(); ++x) {
    bool ink = false;
    for (int y = 0; y < image.height() && !ink; ++y) {
      const QColor c = image.pixelColor(x, y);
      ink = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                std::abs(c.blue() - background.blue()) >
            120;
    }
    if (!ink) continue;
    if (!runs.empty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.emplace_back(x, x);
    }
  }
  return runs;
}

// The gap between an icon and its label in the ink runs of a button: the icon is the first run on
// the reading side, the label's nearest ink the next one.
int iconLabelGap(const std::vector<std::pair<int, int>>& runs, bool rtl) {
  return rtl ? runs[runs.size() - 1].first - runs[runs.size() - 2].second - 1
             : runs[1].first - runs[0].second - 1;
}

TEST(ThemeTest, AToolButtonsLabelKeepsTheSameGapFromItsIconInBothDirections) {
  struct Case {
    AppLanguage language;
    QString label;
  } cases[] = {{AppLanguage::english, QStringLiteral("Customers")},
               {AppLanguage::dari, QStringLiteral("\u0645\u0634\u062A\u0631\u06CC\u0627\u0646")}};
  std::vector<int> gaps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    ScreenWindow window(c.language);
    const QuenvarTheme theme = themeOf(window.window());
    auto* row = window.setContent(new QWidget);
    auto* layout = new QHBoxLayout(row);
    auto* button = new QuenvarToolButton(row);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(24, 24));
    button->setIcon(lineIcon(LineGlyph::receipt, theme.scheme.onSurface));
    button->setText(c.label);
    layout->addWidget(button);
    layout->addStretch(1);
    pump();
    const auto runs = inkRuns(shownImage(window.window(), button), theme.scheme.surface);
    ASSERT_GE(runs.size(), 2U);
    const int gap = iconLabelGap(runs, c.language != AppLanguage::english);
    EXPECT_GE(gap, QuenvarToolButton::kIconLabelGap);
    gaps.push_back(gap);
    // The button's size counts the gap: the whole label shows, uncut.
    EXPECT_GE(button->width(), 24 + QuenvarToolButton::kIconLabelGap +
                                   button->fontMetrics().horizontalAdvance(c.label));
  }
  EXPECT_LE(std::abs(gaps[0] - gaps[1]), 2) << gaps[0] << " against " << gaps[1];
}

// A wide push button (the party page's actions, a page's Edit) keeps its icon beside its label,
// the pair in the middle, in both reading directions.
TEST(ThemeTest, APushButtonsIconStaysBesideItsLabelInTheMiddle) {
  struct Case {
    AppLanguage language;
    QString label;
  } cases[] = {{AppLanguage::english, QStringLiteral("Statement")},
               {AppLanguage::dari, QString::fromUtf8("صورت‌حساب")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    ScreenWindow window(c.language);
    const QuenvarTheme theme = themeOf(window.window());
    auto* row = window.setContent(new QWidget);
    auto* layout = new QHBoxLayout(row);
    auto* button = new QPushButton(c.label, row);
    button->setProperty("variant", QStringLiteral("text"));
    button->setStyleSheet(QStringLiteral("padding: 0 24px;"));  // a style sheet draws it
    button->setIcon(lineIcon(LineGlyph::print, theme.scheme.onSurface));
    button->setIconSize(QSize(20, 20));
    button->setFixedWidth(320);
    layout->addWidget(button);
    layout->addStretch(1);
    pump();
    const auto runs = inkRuns(shownImage(window.window(), button), theme.scheme.surface);
    ASSERT_GE(runs.size(), 2U);
    EXPECT_LE(iconLabelGap(runs, c.language != AppLanguage::english),
              QuenvarToolButton::kIconLabelGap + 4);
    const int middle = (runs.front().first + runs.back().second) / 2;
    EXPECT_LE(std::abs(middle - button->width() / 2), 6) << middle;
  }
}

// A button at its own size (the list's floating "New transaction") shows its whole label beside
// its icon: the size a button asks for counts a narrower gap than the one drawn, and the label
// must not pay for the difference with its last letters.
TEST(ThemeTest, AButtonAtItsOwnSizeShowsItsWholeLabel) {
  struct Case {
    AppLanguage language;
    QString label;
  } cases[] = {{AppLanguage::english, QStringLiteral("New transaction")},
               {AppLanguage::dari, QString::fromUtf8("معامله جدید")},
               {AppLanguage::pashto, QString::fromUtf8("نوې معامله")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    ScreenWindow window(c.language);
    const QuenvarTheme theme = themeOf(window.window());
    auto* row = window.setContent(new QWidget);
    auto* layout = new QHBoxLayout(row);
    auto* button = new QPushButton(row);
    button->setText(c.label);
    button->setIcon(lineIcon(LineGlyph::add, theme.scheme.onPrimary));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(button);
    layout->addStretch(1);
    pump();
    ASSERT_EQ(button->width(), button->sizeHint().width());
    // The middle band, inside the rounded ends.
    const QImage shown = shownImage(window.window(), button);
    const auto runs =
        inkRuns(shown.copy(6, shown.height() / 3, shown.width() - 12, shown.height() / 3),
                shown.pixelColor(6, shown.height() / 2));
    ASSERT_GE(runs.size(), 2U);
    const int inked = runs.back().second - runs.front().first;
    const int whole = button->iconSize().width() + QuenvarToolButton::kIconLabelGap +
                      button->fontMetrics().horizontalAdvance(c.label);
    EXPECT_GE(inked, whole - 6) << "inked " << inked << " of " << whole;
  }
}

// A Dari label with a zero-width non-joiner ("صورت‌حساب") is drawn with the letters on both sides
// of it apart, as a button draws it whole (with an icon beside it or without one) and cut to a
// narrower button when the cut comes after the non-joiner: the picture differs from the same
// label without it, which joins them.
TEST(ThemeTest, AButtonLabelKeepsItsZeroWidthNonJoiner) {
  ScreenWindow window(AppLanguage::dari);
  const QuenvarTheme theme = themeOf(window.window());
  auto* row = window.setContent(new QWidget);
  const QString label = QString::fromUtf8("اشتراک صورت\u200cحساب");
  QString joined = label;
  joined.remove(QChar(0x200c));
  for (const bool icon : {true, false}) {
    // Its own width, wider, and narrower by a few letters (cut after the non-joiner).
    for (const int extra : {0, 40, -12}) {
      SCOPED_TRACE(std::string(icon ? "icon" : "plain") + " " + std::to_string(extra));
      QImage shots[2];
      int width = 0;
      for (int k = 0; k < 2; ++k) {
        auto* button = new QPushButton(k == 0 ? label : joined, row);
        button->setProperty("variant", QStringLiteral("outlined"));
        if (icon) button->setIcon(lineIcon(LineGlyph::share, theme.scheme.primary));
        if (k == 0) width = button->sizeHint().width() + extra;
        button->setFixedSize(width, 40);
        button->show();
        pump();
        shots[k] = renderToImage(button);
        delete button;
      }
      EXPECT_NE(shots[0], shots[1]);
    }
  }
}

// Where a field's caret stands at the start of its text (empty or not), as a share of its width.
double caretAt(QWidget* field) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) line->setCursorPosition(0);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->moveCursor(QTextCursor::Start);
  pump();
  const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  return double(caret.center().x()) / field->width();
}

// Text fields start at the reading start of the interface language, whatever the first letter
// typed and while empty (the caret of an empty Dari field stood on the left, a Dari address in a
// multi-line field went left while one-line fields went right); a left-to-right field (a phone)
// and an alignment the screen chose stay; a change of language moves them.
TEST(ThemeTest, TextFieldsStartAtTheReadingStartOfTheInterfaceLanguage) {
  const QString dari = QString::fromUtf8("کارته سه، کابل");
  ScreenWindow window(AppLanguage::dari);
  auto* column = window.setContent(new QWidget);
  auto* layout = new QVBoxLayout(column);
  struct Field {
    const char* name;
    QWidget* widget;
    bool rightInDari;
    bool rightInEnglish;
  };
  auto line = [&](const QString& text) {
    auto* edit = new QLineEdit(text);
    layout->addWidget(edit);
    return edit;
  };
  auto plain = [&](const QString& text) {
    auto* edit = new QPlainTextEdit(text);
    edit->setFixedHeight(60);
    layout->addWidget(edit);
    return edit;
  };
  auto* phone = line(QStringLiteral("0700"));
  phone->setLayoutDirection(Qt::LeftToRight);
  auto* centred = line(QString());
  centred->setAlignment(Qt::AlignCenter);
  auto* amount = line(QStringLiteral("12.50"));
  amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);  // digits on the right, as chosen
  const Field fields[] = {
      {"empty line", line(QString()), true, false},
      {"Dari line", line(dari), true, false},
      {"Latin line", line(QStringLiteral("Kabul")), true, false},
      {"empty multi-line", plain(QString()), true, false},
      {"Dari multi-line", plain(dari), true, false},
      {"Latin multi-line", plain(QStringLiteral("Kabul")), true, false},
      {"phone", phone, false, false},
      {"amount", amount, true, true},
  };
  layout->addStretch(1);
  pump();
  for (bool english : {false, true}) {
    if (english) window.setLanguage(AppLanguage::english);
    pump();
    for (const Field& f : fields) {
      SCOPED_TRACE(std::string(f.name) + (english ? " in English" : " in Dari"));
      const bool right = english ? f.rightInEnglish : f.rightInDari;
      const double at = caretAt(f.widget);
      if (right) {
        EXPECT_GT(at, 0.75);
      } else {
        EXPECT_LT(at, 0.25);
      }
    }
    const double middle = caretAt(centred);
    EXPECT_GT(middle, 0.4);
    EXPECT_LT(middle, 0.6);
  }
}

// The wheel over a page scrolls it, over its empty room, its labels and a drop-down that does
// not have the focus (which keeps its choice) alike.
TEST(ThemeTest, TheWheelScrollsAPage) {
  ScreenWindow window(AppLanguage::dari, Brightness::light, QSize(400, 300));
  auto* page = window.setContent(new QScrollArea);
  page->setWidgetResizable(true);
  auto* inside = new QWidget;
  auto* layout = new QVBoxLayout(inside);
  auto* label = new QLabel(QStringLiteral("Label"));
  layout->addWidget(label);
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
  layout->addWidget(combo);
  auto* field = new QLineEdit;
  layout->addWidget(field);
  layout->addSpacing(2000);
  page->setWidget(inside);
  pump();
  field->setFocus();
  QScrollBar* bar = page->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  for (QWidget* over : {static_cast<QWidget*>(page->viewport()), static_cast<QWidget*>(label),
                        static_cast<QWidget*>(combo), static_cast<QWidget*>(bar)}) {
    SCOPED_TRACE(over->metaObject()->className());
    bar->setValue(0);
    pump();
    if (!over->isVisible()) continue;
    wheel(over, -1);
    EXPECT_GT(bar->value(), 0);
  }
  EXPECT_EQ(combo->currentIndex(), 0);
}

}  // namespace
}  // namespace quenvar
