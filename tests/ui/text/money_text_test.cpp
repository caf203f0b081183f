// An amount's label measures its one line itself: after every change its size depends on (the
// amount, the font, the margins, the alignment, the minimum size, a frame, a margin, an indent) it
// answers what a plain QLabel showing the same text in the same state answers, asked again too.
#include "ui/text/money_text.h"

#include "support/screens/screen_harness.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

namespace quenvar {
namespace {

using testing::ScreenWindow;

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

}  // namespace
}  // namespace quenvar
