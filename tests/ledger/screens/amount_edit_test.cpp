// The amount input of the entry forms shows its currency code at its end, in the muted tone, in
// every language (the input runs left to right), with the typed amount kept clear of it; no code,
// nothing drawn there; the input's name for a screen reader stays its field's label.
#include "ledger/screens/entry_forms/entry_form_parts.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "localization/language.h"
#include "localization/texts/ledger_forms_texts.h"
#include "support/screens/screen_harness.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quenvar::testing {
namespace {

// The first and last columns holding a pixel of exactly `color` (the full-coverage parts of a
// text's glyphs), or {-1, -1}.
std::pair<int, int> columnsOf(const QImage& image, const QColor& color) {
  std::pair<int, int> columns{-1, -1};
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if ((image.pixel(x, y) & 0xFFFFFFu) == (color.rgb() & 0xFFFFFFu)) {
        if (columns.first < 0) columns.first = x;
        columns.second = x;
        break;
      }
    }
  }
  return columns;
}

TEST(AmountEditTest, TheCurrencyStandsAtTheEndInTheMutedToneClearOfTheAmount) {
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::english}) {
    ScreenWindow window(language, Brightness::light, {420, 160});
    auto* form = window.setContent(new QWidget);
    auto* column = new QVBoxLayout(form);
    auto* field =
        new LedgerField(texts::operationForm::amount,
                        amountEditNamed(QStringLiteral("test.amount")), nullptr, {}, form);
    column->addWidget(field);
    column->addStretch(1);
    QLineEdit* edit = field->edit();
    ASSERT_NE(edit, nullptr);
    setSuffix(edit, QStringLiteral("AFN"));
    pump();
    const QuenvarTheme theme = themeOf(edit);
    const QColor muted = theme.scheme.onSurfaceVariant;
    const QColor typed = theme.scheme.onSurface;
    const std::string what(languageCode(language));

    const auto [codeStart, codeEnd] = columnsOf(renderToImage(edit), muted);
    ASSERT_GE(codeStart, 0) << what;
    EXPECT_LT(codeEnd, edit->width() - 10) << what;  // its room at the end
    EXPECT_GT(codeStart, edit->width() - 60) << what;

    // A long amount stops short of it.
    edit->setText(QStringLiteral("12345678901234567890123456789012345678901234567890"));
    pump();
    const QImage filled = renderToImage(edit);
    const auto [amountStart, amountEnd] = columnsOf(filled, typed);
    ASSERT_GE(amountStart, 0) << what;
    EXPECT_LT(amountEnd, codeStart) << what;
    EXPECT_EQ(columnsOf(filled, muted).first, codeStart) << what;

    EXPECT_EQ(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name),
              field->label()->text())
        << what;

    setSuffix(edit, QString());
    edit->clear();
    pump();
    EXPECT_EQ(columnsOf(renderToImage(edit), muted).first, -1) << what;
  }
}

}  // namespace
}  // namespace quenvar::testing
