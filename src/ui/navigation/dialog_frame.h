// The frame of the dialogs of the settings and ledger screens, and the labelled field every one of
// them shares.
//
// DialogFrame    a modal dialog of a fixed content width: a title, a content column that scrolls
//                when the window is too low (it grows to its content, also when a field shows
//                later, up to the screen or the window it stands over), and an action row at the
//                end ("Cancel" as a text button, then the filled submit button, which is the
//                default button, so Enter in a field submits). Escape and Cancel close it; it
//                deletes itself when closed. The first input given to setFirstFocus gets the focus
//                when it opens.
// FieldRow       a labelled input with a line for its error (shown only while it has one) and an
//                optional note under it; setError marks the input in the error colour.
//
// Texts are plain text throughout.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QHBoxLayout;

namespace quenvar {

struct FieldRow {
  QLabel* label = nullptr;
  QWidget* input = nullptr;
  QLabel* error = nullptr;
  QLabel* note = nullptr;
  QWidget* box = nullptr;  // holds all of them; hide it to hide the field

  // Shows `message` under the input (or clears it); true when there is none.
  bool setError(const std::optional<std::string>& message) const;
};

// A field in `column`: the label, the input (given the objectName `key` when not empty), the
// error line and, when `note` is not empty, a note under it (word-wrapped, up to `noteLines`).
QUENVAR_APP_EXPORT FieldRow addField(QVBoxLayout* column, const QString& label, QWidget* input,
                                     const QString& key, const QString& note = {},
                                     int noteLines = 2);

// The text of a line edit field.
QUENVAR_APP_EXPORT QString fieldText(const FieldRow& field);

class QUENVAR_APP_EXPORT DialogFrame : public QDialog {
  Q_OBJECT
 public:
  DialogFrame(const QString& title, int contentWidth, QWidget* context);

  QVBoxLayout* column() const { return column_; }
  QLabel* titleLabel() const { return title_; }
  // "Cancel" (closes the dialog) and the submit button; gives the submit button.
  QPushButton* addCancel(const QString& key = {});
  QPushButton* addSubmit(const QString& label, const QString& key);
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* submitButton() const { return submit_; }
  void setFirstFocus(QWidget* widget) { firstFocus_ = widget; }
  // The widget the dialog was opened over (messages after it closed go there).
  QWidget* context() const { return context_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitContent();

  QLabel* title_;
  QScrollArea* scroll_ = nullptr;
  bool fitting_ = false;
  QVBoxLayout* column_;
  QHBoxLayout* actions_;
  QPushButton* cancel_ = nullptr;
  QPushButton* submit_ = nullptr;
  QPointer<QWidget> firstFocus_;
  QPointer<QWidget> context_;
};

}  // namespace quenvar
