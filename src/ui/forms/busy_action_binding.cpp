#include "ui/forms/busy_action_binding.h"

#include "ui/forms/show_message.h"
#include "ui/text/app_language.h"

#include <QAbstractButton>

namespace quenvar {

BusyActionBinding::BusyActionBinding(QWidget* form)
    : QObject(form),
      form_(form),
      action_({.isShown = [this] { return !form_.isNull(); },
               .busyChanged = [this](bool busy) { updateButtons(busy); },
               .showMessage =
                   [this](const std::string& text, MessageKind kind) {
                     if (form_) {
                       showMessage(form_, QString::fromStdString(text), kind == MessageKind::error);
                     }
                   },
               .localizations = [this]() -> const AppLocalizations& { return l10nOf(form_); }}) {
  setObjectName(QStringLiteral("busyAction"));
}

BusyActionBinding::~BusyActionBinding() = default;

void BusyActionBinding::bindButton(QAbstractButton* button) {
  buttons_.push_back(button);
  if (busy()) button->setEnabled(false);
}

QCoro::Task<bool> BusyActionBinding::run(std::function<QCoro::Task<void>()> action,
                                         std::optional<std::string> successMessage) {
  return action_.run(std::move(action), std::move(successMessage));
}

QCoro::Task<bool> BusyActionBinding::run(std::function<QCoro::Task<void>()> action,
                                         const QString& successMessage) {
  return action_.run(std::move(action), successMessage.toStdString());
}

void BusyActionBinding::updateButtons(bool busy) {
  for (const QPointer<QAbstractButton>& button : buttons_) {
    if (button) button->setEnabled(!busy);
  }
  Q_EMIT busyChanged(busy);
}

}  // namespace quenvar
