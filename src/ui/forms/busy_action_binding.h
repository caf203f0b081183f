// BusyActionBinding: BusyAction (core/busy_action.h) bound to a form widget.
//
// The binding is a child of the form, so it ends with it: once the form is destroyed nothing of it
// is touched. While an action runs, the buttons given to bindButton are disabled (they have no
// handler) and busyChanged is emitted; a success text is shown in a snack bar over the form's
// window, a failure as describeError in the form's language in the error colour.
//
// A click in the form's window while an action runs goes nowhere, and so does the rest of a
// double click whose first click on a bound button started it (until the double-click time has
// passed since that click by the window system's clock): the second click of a double click on
// Save does not land on the page the save opened.
//
//   auto* busy = new BusyActionBinding(this);
//   busy->bindButton(saveButton);
//   busy->bindButton(cancelButton);
//   bool saved = co_await busy->run([=] { return save(repository, input); }, tr(l10n, saved));
#pragma once

#include "core/busy_action.h"
#include "ui/app_export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;

namespace quenvar {

class QUENVAR_APP_EXPORT BusyActionBinding final : public QObject {
  Q_OBJECT
 public:
  explicit BusyActionBinding(QWidget* form);
  ~BusyActionBinding() override;

  bool busy() const { return action_.busy(); }
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The button is disabled while an action runs.
  void bindButton(QAbstractButton* button);

  QCoro::Task<bool> run(std::function<QCoro::Task<void>()> action,
                        std::optional<std::string> successMessage = std::nullopt);
  QCoro::Task<bool> run(std::function<QCoro::Task<void>()> action, const QString& successMessage);

 Q_SIGNALS:
  void busyChanged(bool busy);

 private:
  void updateButtons(bool busy);

  QPointer<QWidget> form_;
  QList<QPointer<QAbstractButton>> buttons_;
  // The time stamp of the click on a bound button being handled now.
  std::optional<quint64> clickStamp_;
  BusyAction action_;
};

}  // namespace quenvar
