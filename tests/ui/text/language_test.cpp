// Layout direction per language and the labels of the text-edit context menus.
#include "localization/texts/localization_texts.h"
#include "support/screens/screen_harness.h"
#include "ui/text/app_language.h"
#include "ui/text/control_labels.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

namespace quenvar {
namespace {

using namespace quenvar::testing;

// The application's language is left as English after each test.
class ApplicationLanguageTest : public ::testing::Test {
 protected:
  // The language is application-wide, so a Pashto or Dari setting left behind would reach the
  // tests that run later. Pumping delivers the posted language change here, not in the middle of
  // the next test.
  void TearDown() override {
    applyLanguage(AppLanguage::english);
    pump();
  }
};

// Qt can put the shortcut after a tab in an action's text, so "&Copy\tCtrl+C" comes back as
// "&Copy". The mnemonic ampersand stays, and the checks below have to spell it.
QStringList menuLabels(QMenu* menu) {
  QStringList labels;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) labels << action->text().section('\t', 0, 0);
  }
  return labels;
}

TEST(LanguageTest, DariAndPashtoLayOutRightToLeft) {
  struct Case {
    AppLanguage language;
    Qt::LayoutDirection direction;
  } cases[] = {{AppLanguage::dari, Qt::RightToLeft},
               {AppLanguage::pashto, Qt::RightToLeft},
               {AppLanguage::english, Qt::LeftToRight}};
  for (const Case& c : cases) {
    ScreenWindow window(c.language);
    auto* row = window.setContent(new QWidget);
    auto* layout = new QHBoxLayout(row);
    auto* first = new QLabel("first", row);
    auto* second = new QLabel("second", row);
    layout->addWidget(first);
    layout->addWidget(second);
    // The layout places the labels only once its events have run; until then their x positions say
    // nothing about the direction.
    pump();
    EXPECT_EQ(row->layoutDirection(), c.direction);
    // A horizontal layout is mirrored from right to left: the label added first then stands
    // rightmost and has the larger x.
    EXPECT_EQ(first->x() > second->x(), c.direction == Qt::RightToLeft);
    EXPECT_EQ(languageOf(second), c.language);
    // Addresses are compared, so the lookup has to give the same object for a language each time,
    // not an equal copy.
    EXPECT_EQ(&l10nOf(second), &lookupAppLocalizations(c.language));
  }
}

TEST(LanguageTest, AWidgetTakesTheLanguageOfTheNearestExplicitLocale) {
  QWidget outer;
  setWidgetLanguage(&outer, AppLanguage::pashto);
  // Neither child has a language of its own yet, so the answer for the innermost one comes from
  // two levels up.
  auto* inner = new QWidget(&outer);
  auto* deep = new QWidget(inner);
  EXPECT_EQ(languageOf(deep), AppLanguage::pashto);
  setWidgetLanguage(inner, AppLanguage::english);
  EXPECT_EQ(languageOf(deep), AppLanguage::english);
  EXPECT_EQ(textFor(&outer, texts::common::cancel), "لغوه کول");
  EXPECT_EQ(languageOfLocale(QLocale("fa_AF")), AppLanguage::dari);
  // A locale of none of the three languages falls back to English.
  EXPECT_EQ(languageOfLocale(QLocale("de")), AppLanguage::english);
  EXPECT_EQ(localeOf(AppLanguage::pashto).name().left(2), "ps");
}

TEST_F(ApplicationLanguageTest, ApplyLanguageSetsDirectionLocaleAndPashtoMenuLabels) {
  applyLanguage(AppLanguage::pashto);
  pump();  // Qt re-reads the direction on the language change it posts
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  // Without a widget the answer is the application's language.
  EXPECT_EQ(languageOf(nullptr), AppLanguage::pashto);

  auto line = std::make_unique<QLineEdit>("text");
  // The caller owns the menu. It is declared after its line edit and so destroyed before it, which
  // keeps the edit from deleting it a second time as its child.
  std::unique_ptr<QMenu> menu(line->createStandardContextMenu());
  const QStringList labels = menuLabels(menu.get());
  for (const char* expected : {"پرې کول", "کاپي", "پېسټ", "ټول ټاکل"}) {
    EXPECT_TRUE(labels.contains(QString::fromUtf8(expected)))
        << expected << " missing from " << labels.join(" | ").toStdString();
  }
  // Labels without a Pashto text are Qt's own: in Persian, the nearest language Qt has, where its
  // translations are installed, else in English.
  const bool qtPersian = QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                       QStringLiteral("/qtbase_fa.qm"));
  // Exactly one outcome is right for each installation: the English label without Qt's Persian
  // file, and no such label with it.
  EXPECT_EQ(labels.contains("&Undo"), !qtPersian) << labels.join(" | ").toStdString();

  auto edit = std::make_unique<QPlainTextEdit>("text");
  std::unique_ptr<QMenu> editMenu(edit->createStandardContextMenu());
  EXPECT_TRUE(menuLabels(editMenu.get()).contains(QString::fromUtf8("کاپي")));

  applyLanguage(AppLanguage::english);
  pump();
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  // Labels are translated when a menu is built, so the switch back shows only in a new menu.
  std::unique_ptr<QMenu> english(line->createStandardContextMenu());
  EXPECT_TRUE(menuLabels(english.get()).contains("&Copy"));
  // One translator at a time.
  EXPECT_EQ(qApp->findChildren<ControlLabelTranslator*>().size(), 1);
}

TEST_F(ApplicationLanguageTest, DariGetsDariMenuLabelsWhenQtHasNone) {
  applyLanguage(AppLanguage::dari);
  pump();
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  auto line = std::make_unique<QLineEdit>("text");
  std::unique_ptr<QMenu> menu(line->createStandardContextMenu());
  const QStringList labels = menuLabels(menu.get());
  // Either Qt's own Persian labels or ours; never the English ones.
  EXPECT_FALSE(labels.contains("&Copy")) << labels.join(" | ").toStdString();
}

}  // namespace
}  // namespace quenvar
