// The date field shows its date in the interface's language, in the theme's colours, with its
// calendar icon; a change of language writes the date again without restyling the field or
// drawing its icon again.
#include "ui/forms/date_field.h"

#include "localization/texts/ledger_forms_texts.h"
#include "support/screens/screen_harness.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

namespace quenvar {
namespace {

using namespace std::chrono;
using namespace quenvar::testing;

TEST(DateFieldTest, AChangeOfLanguageWritesTheDateAgainAndKeepsItsStyleAndIcon) {
  ScreenWindow window(AppLanguage::english);
  auto* form = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(form);
  auto* field = new DateField(2025y / March / 10, texts::operationForm::date, form);
  column->addWidget(field);
  pump();
  auto* date = find<QLabel>("dateField.text", field);
  auto* icon = find<QLabel>("dateField.icon", field);
  ASSERT_TRUE(date && icon);
  const QString english = date->text();
  const QString sheet = date->styleSheet();
  const qint64 drawn = icon->pixmap().cacheKey();
  EXPECT_FALSE(english.isEmpty());
  EXPECT_TRUE(sheet.contains(cssColor(themeOf(field).scheme.onSurface)));
  EXPECT_FALSE(icon->pixmap().isNull());

  window.setLanguage(AppLanguage::dari);
  EXPECT_NE(date->text(), english);
  EXPECT_FALSE(date->text().isEmpty());
  EXPECT_EQ(date->styleSheet(), sheet);
  EXPECT_EQ(icon->pixmap().cacheKey(), drawn);
}

}  // namespace
}  // namespace quenvar
