// Small pieces shared by the screens of the books (transactions, cash accounts, categories,
// search): a section heading, a card that stacks rows, and an amount written as a plain number.
//
// plainAmount  the value in the widget's language with at least two decimals, its sign kept,
//              Latin digits when the display preferences ask for them ("-1,250.00")
// sectionHeading  a small title-style label over a card
// RowsCard     a card (QFrame role "card") holding rows one under another
// paddedScroll a frameless scrolling column with 16 px of padding and 8 px between its widgets
// addSaveButtons  "Cancel" and the filled "Save" (with its key) of a ledger dialog, both disabled
//              while the returned binding runs an action; Save calls `onSave`
#pragma once

#include "localization/text.h"
#include "platform/decimal.h"
#include "ui/app_export.h"

#include <QFrame>
#include <QLabel>
#include <QString>

#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quenvar {

class DialogFrame;
class BusyActionBinding;

QUENVAR_APP_EXPORT QString plainAmount(const QWidget* context, const Decimal& value);
QUENVAR_APP_EXPORT QLabel* sectionHeading(const QWidget* context, const Text& text);

// The scroll area; `column` receives its content's layout.
QUENVAR_APP_EXPORT QScrollArea* paddedScroll(QVBoxLayout*& column);
QUENVAR_APP_EXPORT BusyActionBinding* addSaveButtons(DialogFrame* dialog, const QString& key,
                                                     std::function<void()> onSave,
                                                     QPushButton** save = nullptr);

class QUENVAR_APP_EXPORT RowsCard final : public QFrame {
  Q_OBJECT
 public:
  explicit RowsCard(QWidget* parent = nullptr);
  void addRow(QWidget* row);
  int rowCount() const;

 private:
  QVBoxLayout* column_;
};

}  // namespace quenvar
