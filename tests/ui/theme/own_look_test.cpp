// keepOwnLook (own_look.h): a marked widget is polished by the application's style alone, not by
// the style sheet, and looks as its unmarked twin does, in either theme and after a change of
// theme; a widget with a style sheet of its own keeps it.
#include "ui/theme/own_look.h"
#include "support/screens/screen_harness.h"
#include "ui/forms/action_button.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>

#include <vector>

namespace quenvar {
namespace {

using namespace quenvar::testing;

// A plain box holding a button that paints itself, an amount and a check box (which the style
// sheet has no rule for either), marked or not.
struct Column {
  QWidget* box = nullptr;
  std::vector<QWidget*> parts;  // the box first
};

Column makeColumn(QWidget* parent, bool marked) {
  Column column;
  column.box = new QWidget(parent);
  auto* layout = new QVBoxLayout(column.box);
  auto* button = new ActionButton(ActionButton::Variant::outlined, column.box);
  button->setText(QStringLiteral("Receive payment"));
  button->setIcon(lineIcon(LineGlyph::payments, themeOf(parent).scheme.primary, 16));
  button->setIconSize(QSize(16, 16));
  auto* amount = new MoneyText(Decimal::parse("1250.5"), "AFN",
                               {.color = themeOf(parent).scheme.primary,
                                .role = TextRole::headlineMedium,
                                .isSigned = false},
                               column.box);
  auto* check = new QCheckBox(column.box);
  layout->addWidget(button);
  layout->addWidget(amount);
  layout->addWidget(check);
  column.parts = {column.box, button, amount, check};
  if (marked) {
    for (QWidget* part : column.parts) keepOwnLook(part);
  }
  return column;
}

TEST(OwnLook, AMarkedWidgetSkipsTheStyleSheetsPolishAndLooksAsItsTwinInBothThemes) {
  ScreenWindow window(AppLanguage::english, Brightness::light, {600, 300});
  auto* content = window.setContent(new QWidget);
  auto* row = new QHBoxLayout(content);
  const Column marked = makeColumn(content, true);
  const Column plain = makeColumn(content, false);
  row->addWidget(marked.box);
  row->addWidget(plain.box);
  content->show();
  pump();

  for (std::size_t i = 0; i < marked.parts.size(); ++i) {
    SCOPED_TRACE(marked.parts[i]->metaObject()->className());
    EXPECT_TRUE(marked.parts[i]->testAttribute(Qt::WA_WState_Polished));
    EXPECT_TRUE(plain.parts[i]->testAttribute(Qt::WA_StyleSheet));  // the twin went through it
  }
  // The button asks nothing of the style either: the sheet never saw it. (A box's layout asks
  // the style for its spacing, a label's frame and a check box are drawn through it: the sheet
  // looks their rules up then, but its polish is passed over all the same.)
  EXPECT_FALSE(marked.parts[1]->testAttribute(Qt::WA_StyleSheet));
  // The application's style polished it: Fusion's hover for a check box.
  EXPECT_TRUE(marked.parts[3]->testAttribute(Qt::WA_Hover));

  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    window.setTheme(brightness);
    pump();
    ASSERT_EQ(marked.box->size(), plain.box->size());
    EXPECT_EQ(renderToImage(marked.box), renderToImage(plain.box));
  }
}

TEST(OwnLook, AWidgetWithAStyleSheetOfItsOwnKeepsIt) {
  ScreenWindow window(AppLanguage::english, Brightness::light, {200, 100});
  auto* content = window.setContent(new QWidget);
  auto* layout = new QVBoxLayout(content);
  auto* own = new QWidget(content);
  own->setAttribute(Qt::WA_StyledBackground);
  own->setStyleSheet(QStringLiteral("background-color: rgb(200, 10, 20);"));
  own->setFixedSize(40, 40);
  keepOwnLook(own);
  layout->addWidget(own);
  content->show();
  pump();
  EXPECT_TRUE(own->testAttribute(Qt::WA_StyleSheet));
  EXPECT_EQ(renderToImage(own).pixelColor(20, 20), QColor(200, 10, 20));
}

}  // namespace
}  // namespace quenvar
