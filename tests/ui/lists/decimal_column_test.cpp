// A column of amounts stands on its decimal marks: Latin and Persian digits, a bold total, an
// amount without a mark and one whose text changes afterwards, in both directions.
#include "ui/lists/decimal_column.h"
#include "support/screens/screen_harness.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

namespace quenvar {
namespace {

using namespace quenvar::testing;

QString ltrRun(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

TEST(DecimalColumnTest, FindsTheMarkOrThePlaceAfterTheLastDigit) {
  struct Case {
    QString text;
    int index;
  } cases[] = {
      {QStringLiteral("1,234.50 AFN"), 5}, {QString::fromUtf8("۱٬۲۳۴٫۵۰ ؋"), 5},
      {QStringLiteral("5 AFN"), 1},        {ltrRun(QStringLiteral("12.00")), 3},
      {QStringLiteral("AFN"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(DecimalColumn::markIndex(c.text), c.index);
  }
}

TEST(DecimalColumnTest, TheMarksOfAColumnStandOneAboveTheOther) {
  struct Case {
    AppLanguage language;
    QStringList texts;
    QString later;
  } cases[] = {
      {AppLanguage::english,
       {QStringLiteral("1,234,567.50 AFN"), QStringLiteral("5.00 AFN"), QStringLiteral("0.75 USD"),
        QStringLiteral("12 JPY")},
       QStringLiteral("98,765.4321 AFN")},
      {AppLanguage::dari,
       {QString::fromUtf8("۱٬۲۳۴٬۵۶۷٫۵۰ ؋"), QString::fromUtf8("۵٫۰۰ ؋"),
        QString::fromUtf8("۰٫۷۵ دالر"), QString::fromUtf8("۱۲ ین")},
       QString::fromUtf8("۹۸٬۷۶۵٫۴۳۲۱ ؋")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts.join(QStringLiteral(" | ")).toStdString());
    ScreenWindow window(c.language);
    auto* column = window.setContent(new QWidget);
    auto* layout = new QVBoxLayout(column);
    auto* marks = new DecimalColumn(column);
    QList<QLabel*> labels;
    for (const QString& text : c.texts) {
      auto* label = new QLabel(ltrRun(text));
      if (labels.size() == 1) {
        QFont bold = label->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.4);
        label->setFont(bold);
      }
      layout->addWidget(label);
      marks->add(label);
      labels << label;
    }
    layout->addStretch(1);
    pump();
    auto expectLinedUp = [&] {
      const int first = decimalMarkX(labels.front(), column);
      ASSERT_GT(first, 0);
      for (QLabel* label : labels) {
        EXPECT_NEAR(decimalMarkX(label, column), first, 1) << label->text().toStdString();
      }
      // Digits by place value: the column's widest tail touches its right edge.
      EXPECT_GT(first, column->width() / 2);
    };
    expectLinedUp();
    // A text that changes later (another amount, other digits) is placed again.
    labels[2]->setText(ltrRun(c.later));
    pump();
    pump();
    expectLinedUp();
  }
}

}  // namespace
}  // namespace quenvar
