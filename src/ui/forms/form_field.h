// The pieces of every form: a labelled input with its rule and error line, a button that shows a
// progress ring while its action runs, an error line, and a scrolling page that centres a card.
//
// FormField   the label above (in the field's language, plain text, an optional suffix after it
//             as it stands: " (AFN)"), the input, an optional hint under it and the error line
//             (in the error colour, plain text, hidden until a check fails; the input is outlined
//             in red meanwhile). The field is the focus proxy of its input. An input with a name
//             gives its error line the name + ".error". A check set with setCheck/checkWith runs
//             in the widget's language and runs again when that language changes while it shows;
//             setError shows a message found elsewhere.
//             Typing or choosing in the input hides its error again (a changed value is not
//             the value the check refused; the next check runs on save). The label, the hint
//             and the error line are WrappedLabels (a form's layouts ask their heights at many
//             widths; each answer is kept).
//             Two looks: `account` (the account and business forms: a muted large label, 6 apart,
//             hint and error set in by 12) and `compact` (the ledger and invoicing forms and
//             dialogs - LedgerField: a small label, 4 apart, hint and error flush with the input).
//               auto* name = new FormField("login.username", texts::auth::userName, card);
//               name->checkWith(&Validators::required);
//               if (!name->validate()) return;
//             An input can also be made by the field, inside it (MakeInput): nothing is moved into
//             the field then. A widget moved into another parent takes its style again with all
//             its children, and a combo box makes its whole popup list on it.
//               auto* cash = new FormField(label, [](QWidget* field) { return new QComboBox(field); },
//                                          FormField::Look::compact, form);
// BusyButton  a push button that, while busy, is disabled and shows a small turning ring followed
//             by its busy text (or the ring alone).
// failureText the sentence of a caught failure for the screen's language.
// errorLine   a label in the error colour, plain text, wrapping, hidden while empty.
// centredCardPage  a frameless scroll area whose content is a card of at most `maxWidth`,
//             centred both ways while it fits and scrolling when it does not.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/validators.h"
#include "localization/text.h"
#include "services/app_enums.h"
#include "ui/app_export.h"
#include "ui/theme/line_icons.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTimer;

namespace quenvar {

class QUENVAR_APP_EXPORT FormField : public QWidget {
  Q_OBJECT
 public:
  enum class Look { account, compact };

  // The message to show, or none when the input is acceptable.
  using Check = std::function<std::optional<std::string>(AppLanguage language)>;
  using Rule = Validators::Message (Validators::*)(Validators::Text) const;
  // Makes the field's input inside `field` (its parent), carrying its own key.
  using MakeInput = std::function<QWidget*(QWidget* field)>;

  // A text field; its line edit carries `key`.
  FormField(const QString& key, const Text& label, QWidget* parent = nullptr);
  // Another input (a combo box), which carries its own key.
  FormField(QWidget* input, const Text& label, QWidget* parent = nullptr);
  FormField(QWidget* input, const Text& label, Look look, QWidget* parent = nullptr);
  // An input that `make` makes inside the field.
  FormField(const Text& label, const MakeInput& make, Look look, QWidget* parent = nullptr);

  QWidget* input() const { return input_; }
  QLineEdit* edit() const { return edit_; }
  QLabel* label() const { return label_; }
  // The text of a text field as typed.
  QString text() const;

  // Another label (a field that means another thing in another mode of its form).
  void setLabel(const Text& label);
  // Shown after the label as it stands (" *", " (AFN)").
  void setLabelSuffix(const QString& suffix);

  void setCheck(Check check);
  // A rule of Validators applied to the text as typed.
  void checkWith(Rule rule);
  void setHint(const Text& hint);
  void setLeadingIcon(LineGlyph glyph);
  // Typed text runs left to right in every language; the icons keep the reading direction's
  // sides (the leading icon at the right in Dari and Pashto, the eye at the left).
  void setLeftToRight();
  // Hidden typing; with a toggle, an eye button at the end (key + ".toggle") shows or hides it.
  void setSecret(bool withToggle = false);
  bool textHidden() const;
  void setTextHidden(bool hidden);

  // Runs the check: shows its message (and marks the input) or hides the error; true when valid.
  bool validate();
  // Shows `message`, or hides the error when there is none; true when one is shown.
  bool setError(const std::optional<std::string>& message);
  void clearError();
  // The error shown, or empty.
  QString errorText() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void build(Look look, const MakeInput& make = {});
  // The error line under the input (and its hint), made hidden when first needed.
  QLabel& errorLine();
  void bindLabel();
  void refreshIcons();
  void placeIcons();

  QWidget* input_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* hint_ = nullptr;
  QLabel* error_ = nullptr;  // made by the first check or error
  QAction* leading_ = nullptr;
  QAction* toggle_ = nullptr;
  const Text* labelText_;
  QString labelSuffix_;
  Look look_ = Look::account;
  std::optional<LineGlyph> leadingGlyph_;
  Check check_;
  bool iconsPending_ = false;
  bool leftToRightText_ = false;
};

class QUENVAR_APP_EXPORT BusyButton final : public QPushButton {
  Q_OBJECT
 public:
  explicit BusyButton(const QString& key, QWidget* parent = nullptr);
  // Shown after the ring while busy; none: the ring alone.
  void setBusyText(const Text& text);
  void setBusy(bool busy);
  bool busy() const { return busy_; }
  // Filled in the theme's error colour with its contrasting text (follows the theme).
  void setDanger();
  // The text shown while busy (empty for the ring alone).
  QString busyText() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void restyle();

  const Text* busyText_ = nullptr;
  bool danger_ = false;
  bool restylePending_ = false;
  bool busy_ = false;
  bool enabledBefore_ = true;
  int angle_ = 0;
  QTimer* timer_;
};

// describeError of a caught failure in the widget's language. A programming error (see
// BusyAction::isProgrammingError) is thrown again instead.
QUENVAR_APP_EXPORT QString failureText(const QWidget* widget, const std::exception_ptr& error);

QUENVAR_APP_EXPORT QLabel* errorLine(const QString& key, QWidget* parent);
// Shows `text` in the error line, or hides it when empty.
QUENVAR_APP_EXPORT void setErrorLine(QLabel* line, const QString& text);

// Gives `field` the focus when `screen` is first shown (the first field of a form).
QUENVAR_APP_EXPORT void focusWhenShown(QWidget* screen, QWidget* field);
// Gives `field` the focus when it is first shown: a page's first field, also when the page shows
// a waiting state first and its form later.
QUENVAR_APP_EXPORT void focusWhenShown(QWidget* field);

// A plain-text input of two lines (Tab moves on) for a FormField.
QUENVAR_APP_EXPORT QPlainTextEdit* twoLineEdit(const QString& key);

QUENVAR_APP_EXPORT QFrame* formCard(const QString& key, int maxWidth);
QUENVAR_APP_EXPORT QScrollArea* centredCardPage(QWidget* card, QWidget* parent = nullptr);

}  // namespace quenvar
