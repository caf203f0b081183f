// The field of the ledger forms, a FormField in the compact look: its label follows the language
// with its suffix after it, its error line is found by the input's key, shows a message as plain
// text, keeps a message it was given across a change of language, is read whether or not the form
// is on screen, and goes when set to none or when the user types; the account look keeps its own
// label.
#include "ledger/screens/entry_forms/ledger_field.h"
#include "localization/texts/authentication_texts.h"
#include "localization/texts/ledger_forms_texts.h"
#include "support/screens/screen_harness.h"
#include "ui/forms/form_field.h"
#include "ui/text/app_language.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quenvar::testing {
namespace {

namespace o = texts::operationForm;

TEST(LedgerFieldTest, LabelAndErrorFollowTheFieldWhateverTheLanguageOrScreen) {
  ScreenWindow window(AppLanguage::english);
  auto* form = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(form);
  auto* edit = new QLineEdit;
  edit->setObjectName(QStringLiteral("test.amount"));
  auto* field = new LedgerField(o::amount, edit, &o::supplierShareNote, QStringLiteral(" (AFN)"));
  column->addWidget(field);
  pump();
  auto* label = field->label();
  EXPECT_EQ(label->text(), QStringLiteral("Amount (AFN)"));
  EXPECT_EQ(label->property("textStyle").toString(), QStringLiteral("bodySmall"));
  EXPECT_EQ(label->buddy(), edit);
  EXPECT_EQ(field->focusProxy(), edit);

  // Markup from elsewhere is shown as it is written.
  EXPECT_TRUE(field->setError(std::string("<b>Too large</b>")));
  auto* error = find<QLabel>("test.amount.error");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->textFormat(), Qt::PlainText);
  EXPECT_EQ(field->errorText(), QStringLiteral("<b>Too large</b>"));
  EXPECT_TRUE(edit->property("error").toBool());
  // Typing answers the error: it goes at once.
  typeText(edit, "12");
  EXPECT_EQ(field->errorText(), QString());
  EXPECT_FALSE(edit->property("error").toBool());
  field->setError(std::string("<b>Too large</b>"));

  window.setLanguage(AppLanguage::dari);
  pump();
  EXPECT_EQ(label->text(), textFor(AppLanguage::dari, o::amount) + QStringLiteral(" (AFN)"));
  EXPECT_EQ(field->errorText(), QStringLiteral("<b>Too large</b>"));
  field->setLabel(o::description);
  EXPECT_EQ(label->text(), textFor(AppLanguage::dari, o::description) + QStringLiteral(" (AFN)"));

  // Read while the form is not on screen.
  window.window()->hide();
  pump();
  EXPECT_EQ(field->errorText(), QStringLiteral("<b>Too large</b>"));
  EXPECT_FALSE(field->setError(std::nullopt));
  EXPECT_TRUE(field->errorText().isEmpty());
  EXPECT_FALSE(edit->property("error").toBool());
  EXPECT_EQ(field->text(), "12");
}

TEST(LedgerFieldTest, TheAccountLookKeepsItsLabelAndClearsItsErrorOnTyping) {
  ScreenWindow window(AppLanguage::english);
  auto* form = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(form);
  auto* field = new FormField(QStringLiteral("test.user"), texts::auth::userName);
  field->checkWith(&Validators::required);
  column->addWidget(field);
  pump();
  EXPECT_EQ(field->label()->property("textStyle").toString(), QStringLiteral("labelLarge"));
  EXPECT_EQ(field->label()->property("tone").toString(), QStringLiteral("muted"));
  EXPECT_FALSE(field->validate());
  EXPECT_FALSE(field->errorText().isEmpty());
  typeText(field->edit(), "a");
  EXPECT_TRUE(field->errorText().isEmpty());
}

}  // namespace
}  // namespace quenvar::testing
