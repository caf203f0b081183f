// The word-wrapped label that remembers its measurements: after every change its measurements
// depend on (the text, the font, the margins, the indent, the wrapping, the alignment, the minimum
// width, a buddy with and without a mnemonic in the text) it answers what a plain QLabel in the
// same state answers - its height at every width, asked in any order and again, and its two size
// hints; so too with its wrapping off.
#include "ui/text/wrapped_label.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

namespace quenvar {
namespace {

constexpr const char* kLong =
    "فروش · مشتری با نامی بسیار دراز که در یک سطر جا نمی‌شود · "
    "دسته‌ای "
    "با "
    "نامی "
    "دراز";

struct Step {
  std::string what;
  std::function<void(QLabel&)> change;
};

void expectSameSizeHints(const WrappedLabel& wrapped, const QLabel& plain,
                         const std::string& what) {
  EXPECT_EQ(wrapped.sizeHint(), plain.sizeHint()) << what;
  EXPECT_EQ(wrapped.minimumSizeHint(), plain.minimumSizeHint()) << what;
}

TEST(WrappedLabel, AnswersAsQLabelAfterEveryChange) {
  QLineEdit field;  // a buddy: a field's label has one
  WrappedLabel wrapped(QString::fromUtf8(kLong));
  QLabel plain(QString::fromUtf8(kLong));
  plain.setTextFormat(Qt::PlainText);
  plain.setWordWrap(true);
  const std::vector<Step> steps = {
      {"as made", [](QLabel&) {}},
      {"another text", [](QLabel& l) { l.setText(QStringLiteral("Sale · Walk-in")); }},
      {"a long text again", [](QLabel& l) { l.setText(QString::fromUtf8(kLong)); }},
      {"a buddy", [&field](QLabel& l) { l.setBuddy(&field); }},
      {"a mnemonic for the buddy", [](QLabel& l) { l.setText(QStringLiteral("&Amount due")); }},
      {"a short text with the buddy", [](QLabel& l) { l.setText(QStringLiteral("Amount")); }},
      {"no buddy, the mnemonic again",
       [](QLabel& l) {
         l.setBuddy(nullptr);
         l.setText(QStringLiteral("&Amount due"));
       }},
      {"a long text again, with the buddy",
       [&field](QLabel& l) {
         l.setText(QString::fromUtf8(kLong));
         l.setBuddy(&field);
       }},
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
      {"a minimum width", [](QLabel& l) { l.setMinimumWidth(150); }},
      {"a frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); }},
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
      expectSameSizeHints(wrapped, plain, step.what);
    }
  }
  EXPECT_GT(wrapped.heightForWidth(60), wrapped.heightForWidth(900)) << "the text wraps";
}

// Around the width where a text stops wrapping (where the label answers from its one line without
// shaping again), every width from where it wraps to well past its line: texts of each script and
// direction, with isolates, a line break of their own and trailing spaces, single words (whose
// narrowest width is their line's), in regular and bold (the bold ones the labels of a field, with
// a buddy), aligned either way or centred, with contents margins.
TEST(WrappedLabel, AnswersAsQLabelAtEveryWidthAroundItsOneLine) {
  const std::vector<QString> texts = {
      QStringLiteral("Accounts receivable"),
      QString::fromUtf8("حساب‌های دریافتنی"),
      QString::fromUtf8("\u2066۱۲٬۳۴۵٫۶۷ AFN\u2069 فروش نقدی"),
      QStringLiteral("Owner's capital   "),
      QString::fromUtf8("بیلانس آزمایشی\nمجموع"),
      QStringLiteral("W"),
      // Single words, which no width breaks (one joined by a zero-width non-joiner).
      QStringLiteral("Amount"),
      QString::fromUtf8("تاریخ"),
      QString::fromUtf8("می‌شوند"),
      QStringLiteral("&Amount"),
  };
  for (const QString& text : texts) {
    for (const bool bold : {false, true}) {
      for (const Qt::Alignment alignment :
           {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignTop,
            Qt::AlignHCenter | Qt::AlignVCenter}) {
        WrappedLabel wrapped(text);
        QLabel plain(text);
        plain.setTextFormat(Qt::PlainText);
        plain.setWordWrap(true);
        QLineEdit field;
        for (QLabel* label : {static_cast<QLabel*>(&wrapped), &plain}) {
          QFont font = label->font();
          font.setBold(bold);
          label->setFont(font);
          if (bold) label->setBuddy(&field);
          label->setAlignment(alignment);
          label->setContentsMargins(3, 1, 7, 2);
        }
        const std::string what = text.toStdString() + (bold ? ", bold, a buddy" : ", regular") +
                                 ", " + std::to_string(static_cast<int>(alignment));
        const int line = QFontMetrics(plain.font()).horizontalAdvance(text);
        // Down from past the line first, the order in which a layout that grows asks.
        for (int width = line + 80; width >= std::max(1, line / 3); --width) {
          ASSERT_EQ(wrapped.heightForWidth(width), plain.heightForWidth(width))
              << what << ", width " << width;
        }
        expectSameSizeHints(wrapped, plain, what);
      }
    }
  }
}

// With its wrapping off the label measures its text once for both hints: they are QLabel's for
// texts of each script and direction (isolates, a line break of their own, trailing spaces),
// aligned to either side or centred, with contents margins and a minimum width, in regular and
// bold, and again after the text and the font change.
TEST(WrappedLabel, AnswersAsQLabelWithoutWrapping) {
  const std::vector<QString> texts = {
      QStringLiteral("Apply the payment to"),
      QString::fromUtf8("قابل دریافت: \u2066۱۰۷,۳۲۷٫۸۷۵ AFN\u2069"),
      QString::fromUtf8("۲۰ حوت ۱۴۰۳"),
      QString::fromUtf8("بیلانس آزمایشی\nمجموع"),
      QStringLiteral("Owner's capital   "),
  };
  struct Setting {
    std::string what;
    std::function<void(QLabel&)> apply;
  };
  const std::vector<Setting> settings = {
      {"as made", [](QLabel&) {}},
      {"aligned right", [](QLabel& l) { l.setAlignment(Qt::AlignAbsolute | Qt::AlignRight); }},
      {"centred", [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
      {"contents margins", [](QLabel& l) { l.setContentsMargins(3, 1, 7, 2); }},
      {"a minimum width", [](QLabel& l) { l.setMinimumWidth(37); }},
      {"bold",
       [](QLabel& l) {
         QFont font = l.font();
         font.setBold(true);
         l.setFont(font);
       }},
  };
  for (const QString& text : texts) {
    for (const Setting& setting : settings) {
      WrappedLabel wrapped(text);
      QLabel plain(text);
      plain.setTextFormat(Qt::PlainText);
      for (QLabel* label : {static_cast<QLabel*>(&wrapped), &plain}) {
        label->setWordWrap(false);
        setting.apply(*label);
      }
      const std::string what = text.toStdString() + ", " + setting.what;
      expectSameSizeHints(wrapped, plain, what);
      // Forgotten and measured again after a change.
      for (QLabel* label : {static_cast<QLabel*>(&wrapped), &plain}) {
        label->setText(text + QStringLiteral(" 12"));
      }
      expectSameSizeHints(wrapped, plain, what + ", another text");
      for (QLabel* label : {static_cast<QLabel*>(&wrapped), &plain}) {
        QFont font = label->font();
        font.setPointSize(font.pointSize() + 3);
        label->setFont(font);
      }
      expectSameSizeHints(wrapped, plain, what + ", a larger font");
    }
  }
}

}  // namespace
}  // namespace quenvar
