// Small pieces shared by the entry forms (operation and payment; the journal and invoice forms
// take the amount input, reading a typed amount and the scrolling form): the amount input (left
// to right, numbers only, with the currency code shown at its end), reading a typed amount, the
// cash account drop-down's entries, the end of each form (description, reference, Save), the
// loading of a corrected entry with its banner, a Save kept while the form still reads, and the
// closing step of a save: where to go and which messages to show.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ledger/ledger_records.h"
#include "platform/decimal.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/forms/form_field.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace quenvar {

class DateField;
class LedgerField;
class Router;

// The form in a frameless scroll area that resizes it, made inside `parent` when one is given.
QUENVAR_APP_EXPORT QScrollArea* scrollingForm(QWidget* form, QWidget* parent = nullptr);

// "<name> (<code>)" per account, the item data its id; `chosen` is selected (none when absent).
QUENVAR_APP_EXPORT void fillCashBox(QComboBox* box, const std::vector<CashAccountInfo>& accounts,
                                    const std::optional<std::string>& chosen);

// The first fields of an entry form, made inside `column`'s widget and added to it: the date
// ("Date", starting at `today`) and the amount ("Amount", "<prefix>.amount"). (A correction's
// banner goes above the date when the corrected entry comes: see loadCorrectedEntry.)
struct EntryFormStart {
  DateField* date = nullptr;
  LedgerField* amount = nullptr;
  QLineEdit* amountEdit = nullptr;
};
QUENVAR_APP_EXPORT EntryFormStart addEntryFormStart(QVBoxLayout* column,
                                                    std::chrono::year_month_day today,
                                                    const QString& prefix);

// The last fields of an entry form, made inside `column`'s widget and added to it: "Description
// (optional)" ("<prefix>.description"), "Reference (optional)" ("<prefix>.reference", left to
// right) and the Save button ("<prefix>.save") below a gap.
struct EntryFormEnd {
  LedgerField* description = nullptr;
  LedgerField* reference = nullptr;
  QLineEdit* descriptionEdit = nullptr;
  QLineEdit* referenceEdit = nullptr;
  QPushButton* save = nullptr;
};
QUENVAR_APP_EXPORT EntryFormEnd addEntryFormEnd(QVBoxLayout* column, const QString& prefix);

// Loads the entry a form corrects. While the form lives: shows its CorrectionBanner just above
// `below` (a field of the form, in its parent's box layout), made then, and gives its summary, or
// shows describeError of a failure and gives none (the form then works as a new entry). Gives
// none once the form is gone.
QUENVAR_APP_EXPORT QCoro::Task<std::optional<TransactionSummary>> loadCorrectedEntry(
    QWidget* form, QWidget* below, StateContainer& container, std::string businessId,
    std::string transactionId);

// A Save pressed (or Enter) while a form still reads what it needs before it can save (its
// accounts, its party, the entry it corrects...). The form's save starts with hold(): while
// `reading` says so, the press is kept and the save returns; a second press meanwhile adds nothing.
// After each answer it waited for, the form calls answered(): once `reading` says no more, a kept
// press runs `save`, queued behind the answer just handled, so that the save reads the form as the
// user sees it then (checks first, as if pressed then). drop() forgets a kept press: the form calls
// it when an answer failed in a way that makes the press no longer what the user asked for (and
// says so). Nothing runs once the form is gone. While a press is kept, the form's Save button
// (showOn) is disabled, as it is while a save runs: the press is seen to have been taken.
class QUENVAR_APP_EXPORT HeldSave {
 public:
  HeldSave(QWidget* form, std::function<bool()> reading, std::function<void()> save);
  void showOn(QAbstractButton* button);
  // True (the press kept) while the form reads; false when the save may go on now.
  bool hold();
  void answered();
  void drop();
  bool held() const { return held_; }

 private:
  void setHeld(bool held);

  QWidget* form_;
  std::function<bool()> reading_;
  std::function<void()> save_;
  QPointer<QAbstractButton> button_;
  bool held_ = false;
};

// The choices a user made in a form (picked, not typed), which a late answer, such as the entry a
// form corrects, must not replace.
struct UserChoices {
  bool date = false;
  bool cashAccount = false;
  bool category = false;
  bool saleKind = false;
};

// Puts a text that was read into an edit, unless the user has typed into it meanwhile.
QUENVAR_APP_EXPORT void fillUntyped(QLineEdit* edit, const QString& text);

// A left-to-right line edit for an amount (numbers only) that can show a suffix, the currency
// code, at its end: muted, 10 from the end, on one left-to-right line of its own, painted by the
// edit over its own frame (a label widget inside the edit would be styled and laid out with its
// form). The typed text keeps clear of it.
class QUENVAR_APP_EXPORT AmountEdit final : public QLineEdit {
  Q_OBJECT
 public:
  explicit AmountEdit(const QString& text = {}, QWidget* parent = nullptr);
  const QString& suffix() const { return suffix_; }
  // Shows `suffix` at the end; empty shows none.
  void setSuffix(const QString& suffix);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString suffix_;
  int suffixWidth_ = -1;  // the suffix's width in the current font; -1 until measured
};

// An AmountEdit with `key` as its object name (none when empty), holding `text`, made inside
// `parent` when one is given.
QUENVAR_APP_EXPORT QLineEdit* amountEdit(const QString& key = {}, const QString& text = {},
                                         QWidget* parent = nullptr);
// A field's input, made inside the field: an amount edit, a combo box or a line edit, named `key`.
QUENVAR_APP_EXPORT FormField::MakeInput amountEditNamed(const QString& key);
QUENVAR_APP_EXPORT FormField::MakeInput comboBoxNamed(const QString& key);
QUENVAR_APP_EXPORT FormField::MakeInput lineEditNamed(const QString& key);
// Shows `suffix` (a currency code) inside an AmountEdit at its end; empty hides it.
QUENVAR_APP_EXPORT void setSuffix(QLineEdit* edit, const QString& suffix);
// The text parsed as a typed amount (any digits), or zero when empty or not a number.
QUENVAR_APP_EXPORT Decimal parsedOrZero(const QString& text);
// The text parsed, or none when empty or not a number.
QUENVAR_APP_EXPORT std::optional<Decimal> parsedOrNone(const QString& text);
// The text, or none when it is blank.
QUENVAR_APP_EXPORT std::optional<std::string> textOrNone(const QString& text);

// After a saved entry: goes to `location` and then shows the outcome in the window of `form`:
// the warning of a correction that could not cancel the old entry (as an error) when there is
// one, else "Saved and posted". The warning is the last message, so nothing replaces it.
QUENVAR_APP_EXPORT void finishSavedEntry(QWidget* form, Router& router, const QString& location,
                                         const std::optional<std::string>& correctionWarning);

}  // namespace quenvar
