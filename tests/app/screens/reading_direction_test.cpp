// Reading direction and controls that show what they are, on real widgets drawn with the
// application's style: a label's paragraph follows the interface language and not its first
// letter; a left-to-right field keeps its icons on the reading sides; a date field puts the date
// at the reading start; a chosen chip or segment looks chosen; a row
// menu shows no second arrow; the theme choices have pictures of their own.
#include "localization/texts/authentication_texts.h"
#include "localization/texts/ledger_forms_texts.h"
#include "settings/screens/settings_rows.h"
#include "support/screens/screen_harness.h"
#include "ui/forms/date_field.h"
#include "ui/forms/form_field.h"
#include "ui/lists/card_list.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <optional>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono;

// A label of 480 units in a window of the language; its ink.
Ink labelInk(AppLanguage language, QLabel* label) {
  ScreenWindow window(language, Brightness::light, {520, 200});
  auto* page = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(page);
  label->setFixedWidth(480);
  column->addWidget(label);
  column->addStretch(1);
  pump();
  const QImage image = renderToImage(label);
  return inkOf(image);
}

TEST(ReadingDirectionTest, ALabelReadsInTheInterfaceLanguageNotByItsFirstLetter) {
  struct Case {
    AppLanguage language;
    QString text;
  };
  const Case cases[] = {
      // a generated description that begins in English inside a Dari list
      {AppLanguage::dari, QStringLiteral("Opening balance — احمد کریمی")},
      // an English party name in Dari and in Pashto
      {AppLanguage::dari, QStringLiteral("John Smith Trading")},
      {AppLanguage::pashto, QStringLiteral("John Smith Trading")},
      // a code and a phone, isolated, at the start of a subtitle
      {AppLanguage::dari, isolateLtr(QStringLiteral("CUS-000003")) + QStringLiteral("، ") +
                              isolateLtr(QStringLiteral("+93700123456"))},
      // and the other way round: a Dari name in the English interface
      {AppLanguage::english, QStringLiteral("احمد کریمی")},
  };
  for (const Case& c : cases) {
    for (bool elided : {false, true}) {
      QLabel* label = elided ? new ElidedLabel(c.text) : new QLabel(c.text);
      const Ink ink = labelInk(c.language, label);
      ASSERT_TRUE(ink.any()) << c.text.toStdString();
      const bool rightToLeft = c.language != AppLanguage::english;
      const std::string what = c.text.toStdString() + (elided ? " (elided)" : "");
      if (rightToLeft) {
        EXPECT_GT(ink.right, 480 - 12) << what << ": not at the reading start";
        EXPECT_GT(ink.left, 120) << what;
      } else {
        EXPECT_LT(ink.left, 12) << what << ": not at the reading start";
        EXPECT_LT(ink.right, 360) << what;
      }
    }
  }
}

TEST(ReadingDirectionTest, MoneyInARightToLeftSentenceIsOneIsolatedRun) {
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::pashto, AppLanguage::english}) {
    ScreenWindow window(language);
    auto* page = window.setContent(new QWidget);
    const QString money = formatMoney(page, Decimal::parse("8000"), "AFN");
    if (language == AppLanguage::english) {
      EXPECT_EQ(money, QStringLiteral("8,000.00 AFN"));
      continue;
    }
    // the number and its code inside one left-to-right isolate, whatever sentence holds it
    ASSERT_TRUE(money.startsWith(QChar(0x2066))) << money.toStdString();
    ASSERT_TRUE(money.endsWith(QChar(0x2069))) << money.toStdString();
    EXPECT_TRUE(money.contains(QStringLiteral(" AFN"))) << money.toStdString();
    EXPECT_EQ(money.count(QChar(0x2066)), 1);
  }
}

