/*
 * Builds the password form and runs the change. Enter walks through the fields, and both the last
 * Enter and the button start submit(), which validates, marks the screen busy, awaits the session
 * controller and then shows either a message or the error line. The forced flag selects labels,
 * notice and header action, and decides whether success navigates. The page may be destroyed while
 * the request runs, so submit() copies what it needs before the await and tests a guarded pointer
 * before it touches a member again.
 */
#include "authentication/screens/change_password_screen.h"

#include "accounts/account_providers.h"
#include "authentication/screens/register_screen.h"
#include "core/log_categories.h"
#include "localization/texts/authentication_texts.h"
#include "localization/texts/core_texts.h"
#include "ui/forms/form_field.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

namespace {
constexpr int kPasswordCardWidth = 440;
}  // namespace

// Callers pass a QPointer, which turns null when the router is destroyed; a back action that fires
// after that does nothing.
void popOrGo(Router* router, const QString& fallback) {
  if (router == nullptr) return;
  if (router->canPop()) {
    router->pop();
  } else {
    router->go(fallback);
  }
}

ChangePasswordScreen::ChangePasswordScreen(StateContainer& container, Router& router, bool forced,
                                           QWidget* parent)
    : QWidget(parent), container_(container), router_(&router), forced_(forced) {
  setObjectName(QStringLiteral("changePassword"));
  QFrame* card = formCard(QStringLiteral("password.card"), kPasswordCardWidth);
  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(24, 24, 24, 24);
  form->setSpacing(14);
  if (forced) {
    auto* notice = new QLabel(card);
    notice->setObjectName(QStringLiteral("password.notice"));
    notice->setWordWrap(true);
    bindText(notice, texts::errors::passwordChangeRequired);
    form->addWidget(notice);
  }
  current_ = new FormField(QStringLiteral("password.current"),
                           forced ? texts::auth::temporaryPassword : texts::auth::currentPassword,
                           card);
  current_->setLeftToRight();
  current_->setSecret();
  current_->checkWith(&Validators::required);
  new_ = new FormField(QStringLiteral("password.new"), texts::auth::newPassword, card);
  new_->setLeftToRight();
  new_->setSecret();
  new_->setHint(texts::auth::passwordHint);
  new_->checkWith(&Validators::newPassword);
  confirm_ = new FormField(QStringLiteral("password.confirm"), texts::auth::confirmPassword, card);
  confirm_->setLeftToRight();
  confirm_->setSecret();
  checkSameAs(confirm_, new_);
  form->addWidget(current_);
  form->addWidget(new_);
  form->addWidget(confirm_);
  connect(current_->edit(), &QLineEdit::returnPressed, new_->edit(),
          qOverload<>(&QWidget::setFocus));
  connect(new_->edit(), &QLineEdit::returnPressed, confirm_->edit(),
          qOverload<>(&QWidget::setFocus));
  connect(confirm_->edit(), &QLineEdit::returnPressed, this, [this] {
    // A QCoro task starts eagerly: submit() has already run to its first suspension, with
    // validation done and busy_ set, when startAction receives it.
    startAction(this, authenticationLog(), "submit in change password screen", submit());
  });
  error_ = errorLine(QStringLiteral("password.error"), card);
  form->addWidget(error_);
  submit_ = new BusyButton(QStringLiteral("password.submit"), card);
  bindText(submit_, texts::auth::changePasswordTitle);
  connect(submit_, &QPushButton::clicked, this, [this] {
    startAction(this, authenticationLog(), "submit in change password screen", submit());
  });
  form->addWidget(submit_);

  PageFrame::Options options;
  // The two forms differ in their way out: a forced user gets sign-out and neither router nor back
  // action, the voluntary form gets both of these.
  if (forced) {
    auto* signOut = new QPushButton;
    signOut->setObjectName(QStringLiteral("password.signOut"));
    signOut->setProperty("variant", QStringLiteral("text"));
    signOut->setAutoDefault(false);
    bindText(signOut, texts::auth::signOut);
    connect(signOut, &QPushButton::clicked, this, [this] {
      startAction(this, authenticationLog(), "signOut in change password screen", this->signOut());
    });
    options.actions = {signOut};
  } else {
    options.router = &router;
  }
  auto* page =
      new PageFrame(texts::auth::changePasswordTitle, centredCardPage(card), options, this);
  if (!forced) page->setBackAction([this] { popOrGo(router_, QStringLiteral("/settings")); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  focusWhenShown(this, current_->edit());
}

QCoro::Task<void> ChangePasswordScreen::signOut() {
  // The local shared_ptr lives in the coroutine frame and keeps the controller alive until the
  // sign-out ends. No member is used after the await, so no guard on the screen is needed.
  std::shared_ptr<SessionController> session = container_.read(sessionProvider.notifier());
  QCoro::Task<void> signingOut = session->signOut();
  co_await std::move(signingOut);
}

QCoro::Task<void> ChangePasswordScreen::submit() {
  if (busy_) co_return;
  bool valid = true;
  // validate() stands left of && so that it runs for each field even after one has failed. With an
  // empty current password and a differing confirmation, both are checked in one go.
  for (FormField* field : {current_, new_, confirm_}) valid = field->validate() && valid;
  if (!valid) co_return;
  busy_ = true;
  submit_->setBusy(true);
  setErrorLine(error_, QString());
  // Taken before the await, since a bare this cannot tell whether the widget still exists
  // afterwards.
  QPointer<ChangePasswordScreen> self(this);
  QPointer<Router> router = router_;
  const bool forced = forced_;
  std::shared_ptr<SessionController> session = container_.read(sessionProvider.notifier());
  // The exception is stored rather than handled in the catch block, so that success and failure
  // both pass the same check on self and the same busy reset.
  std::exception_ptr failure;
  try {
    QCoro::Task<void> changing =
        session->changePassword(current_->text().toStdString(), new_->text().toStdString());
    co_await std::move(changing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Reset before the failure branch, or a refused password would leave the form busy and submit()
  // would return at once on the next try.
  busy_ = false;
  submit_->setBusy(false);
  if (failure) {
    setErrorLine(error_, failureText(this, failure));
    co_return;
  }
  showMessage(this, textFor(this, texts::auth::passwordChanged));
  // The router is tested apart from self because either object can be destroyed without the other
  // during the request.
  if (!forced && router) router->go(QStringLiteral("/settings"));
}

}  // namespace quenvar
