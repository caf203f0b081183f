// An amount's label measures its one line itself: after every change its size depends on (the
// amount, the font, the margins, the alignment, the minimum size, a frame, a margin, an indent) it
// answers what a plain QLabel showing the same text in the same state answers, asked again too.
// Its colour, when it has one, is what its figures are painted in, in either brightness and after
// a change of theme; without one (or once it is taken away) they are in a plain label's colour.
#include "ui/text/money_text.h"

#include "support/screens/screen_harness.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

namespace quenvar {
namespace {

using testing::ScreenWindow;

// The colours of a widget's pixels as painted now.
QSet<QRgb> paintedColours(QWidget* widget) {
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) | 0xff000000u);
  }
  return colours;
}

TEST(MoneyText, SizesAsQLabelAfterEveryChange) {
  for (const AppLanguage language : {AppLanguage::dari, AppLanguage::english}) {
    ScreenWindow window(language, Brightness::light, QSize(600, 400));
    auto* money = window.setContent(new MoneyText(Decimal::parse("1234567.5"), "AFN"));
    QLabel plain;
    const auto same = [&] {
      plain.setTextFormat(Qt::PlainText);
      plain.setText(money->text());
      plain.setFont(money->font());
      plain.setLayoutDirection(money->layoutDirection());
    };
    struct Step {
      std::string what;
      std::function<void(QLabel&)> change;
    };
    const std::vector<Step> steps = {
        {"as made", [](QLabel&) {}},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(3, 2, 27, 1); }},
        {"aligned at the right",
         [](QLabel& l) { l.setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter); }},
        {"a minimum size wider than the text", [](QLabel& l) { l.setMinimumSize(400, 10); }},
        {"a minimum size taller than the text", [](QLabel& l) { l.setMinimumSize(0, 90); }},
        {"no minimum size", [](QLabel& l) { l.setMinimumSize(0, 0); }},
        {"a frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); }},
        {"no frame", [](QLabel& l) { l.setFrameStyle(QFrame::NoFrame); }},
        {"a margin", [](QLabel& l) { l.setMargin(5); }},
        {"no margin", [](QLabel& l) { l.setMargin(0); }},
        {"an indent", [](QLabel& l) { l.setIndent(12); }},
        {"no indent", [](QLabel& l) { l.setIndent(-1); }},
    };
    for (const Step& step : steps) {
      step.change(*money);
      step.change(plain);
      same();
      for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(money->sizeHint(), plain.sizeHint()) << step.what;
        EXPECT_EQ(money->minimumSizeHint(), plain.minimumSizeHint()) << step.what;
      }
    }
    // A new amount and a larger font are measured anew.
    const QSize before = money->sizeHint();
    money->setAmount(Decimal::parse("98765432109.25"), "USD");
    same();
    EXPECT_EQ(money->sizeHint(), plain.sizeHint());
    EXPECT_GT(money->sizeHint().width(), before.width());
    QFont larger = money->font();
    larger.setPixelSize(larger.pixelSize() > 0 ? larger.pixelSize() * 2 : 40);
    money->setFont(larger);
    same();
    EXPECT_EQ(money->sizeHint(), plain.sizeHint());
    EXPECT_EQ(money->minimumSizeHint(), plain.minimumSizeHint());
  }
}

TEST(MoneyText, PaintsItsFiguresInItsColourOrAsAPlainLabel) {
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    ScreenWindow window(AppLanguage::dari, brightness, QSize(600, 200));
    auto* box = window.setContent(new QWidget);
    auto* column = new QVBoxLayout(box);
    const QColor expense = QuenvarColors::standard().expense;
    const QColor income = QuenvarColors::standard().income;
    auto* money = new MoneyText(Decimal::parse("1111.11"), "AFN", {.color = expense}, box);
    auto* plain = new QLabel(QStringLiteral("1111"), box);
    column->addWidget(money);
    column->addWidget(plain);
    testing::pump();
    const QRgb plainText = plain->palette().color(QPalette::WindowText).rgb();
    const auto inks = [&] { return paintedColours(money); };
    const std::string where = brightness == Brightness::light ? "light" : "dark";
    ASSERT_NE(plainText, expense.rgb()) << where;
    EXPECT_TRUE(inks().contains(expense.rgb())) << where << ": in its colour";
    EXPECT_FALSE(inks().contains(plainText)) << where << ": not in a label's colour";

    window.setTheme(brightness == Brightness::light ? Brightness::dark : Brightness::light);
    testing::pump();
    EXPECT_TRUE(inks().contains(expense.rgb())) << where << ": its colour after a change of theme";
    window.setTheme(brightness);
    testing::pump();

    money->setColor(std::nullopt);
    testing::pump();
    EXPECT_TRUE(inks().contains(plainText)) << where << ": without a colour, a label's";
    EXPECT_FALSE(inks().contains(expense.rgb())) << where << ": its colour taken away";

    money->setColor(income);
    money->setAmount(Decimal::parse("-2222.22"), "USD");
    testing::pump();
    EXPECT_TRUE(inks().contains(income.rgb())) << where << ": a colour given again";
    EXPECT_FALSE(inks().contains(plainText)) << where;
  }
}

}  // namespace
}  // namespace quenvar
