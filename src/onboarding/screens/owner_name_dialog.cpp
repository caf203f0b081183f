#include "onboarding/screens/owner_name_dialog.h"

#include "app/screens/app_language.h"
#include "app/screens/dialog_result.h"
#include "app/screens/quenvar_theme.h"
#include "app/shared_providers.h"
#include "localization/texts/localization_texts.h"
#include "localization/texts/onboarding_texts.h"
#include "localization/texts/validators_texts.h"
#include "onboarding/device_start.h"
#include "onboarding/screens/welcome_icons.h"
#include "platform/screens/router.h"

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
  setWindowTitle(QString());
  adoptWindowContext(this, parent);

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
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* label = new QLabel(textFor(parent, texts::onboarding::ownerName), content);
  label->setProperty("textStyle", QStringLiteral("labelLarge"));
  label->setProperty("tone", QStringLiteral("muted"));
  column->addWidget(label);
  field_ = new QLineEdit(content);
  field_->setObjectName(QStringLiteral("device.ownerName"));
  field_->addAction(welcomeIcon(WelcomeGlyph::badge, themeOf(parent).scheme.onSurfaceVariant),
                    QLineEdit::LeadingPosition);
  label->setBuddy(field_);
  column->addWidget(field_);
  error_ = new QLabel(content);
  error_->setObjectName(QStringLiteral("device.ownerName.error"));
  error_->setProperty("textStyle", QStringLiteral("bodySmall"));
  error_->setProperty("tone", QStringLiteral("error"));
  error_->setContentsMargins(12, 0, 12, 0);
  error_->hide();
  column->addWidget(error_);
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
  cancel->setAutoDefault(false);
  auto* proceed = new QPushButton(textFor(parent, texts::onboarding::continueAction), this);
  proceed->setObjectName(QStringLiteral("device.start"));
  proceed->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(proceed);
  layout->addLayout(actions);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(proceed, &QPushButton::clicked, this, &OwnerNameDialog::submit);
  connect(field_, &QLineEdit::returnPressed, this, &OwnerNameDialog::submit);
  connect(field_, &QLineEdit::textEdited, this, [this] {
    if (!error_->isHidden()) {
      error_->hide();
      setFieldError(field_, false);
    }
  });

  setMinimumWidth(400);
  setMaximumWidth(560);
}

void OwnerNameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  field_->setFocus(Qt::OtherFocusReason);
}

void OwnerNameDialog::submit() {
  const QString name = field_->text().trimmed();
  if (name.isEmpty()) {
    error_->setText(textFor(this, texts::validators::required));
    error_->show();
    setFieldError(field_, true);
    field_->setFocus();
    return;
  }
  name_ = name;
  accept();
}

QCoro::Task<std::optional<QString>> askOwnerName(QWidget* context) {
  auto* dialog = new OwnerNameDialog(context);
  dialog->open();
  DialogResultAwaiter finished = dialogResult(dialog);
  const std::optional<int> result = co_await finished;
  if (!result) co_return std::nullopt;  // the dialog went away with its window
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
  StateContainer* c = &container;
  DeviceStartSteps steps;
  steps.currentOwnerName = [c] { return c->read(settingsProvider).deviceOwnerName(); };
  steps.askOwnerName = [context = QPointer<QWidget>(context)] { return askOwnerNameText(context); };
  steps.saveOwnerName = [c](std::string name) {
    return c->read(settingsProvider.notifier())->update([name](const AppSettings& settings) {
      return settings.withDeviceOwnerName(name);
    });
  };
  // Taken now, before the dialog: the calling screen may be gone when the name is stored.
  steps.go = [r = QPointer<Router>(&router)](std::string location) {
    if (r) r->go(QString::fromStdString(location));
  };
  return quenvar::startDeviceMode(std::move(steps));
}

}  // namespace quenvar