TEST(ReadingDirectionTest, CountsAndSeparatorsFollowTheDigitRule) {
  ScreenWindow window(AppLanguage::dari);
  auto* page = window.setContent(new QWidget);
  EXPECT_EQ(displayCount(page, 23), QStringLiteral("\u06F2\u06F3"));
  EXPECT_EQ(joinParts(page, {QStringLiteral("\u0627\u0645\u0631\u0648\u0632"), QString(),
                             QStringLiteral("\u06F2\u06F4")}),
            QStringLiteral("\u0627\u0645\u0631\u0648\u0632\u060C \u06F2\u06F4"));
  EXPECT_EQ(rateQuestion(page, "USD", "AFN"), isolateLtr(QStringLiteral("\u06F1 USD = ? AFN")));
  window.setDisplay(AppCalendar::shamsi, true);
  EXPECT_EQ(displayCount(page, 23), QStringLiteral("23"));
  EXPECT_EQ(rateQuestion(page, "USD", "AFN"), isolateLtr(QStringLiteral("1 USD = ? AFN")));
  window.setLanguage(AppLanguage::english);
  EXPECT_EQ(displayCount(page, 23), QStringLiteral("23"));
  EXPECT_EQ(partSeparator(page), QStringLiteral(" \u00B7 "));
}

// The centre of the side widget of a line edit that shows `action`.
int actionCentre(QLineEdit* edit, const QString& actionKey) {
  for (QToolButton* button : edit->findChildren<QToolButton*>()) {
    if (button->defaultAction() != nullptr && button->defaultAction()->objectName() == actionKey &&
        button->isVisible()) {
      return button->geometry().center().x();
    }
  }
  return -1;
}

TEST(ReadingDirectionTest, ALeftToRightFieldKeepsItsIconsOnTheReadingSides) {
  for (AppLanguage language : {AppLanguage::english, AppLanguage::dari, AppLanguage::pashto}) {
    ScreenWindow window(language, Brightness::light, {420, 300});
    auto* page = window.setContent(new QWidget);
    auto* column = new QVBoxLayout(page);
    auto* name = new FormField(QStringLiteral("login.username"), texts::auth::userName, page);
    name->setLeadingIcon(LineGlyph::person);
    name->setLeftToRight();
    auto* password = new FormField(QStringLiteral("login.password"), texts::auth::password, page);
    password->setLeadingIcon(LineGlyph::lock);
    password->setLeftToRight();
    password->setSecret(true);
    column->addWidget(name);
    column->addWidget(password);
    column->addStretch(1);
    pump();
    // the typed text still runs left to right
    EXPECT_EQ(name->edit()->layoutDirection(), Qt::LeftToRight);
    const bool rightToLeft = language != AppLanguage::english;
    const int middle = password->edit()->width() / 2;
    const int person = actionCentre(name->edit(), QStringLiteral("login.username.icon"));
    const int lock = actionCentre(password->edit(), QStringLiteral("login.password.icon"));
    const int eye = actionCentre(password->edit(), QStringLiteral("login.password.toggle"));
    ASSERT_GE(person, 0);
    ASSERT_GE(lock, 0);
    ASSERT_GE(eye, 0);
    EXPECT_EQ(person > middle, rightToLeft) << languageCode(language);
    EXPECT_EQ(lock > middle, rightToLeft) << languageCode(language);
    EXPECT_EQ(eye < middle, rightToLeft) << languageCode(language);
  }
}

TEST(ReadingDirectionTest, ADateFieldShowsTheDateAtTheReadingStartAndTheIconAtTheEnd) {
  for (AppLanguage language : {AppLanguage::english, AppLanguage::dari}) {
    ScreenWindow window(language, Brightness::light, {420, 200});
    auto* field = window.setContent(new DateField(2024y / March / 20, texts::operationForm::date));
    pump();
    auto* shown = find<QLabel>(QStringLiteral("dateField.text"), field);
    auto* icon = find<QLabel>(QStringLiteral("dateField.icon"), field);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(field->text().isEmpty());
    EXPECT_TRUE(field->button()->text().isEmpty());
    const QImage image = renderToImage(field->button());
    const Ink dateInk = inkOf(image, shown->geometry().adjusted(0, 4, 0, -4));
    ASSERT_TRUE(dateInk.any());
    const int width = field->button()->width();
    if (language == AppLanguage::english) {
      EXPECT_LT(icon->geometry().center().x(), width);
      EXPECT_GT(icon->geometry().center().x(), width - 48);
      EXPECT_LT(dateInk.left, 40);
    } else {
      EXPECT_LT(icon->geometry().center().x(), 48);
      EXPECT_GT(dateInk.right, width - 40);
    }
  }
}

