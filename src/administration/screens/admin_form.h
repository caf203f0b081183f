// The frame of the administration dialogs and the two building blocks every administration screen
// and dialog shares.
//
// AdminDialog    a modal dialog of a fixed content width: a title, a content column that scrolls
//                when the window is too low, and an action row at the end ("Cancel" as a text
//                button, then the filled submit button, which is the default button, so Enter in a
//                field submits). Escape and Cancel close it; it deletes itself when closed. The
//                first input given to setFirstFocus gets the focus when it opens.
// FieldRow       a labelled input with a line for its error (shown only while it has one) and an
//                optional note under it; setError marks the input in the error colour.
// SelectedBusinessView  follows the selected business: a centred progress indicator while none is
//                selected, else the page `build` makes for it, made again when another business
//                (or the same one with other permissions) is selected.
//
// Texts are plain text throughout.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "app/screens/app_export.h"
#include "businesses/business_summary.h"
#include "platform/state_container.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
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

class QUENVAR_APP_EXPORT AdminDialog : public QDialog {
  Q_OBJECT
 public:
  AdminDialog(const QString& title, int contentWidth, QWidget* context);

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

 private:
  QLabel* title_;
  QVBoxLayout* column_;
  QHBoxLayout* actions_;
  QPushButton* cancel_ = nullptr;
  QPushButton* submit_ = nullptr;
  QPointer<QWidget> firstFocus_;
  QPointer<QWidget> context_;
};

// Calls `ready` once with the selected business: at once when one is selected, else when the
// first one is (the business list may still be loading when a screen opens). Dropping the
// subscription ends the wait.
QUENVAR_APP_EXPORT Subscription whenBusinessSelected(
    StateContainer& container, std::function<void(const BusinessSummary& business)> ready);

class QUENVAR_APP_EXPORT SelectedBusinessView final : public QWidget {
  Q_OBJECT
 public:
  using Build = std::function<QWidget*(const BusinessSummary& business)>;
  SelectedBusinessView(StateContainer& container, Build build, QWidget* parent = nullptr);
  QWidget* page() const { return page_; }

 private:
  void show(const std::optional<BusinessSummary>& business);

  Build build_;
  QStackedLayout* stack_;
  QWidget* progress_;
  QPointer<QWidget> page_;
  std::optional<BusinessSummary> shown_;
  Subscription subscription_;
};

}  // namespace quenvar
