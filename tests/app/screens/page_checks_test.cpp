// The page checks find the faults they are for: each case plants one (a dialog whose content
// hides behind an inner scroll bar at 840 by 700, a Latin digit the program wrote into a field of
// a Dari page) beside its mended form, which passes.
#include "support/screens/page_checks.h"
#include "support/screens/screen_harness.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar::testing {
namespace {

QStringList rulesFound(QWidget* window, const PageCheckOptions& options) {
  QStringList rules;
  for (const PageProblem& problem : pageProblems(window, options)) rules << problem.rule;
  return rules;
}

// A dialog at 840 by 700 over a column of `rows` labels inside a scrolling area, and a list.
std::unique_ptr<QDialog> dialogOf(int rows) {
  auto dialog = std::make_unique<QDialog>();
  auto* layout = new QVBoxLayout(dialog.get());
  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("planted.scroll"));
  area->setWidgetResizable(true);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  for (int i = 0; i < rows; ++i) column->addWidget(new QLabel(QStringLiteral("Line")));
  area->setWidget(content);
  layout->addWidget(area);
  auto* list = new QListWidget;  // a list scrolls by nature
  for (int i = 0; i < 200; ++i) list->addItem(QStringLiteral("Row"));
  list->setFixedHeight(120);
  layout->addWidget(list);
  dialog->resize(840, 700);
  dialog->show();
  pump();
  return dialog;
}

TEST(PageChecksTest, ADialogWhoseContentScrollsFails) {
  const PageCheckOptions options;
  auto fits = dialogOf(3);
  EXPECT_FALSE(rulesFound(fits.get(), options).contains(QStringLiteral("scrolls")));
  auto tall = dialogOf(120);
  const std::vector<PageProblem> problems = pageProblems(tall.get(), options);
  ASSERT_EQ(problems.size(), 1U) << (problems.empty() ? std::string()
                                                      : problems[0].text().toStdString());
  EXPECT_EQ(problems[0].rule, QStringLiteral("scrolls"));
  EXPECT_EQ(problems[0].widget, QStringLiteral("planted.scroll"));
  // A page's scrolling column is no fault.
  tall->hide();
  ScreenWindow page(AppLanguage::english, Brightness::light, QSize(840, 700));
  auto* area = page.setContent(new QScrollArea);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  for (int i = 0; i < 120; ++i) column->addWidget(new QLabel(QStringLiteral("Line")));
  area->setWidget(content);
  pump();
  EXPECT_FALSE(rulesFound(page.window(), options).contains(QStringLiteral("scrolls")));
}

TEST(PageChecksTest, ALatinDigitTheProgramWroteIntoAFieldFails) {
  struct Case {
    const char* name;
    QString line;
    QString multiLine;
    bool fieldDigits;  // nothing was typed
    bool fails;
  } cases[] = {
      {"program's Latin one-line", QStringLiteral("5000"), QString(), true, true},
      {"program's Latin multi-line", QString(), QStringLiteral("Shop 12"), true, true},
      {"program's Persian digits", QString::fromUtf8("۵۰۰۰"), QString::fromUtf8("دکان ۱۲"), true,
       false},
      {"typed by the person", QStringLiteral("5000"), QStringLiteral("Shop 12"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenWindow window(AppLanguage::dari, Brightness::light, QSize(840, 700));
    auto* form = window.setContent(new QWidget);
    auto* layout = new QVBoxLayout(form);
    layout->addWidget(new QLineEdit(c.line));
    layout->addWidget(new QPlainTextEdit(c.multiLine));
    layout->addStretch(1);
    pump();
    PageCheckOptions options{.persianDigits = true, .fieldDigits = c.fieldDigits};
    EXPECT_EQ(rulesFound(window.window(), options).contains(QStringLiteral("digits")), c.fails);
  }
}

}  // namespace
}  // namespace quenvar::testing
