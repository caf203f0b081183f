/*
 * Collects the data of a new account, creates it on the server and signs in with it at once. The
 * constructor gives the fields their checks and links them by Enter into one chain that ends in
 * submit(). There, all fields must pass before the registration is sent, and the sign-in follows
 * only if that succeeded. Both steps share one error path, and the page is touched afterwards only
 * if it still exists.
 */
#include "authentication/screens/register_screen.h"

#include "accounts/account_providers.h"
#include "authentication/screens/language_menu.h"
#include "core/log_categories.h"
#include "localization/texts/authentication_texts.h"
#include "services/shared_providers.h"
#include "ui/forms/form_field.h"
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
constexpr int kRegisterCardWidth = 460;
}  // namespace

// The comparison runs at each check, not here, so it sees the texts as they are then. It is exact:
// "Secret1" and "secret1" differ, while two empty fields match, which leaves refusing an empty
// password to the check of `original`. The check keeps both raw pointers, so `original` must live
// as long as `confirmation` can be checked.
void checkSameAs(FormField* confirmation, const FormField* original) {
  confirmation->setCheck(
      [confirmation, original](AppLanguage language) -> std::optional<std::string> {
        if (confirmation->text() == original->text()) return std::nullopt;
        return tr(lookupAppLocalizations(language), texts::auth::passwordsDiffer);
      });
}

RegisterScreen::RegisterScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(&router) {
  setObjectName(QStringLiteral("register"));
  QFrame* card = formCard(QStringLiteral("register.card"), kRegisterCardWidth);
  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(24, 24, 24, 24);
  form->setSpacing(14);

  fullName_ = new FormField(QStringLiteral("register.fullName"), texts::auth::fullName, card);
  fullName_->checkWith(&Validators::required);
  userName_ = new FormField(QStringLiteral("register.username"), texts::auth::userName, card);
  userName_->setLeftToRight();
  userName_->checkWith(&Validators::userName);
  email_ = new FormField(QStringLiteral("register.email"), texts::auth::emailOptional, card);
  email_->setLeftToRight();
  email_->checkWith(&Validators::optionalEmail);
  password_ = new FormField(QStringLiteral("register.password"), texts::auth::password, card);
  password_->setLeftToRight();
  password_->setSecret();
  password_->setHint(texts::auth::passwordHint);
  password_->checkWith(&Validators::newPassword);
  confirm_ = new FormField(QStringLiteral("register.confirm"), texts::auth::confirmPassword, card);
  confirm_->setLeftToRight();
  confirm_->setSecret();
  checkSameAs(confirm_, password_);
  // This order is both the layout from top to bottom and the path of the Enter key. submit() lists
  // the fields in the same order to find the first faulty one, so a new field belongs in both
  // lists.
  FormField* const order[] = {fullName_, userName_, email_, password_, confirm_};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    form->addWidget(order[i]);
    // The last field has no successor: at i = 4, 4 + 1 < 5 is false, so Enter in the confirmation
    // is free to submit instead.
    if (i + 1 < std::size(order)) {
      connect(order[i]->edit(), &QLineEdit::returnPressed, order[i + 1]->edit(),
              qOverload<>(&QWidget::setFocus));
    }
  }
  connect(confirm_->edit(), &QLineEdit::returnPressed, this, [this] {
    startAction(this, authenticationLog(), "submit in register screen", submit());
  });

  error_ = errorLine(QStringLiteral("register.error"), card);
  form->addWidget(error_);
  submit_ = new BusyButton(QStringLiteral("register.submit"), card);
  bindText(submit_, texts::auth::createAccount);
  connect(submit_, &QPushButton::clicked, this, [this] {
    startAction(this, authenticationLog(), "submit in register screen", submit());
  });
  form->addWidget(submit_);
  signIn_ = new QPushButton(card);
  signIn_->setObjectName(QStringLiteral("register.signIn"));
  signIn_->setProperty("variant", QStringLiteral("text"));
  signIn_->setAutoDefault(false);
  bindText(signIn_, texts::auth::toSignIn);
  connect(signIn_, &QPushButton::clicked, this, [this] {
    if (router_) router_->go(QStringLiteral("/login"));
  });
  form->addWidget(signIn_, 0, Qt::AlignHCenter);

  PageFrame::Options options;
  options.router = &router;
  options.actions = {new LanguageMenu(container_)};
  // The back action goes to the sign-in route by name, so it works the same when no page lies
  // below this one.
  const std::function<void()> onBack = [this] {
    if (router_) router_->go(QStringLiteral("/login"));
  };
  auto* page = new PageFrame(texts::auth::registerTitle, centredCardPage(card), options, this);
  page->setBackAction(onBack);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  focusWhenShown(this, fullName_->edit());
}

// Keeps the guard of submit() in step with the two buttons; the fields remain editable.
void RegisterScreen::setBusy(bool busy) {
  busy_ = busy;
  submit_->setBusy(busy);
  signIn_->setEnabled(!busy);
}

QCoro::Task<void> RegisterScreen::submit() {
  if (busy_) co_return;
  bool valid = true;
  FormField* firstInvalid = nullptr;
  // Doesn't stop at the first fault, so every faulty field shows its message. If the e-mail and
  // the confirmation both fail, firstInvalid stays at the e-mail, which then gets the focus.
  for (FormField* field : {fullName_, userName_, email_, password_, confirm_}) {
    if (!field->validate()) {
      valid = false;
      if (firstInvalid == nullptr) firstInvalid = field;
    }
  }
  if (!valid) {
    // firstInvalid can't be null here, since the loop sets it whenever it clears `valid`.
    firstInvalid->edit()->setFocus();
    co_return;
  }
  setBusy(true);
  setErrorLine(error_, QString());
  // Copied before the first await because the fields can be edited during the request: the sign-in
  // must use exactly the name and password that were registered.
  const std::string userName = userName_->text().toStdString();
  const std::string password = password_->text().toStdString();
  const std::string language(languageTag(languageOf(this)));
  QPointer<RegisterScreen> self(this);
  std::shared_ptr<AuthRepository> auth = container_.read(authRepositoryProvider);
  std::shared_ptr<SessionController> session = container_.read(sessionProvider.notifier());
  std::exception_ptr failure;
  try {
    QCoro::Task<UserProfile> registering = auth->registerAccount(
        userName, password, fullName_->text().toStdString(), email_->text().toStdString(),
        language);
    co_await std::move(registering);
    // Reached only when the registration didn't throw. From the first await to the check of `self`
    // the code uses locals only, so it doesn't rely on the page still being there.
    QCoro::Task<void> signingIn = session->signIn(userName, password);
    co_await std::move(signingIn);
  } catch (...) {
    failure = std::current_exception();
  }
  // The page may have been removed during either await, so no member is read before this test.
  if (!self) co_return;
  if (failure) setErrorLine(error_, failureText(this, failure));
  setBusy(false);
}

}  // namespace quenvar
