// The field of the ledger forms, a FormField in the compact look: its label follows the language
// with its suffix after it, its error line is found by the input's key, shows a message as plain
// text, keeps a message it was given across a change of language, is read whether or not the form
// is on screen, and goes when set to none or when the user types; the account look keeps its own
// label; an input the field makes itself stands inside it after its label, bound as a given one.
#include "ledger/screens/entry_forms/ledger_field.h"
#include "localization/texts/authentication_texts.h"
#include "localization/texts/ledger_forms_texts.h"
#include "support/screens/screen_harness.h"
#include "ui/forms/form_field.h"
#include "ui/text/app_language.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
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

// Made inside the field, after its label (a screen reader reads the label first), never moved:
// named, labelled, noted and checked as an input given to the field is.
TEST(LedgerFieldTest, AnInputTheFieldMakesStandsInsideItAfterItsLabel) {
  ScreenWindow window(AppLanguage::english);
  auto* form = window.setContent(new QWidget);
  auto* column = new QVBoxLayout(form);
  QWidget* madeIn = nullptr;
  bool labelFirst = false;
  auto* field = new LedgerField(
      o::cashAccount,
      [&](QWidget* parent) {
        madeIn = parent;
        labelFirst = parent->findChild<QLabel*>() != nullptr;
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("test.cash"));
        box->addItems({QStringLiteral("Till (AFN)"), QStringLiteral("Bank (AFN)")});
        return box;
      },
      &o::supplierShareNote, QStringLiteral(" *"), form);
  column->addWidget(field);
  pump();
  auto* box = qobject_cast<QComboBox*>(field->input());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(madeIn, field);
  EXPECT_TRUE(labelFirst);
  const QList<QWidget*> parts = field->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_GE(parts.size(), 2);
  EXPECT_EQ(parts[0], field->label());
  EXPECT_EQ(parts[1], box);
  EXPECT_EQ(field->layout()->indexOf(box), 1);  // the note under it
  EXPECT_EQ(field->label()->text(), QStringLiteral("Cash or bank account *"));
  EXPECT_EQ(field->label()->buddy(), box);
  EXPECT_EQ(field->focusProxy(), box);
  EXPECT_EQ(field->edit(), nullptr);

  // The error line, made by the first error, stands under the input and its note, above a line
  // the form added to the field since.
  auto* added = new QLabel(QStringLiteral("Added by the form"), field);
  field->layout()->addWidget(added);
  EXPECT_TRUE(field->setError(std::string("Choose an account")));
  ASSERT_NE(find<QLabel>("test.cash.error"), nullptr);
  EXPECT_EQ(field->layout()->indexOf(find<QLabel>("test.cash.error")), 3);
  EXPECT_EQ(field->layout()->indexOf(added), 4);
  EXPECT_TRUE(box->property("error").toBool());
  // Choosing answers the error.
  Q_EMIT box->activated(1);
  EXPECT_EQ(field->errorText(), QString());

  // A made line edit is the field's edit.
  auto* amount = new LedgerField(
      o::amount,
      [](QWidget* parent) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("test.amount"));
        return edit;
      },
      nullptr, {}, form);
  column->addWidget(amount);
  ASSERT_NE(amount->edit(), nullptr);
  typeText(amount->edit(), "12");
  EXPECT_EQ(amount->text(), "12");
}

// The field's own box takes nothing from the style sheet (keepOwnLook: a plain box around its
// label, input and lines); its label, input and error line still do. It looks as a FormField of
// the same look does, whose box goes through the sheet, in both themes, with an error shown.
TEST(LedgerFieldTest, ItsBoxSkipsTheStyleSheetAndLooksAsAPlainField) {
  ScreenWindow window(AppLanguage::dari, Brightness::light, {900, 300});
  auto* content = window.setContent(new QWidget);
  auto* row = new QHBoxLayout(content);
  const auto input = [](const QString& key) {
    return [key](QWidget* field) {
      auto* edit = new QLineEdit(field);
      edit->setObjectName(key);
      return edit;
    };
  };
  auto* kept = new LedgerField(o::amount, input(QStringLiteral("test.kept")), nullptr, {}, content);
  auto* plain = new FormField(o::amount, input(QStringLiteral("test.plain")),
                              FormField::Look::compact, content);
  row->addWidget(kept);
  row->addWidget(plain);
  for (FormField* field : {static_cast<FormField*>(kept), plain}) {
    field->setError(std::string("Too large"));
  }
  content->show();
  pump();
  EXPECT_TRUE(kept->testAttribute(Qt::WA_WState_Polished));
  EXPECT_TRUE(plain->testAttribute(Qt::WA_StyleSheet));  // the twin went through it
  EXPECT_FALSE(kept->testAttribute(Qt::WA_StyleSheet));
  for (QWidget* part : {static_cast<QWidget*>(kept->label()), kept->input(),
                        static_cast<QWidget*>(find<QLabel>("test.kept.error"))}) {
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->testAttribute(Qt::WA_StyleSheet)) << part->metaObject()->className();
  }
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    window.setTheme(brightness);
    pump();
    ASSERT_EQ(kept->size(), plain->size());
    EXPECT_EQ(renderToImage(kept), renderToImage(plain));
  }
}

}  // namespace
}  // namespace quenvar::testing