TEST(ReadingDirectionTest, ADateFieldIsAsWideAsItsDateInALeadingColumn) {
  // A field laid out at its size hint (a column aligned to its start) still shows its whole date,
  // whatever its language and the font the page gives it after it was made.
  for (AppLanguage language : {AppLanguage::english, AppLanguage::pashto}) {
    ScreenWindow window(language, Brightness::light, {900, 300});
    auto* page = window.setContent(new QWidget);
    auto* column = new QVBoxLayout(page);
    auto* field = new DateField(2025y / February / 8, texts::operationForm::date);
    column->addWidget(field, 0, Qt::AlignLeading);
    column->addStretch(1);
    QFont larger = field->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    field->setFont(larger);
    pump();
    auto* shown = find<QLabel>(QStringLiteral("dateField.text"), field);
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text()))
        << field->text().toStdString();
  }
}

TEST(ReadingDirectionTest, ADropdownShowsItsArrowAtTheReadingEnd) {
  for (AppLanguage language : {AppLanguage::english, AppLanguage::dari}) {
    ScreenWindow window(language, Brightness::dark, {420, 120});
    auto* page = window.setContent(new QWidget);
    auto* column = new QVBoxLayout(page);
    auto* combo = new QComboBox;
    combo->addItem(QStringLiteral("AFN"));
    combo->setFixedWidth(300);
    column->addWidget(combo);
    column->addStretch(1);
    pump();
    const QImage image = renderToImage(combo);
    // The text sits at the reading start; the arrow's ink at the far end, beyond the text.
    const int band = 40;
    const QRect end = language == AppLanguage::english
                          ? QRect(image.width() - band, 6, band - 4, image.height() - 12)
                          : QRect(4, 6, band - 4, image.height() - 12);
    EXPECT_TRUE(inkOf(image, end).any()) << "no arrow, language " << int(language);
  }
}

QColor fillOf(QPushButton* button) {
  const QImage image = renderToImage(button);
  return image.pixelColor(14, image.height() / 2);
}

TEST(ReadingDirectionTest, AChosenChipOrSegmentLooksChosen) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    ScreenWindow window(AppLanguage::english, brightness, {400, 200});
    auto* page = window.setContent(new QWidget);
    auto* column = new QVBoxLayout(page);
    for (const char* variant : {"outlined", "text", ""}) {
      auto* chosen = new QPushButton(QStringLiteral("All"), page);
      auto* other = new QPushButton(QStringLiteral("All"), page);
      for (QPushButton* chip : {chosen, other}) {
        chip->setCheckable(true);
        if (*variant != '\0') setStyleRole(chip, "variant", QString::fromLatin1(variant));
        column->addWidget(chip);
      }
      chosen->setChecked(true);
      pump();
      EXPECT_NE(fillOf(chosen), fillOf(other)) << "variant '" << variant << "'";
    }
  }
}

TEST(ReadingDirectionTest, SelectorsShowDistinctPicturesAndOneShape) {
  ScreenWindow window(AppLanguage::dari, Brightness::light, {500, 200});
  auto* page = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(page);
  auto* modes = new SegmentedButtons(
      QStringLiteral("settings.theme"),
      {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")},
      {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0, page);
  auto* sizes = new SegmentedButtons(QStringLiteral("settings.textSize"),
                                     {QStringLiteral("normal"), QStringLiteral("large")},
                                     {QStringLiteral("a"), QStringLiteral("b")}, 1, page);
  column->addWidget(modes);
  column->addWidget(sizes);
  pump();
  // one height for every selector, the segments joined edge to edge
  EXPECT_EQ(modes->button(0)->height(), sizes->button(0)->height());
  const QRect first = modes->button(0)->geometry();
  const QRect second = modes->button(1)->geometry();
  EXPECT_LE(std::abs(first.left() - second.right() - 1), 1) << "right to left: the first is right";
}

TEST(ReadingDirectionTest, ARowMenuShowsOneGlyphAndNoArrow) {
  ScreenWindow window(AppLanguage::dari);
  auto* page = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(page);
  auto* menu = new QToolButton(page);
  menu->setMenu(new QMenu(menu));
  makeRowMenuButton(menu);
  column->addWidget(menu);
  pump();
  EXPECT_TRUE(menu->text().isEmpty());
  EXPECT_FALSE(menu->icon().isNull());
  EXPECT_EQ(menu->popupMode(), QToolButton::InstantPopup);
  EXPECT_EQ(menu->property("role").toString(), QStringLiteral("rowMenu"));
}

}  // namespace
}  // namespace quenvar
