/*
 * Shows a modal dialog that asks for the owner's name and feeds the answer into the device start.
 * The dialog checks and trims the name itself, and askOwnerName turns its closing into an optional
 * string. askOwnerNameText adapts that to the standard string the start steps expect, guarding
 * against a context widget that is already gone. The widget overload of startDeviceMode binds
 * these pieces to a router and hands them to the overload that runs the steps.
 */
#include "onboarding/screens/owner_name_dialog.h"

#include "accounts/account_providers.h"
#include "localization/texts/localization_texts.h"
#include "localization/texts/onboarding_texts.h"
#include "localization/texts/validators_texts.h"
#include "onboarding/device_start.h"
#include "services/shared_providers.h"
#include "ui/lists/transparent_scroll_area.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/theme/quenvar_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace quenvar {

OwnerNameDialog::OwnerNameDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ownerNameDialog"));
  adoptWindowContext(this, parent);
  setWindowTitle(textFor(parent, texts::onboarding::dialogTitle));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(0);
  auto* title = new QLabel(textFor(parent, texts::onboarding::dialogTitle), this);
  title->setObjectName(QStringLiteral("ownerNameDialog.title"));
  title->setWordWrap(true);
  title->setProperty("textStyle", QStringLiteral("headlineSmall"));
  layout->addWidget(title);
  layout->addSpacing(16);

  // The content scrolls when the window is too low for it.
  QScrollArea* scroll = transparentScrollArea(this);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  // The helper makes the label, edit and error line as children of content, but neither places
  // them nor gives them texts; both are done here. The error line starts hidden and takes no room
  // until submit finds a blank name.
  owner_ = makeOwnerNameField(QStringLiteral("device.ownerName"), content);
  owner_.label->setText(textFor(parent, texts::onboarding::ownerName));
  owner_.error->setText(textFor(parent, texts::validators::required));
  column->addWidget(owner_.label);
  column->addWidget(owner_.edit);
  column->addWidget(owner_.error);
  scroll->setWidget(content);
  scroll->setMinimumHeight(90);
  layout->addWidget(scroll);
  layout->addSpacing(20);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  auto* cancel = new QPushButton(textFor(parent, texts::common::cancel), this);
  cancel->setObjectName(QStringLiteral("device.cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  // Push buttons in a QDialog are auto-default, and the dialog clicks one on Enter. Turned off on
  // both buttons, so that Enter in the field acts only through returnPressed and submit runs once.
  cancel->setAutoDefault(false);
  auto* proceed = new QPushButton(textFor(parent, texts::onboarding::continueAction), this);
  proceed->setObjectName(QStringLiteral("device.start"));
  proceed->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(proceed);
  layout->addLayout(actions);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(proceed, &QPushButton::clicked, this, &OwnerNameDialog::submit);
  connect(owner_.edit, &QLineEdit::returnPressed, this, &OwnerNameDialog::submit);

  setMinimumWidth(400);
  setMaximumWidth(560);
}

void OwnerNameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  owner_.edit->setFocus(Qt::OtherFocusReason);
}

// The name is stored before accept(), because closing the dialog is what lets askOwnerName go on
// and read ownerName().
void OwnerNameDialog::submit() {
  if (!checkOwnerName(owner_)) {
    owner_.edit->setFocus();
    return;
  }
  name_ = owner_.edit->text().trimmed();
  accept();
}

// The context is used only before the first suspension, as the dialog's parent; if it is destroyed
// while the dialog is open, the dialog goes with it.
QCoro::Task<std::optional<QString>> askOwnerName(QWidget* context) {
  auto* dialog = new OwnerNameDialog(context);
  dialog->open();
  DialogResultAwaiter finished = dialogResult(dialog);
  const std::optional<int> result = co_await finished;
  if (!result) co_return std::nullopt;  // the dialog went away with its window
  // Copied out before the dialog is given up. deleteLater puts the deletion off to the event loop,
  // so the dialog is not destroyed under a signal of its own that may still be running.
  const QString name = dialog->ownerName();
  dialog->deleteLater();
  if (*result != QDialog::Accepted || name.isEmpty()) co_return std::nullopt;
  co_return name;
}

namespace {

QCoro::Task<std::optional<std::string>> askOwnerNameText(QPointer<QWidget> context) {
  if (context.isNull()) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> asking = askOwnerName(context.data());
  const std::optional<QString> name = co_await std::move(asking);
  if (!name) co_return std::nullopt;
  co_return name->toStdString();
}

}  // namespace

QCoro::Task<void> startDeviceMode(QWidget* context, StateContainer& container, Router& router) {
  // Taken now, before the dialog: the calling screen may be gone when the name is stored.
  DeviceStartSteps steps = deviceStartSteps(
      container,
      [context = QPointer<QWidget>(context)] { return askOwnerNameText(context); },
      [r = QPointer<Router>(&router)](std::string location) {
        if (r) r->go(QString::fromStdString(location));
      });
  return quenvar::startDeviceMode(std::move(steps));
}

}  // namespace quenvar
