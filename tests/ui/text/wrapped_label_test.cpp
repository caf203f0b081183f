// The word-wrapped label that remembers its heights: after every change its height depends on
// (the text, the font, the margins, the indent, the wrapping) it answers what a plain QLabel in
// the same state answers, at every width, asked in any order and again.
#include "ui/text/wrapped_label.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

namespace quenvar {
namespace {

constexpr const char* kLong =
    "فروش · مشتری با نامی بسیار دراز که در یک سطر جا نمی‌شود · دسته‌ای "
    "با "
    "نامی "
    "دراز";

TEST(WrappedLabel, AnswersAsQLabelAfterEveryChange) {
  WrappedLabel wrapped(QString::fromUtf8(kLong));
  QLabel plain(QString::fromUtf8(kLong));
  plain.setTextFormat(Qt::PlainText);
  plain.setWordWrap(true);
  struct Step {
    std::string what;
    std::function<void(QLabel&)> change;
  };
  const std::vector<Step> steps = {
      {"as made", [](QLabel&) {}},
      {"another text", [](QLabel& l) { l.setText(QStringLiteral("Sale · Walk-in")); }},
      {"a long text again", [](QLabel& l) { l.setText(QString::fromUtf8(kLong)); }},
      {"a larger font",
       [](QLabel& l) {
         QFont font = l.font();
         font.setPointSize(font.pointSize() * 2);
         l.setFont(font);
       }},
      {"contents margins", [](QLabel& l) { l.setContentsMargins(12, 4, 30, 4); }},
      {"a margin", [](QLabel& l) { l.setMargin(6); }},
      {"an indent", [](QLabel& l) { l.setIndent(40); }},
      {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
      {"wrapping again", [](QLabel& l) { l.setWordWrap(true); }},
  };
  // More widths than the label keeps answers for, asked twice, so that both a remembered answer
  // and one asked anew after another was dropped are compared.
  const std::vector<int> widths = {60,  120, 200, 320, 480, 900, 120, 60, 900,
                                   200, 40,  320, 700, 90,  150, 260, 60, 480};
  for (const Step& step : steps) {
    step.change(wrapped);
    step.change(plain);
    for (int round = 0; round < 2; ++round) {
      for (const int width : widths) {
        EXPECT_EQ(wrapped.heightForWidth(width), plain.heightForWidth(width))
            << step.what << ", width " << width;
      }
    }
  }
  EXPECT_GT(wrapped.heightForWidth(60), wrapped.heightForWidth(900)) << "the text wraps";
}

}  // namespace
}  // namespace quenvar
