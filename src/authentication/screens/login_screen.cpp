/*
 * Shows the sign-in card and runs the two ways into the application, a sign-in with user name and
 * password or a start in device mode. The constructor builds the widgets, then subscribes to the
 * server address, whose callback writes into a label that must exist by then. Enter in the
 * password and the submit button both lead to submit(), which validates, marks the page busy,
 * awaits the session controller and reports a failure in the error line. Work that outlasts an
 * await checks a QPointer before touching the page again, since the page may be gone.
 */
#include "authentication/screens/login_screen.h"

#include "accounts/account_providers.h"
#include "authentication/screens/language_menu.h"
#include "core/log_categories.h"
#include "localization/texts/authentication_texts.h"
#include "localization/texts/onboarding_texts.h"
#include "onboarding/screens/owner_name_dialog.h"
#include "services/shared_providers.h"
#include "ui/forms/form_field.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_brand.h"
#include "ui/theme/quenvar_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

namespace {
// Wide enough for the longest button text of the card in every language.
constexpr int kLoginCardWidth = 480;

// Sets no font or colour itself: both are recorded as dynamic properties, with the style name read
// as Latin-1. Word wrap lets a long translation grow downwards instead of widening the card.
QLabel* mutedLabel(const char* textStyle, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setProperty("textStyle", QString::fromLatin1(textStyle));
  label->setProperty("tone", QStringLiteral("muted"));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The parameters are taken by value because a coroutine copies those into its frame, where they
// stay valid after the caller's click handler has returned. The container is a plain pointer with
// no such check as the two QPointers get, so it must outlive the start.
QCoro::Task<void> startDevice(QPointer<QWidget> context, StateContainer* container,
                              QPointer<Router> router) {
  if (!context || !router) co_return;
  // Kept as a named local, the task lives in this coroutine's frame until the await has finished.
  QCoro::Task<void> starting = startDeviceMode(context, *container, *router);
  co_await std::move(starting);
}
}  // namespace

LoginScreen::LoginScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(&router) {
  setObjectName(QStringLiteral("login"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The transparent top bar: the language menu at its end.
  auto* bar = new QWidget(this);
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(16, 0, 8, 0);
  barRow->addStretch(1);
  barRow->addWidget(new LanguageMenu(container_, bar));
  layout->addWidget(bar);

  QFrame* card = formCard(QStringLiteral("login.card"), kLoginCardWidth);
  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(28, 28, 28, 24);
  form->setSpacing(0);
  form->addWidget(new QuenvarBrand(std::nullopt, card), 0, Qt::AlignHCenter);
  form->addSpacing(4);
  QLabel* subtitle = mutedLabel("bodyMedium", card);
  subtitle->setObjectName(QStringLiteral("brand.subtitle"));
  bindText(subtitle, texts::onboarding::brandSubtitle);
  form->addWidget(subtitle);
  form->addSpacing(24);

  userName_ = new FormField(QStringLiteral("login.username"), texts::auth::userName, card);
  userName_->setLeadingIcon(LineGlyph::person);
  userName_->setLeftToRight();
  userName_->checkWith(&Validators::required);
  form->addWidget(userName_);
  form->addSpacing(14);
  password_ = new FormField(QStringLiteral("login.password"), texts::auth::password, card);
  password_->setLeadingIcon(LineGlyph::lock);
  password_->setLeftToRight();
  password_->setSecret(true);
  password_->checkWith(&Validators::required);
  form->addWidget(password_);
  // Enter in the user name only moves on to the password; the empty qOverload picks the setFocus
  // slot without arguments from its overloads.
  connect(userName_->edit(), &QLineEdit::returnPressed, password_->edit(),
          qOverload<>(&QWidget::setFocus));
  connect(password_->edit(), &QLineEdit::returnPressed, this,
          [this] { startAction(this, authenticationLog(), "the sign-in", submit()); });

  form->addSpacing(12);
  error_ = errorLine(QStringLiteral("login.error"), card);
  form->addWidget(error_);
  form->addSpacing(12);

  submit_ = new BusyButton(QStringLiteral("login.submit"), card);
  bindText(submit_, texts::auth::signIn);
  submit_->setBusyText(texts::auth::signingIn);
  connect(submit_, &QPushButton::clicked, this,
          [this] { startAction(this, authenticationLog(), "the sign-in", submit()); });
  form->addWidget(submit_);
  form->addSpacing(4);
  register_ = new QPushButton(card);
  register_->setObjectName(QStringLiteral("login.register"));
  register_->setProperty("variant", QStringLiteral("text"));
  register_->setAutoDefault(false);
  bindText(register_, texts::auth::toRegister);
  // The router is held in a QPointer, so a click after its destruction does nothing.
  connect(register_, &QPushButton::clicked, this, [this] {
    if (router_) router_->go(QStringLiteral("/register"));
  });
  form->addWidget(register_, 0, Qt::AlignHCenter);

  form->addSpacing(12);
  auto* divider = new QFrame(card);
  divider->setProperty("role", QStringLiteral("divider"));
  form->addWidget(divider);
  form->addSpacing(16);

  device_ = new QPushButton(card);
  device_->setObjectName(QStringLiteral("login.device"));
  device_->setProperty("variant", QStringLiteral("outlined"));
  device_->setAutoDefault(false);
  bindText(device_, texts::auth::deviceMode);
  bindLineIcon(device_, LineGlyph::phoneLock,
               [](const QuenvarTheme& theme) { return theme.scheme.primary; });
  connect(device_, &QPushButton::clicked, this, [this] {
    // Passes the page as a QPointer and the container by address, so the task holds no reference
    // to this lambda's captures.
    startAction(this, authenticationLog(), "the start in device mode",
                startDevice(QPointer<QWidget>(this), &container_, router_));
  });
  form->addWidget(device_);
  form->addSpacing(6);
  QLabel* note = mutedLabel("bodySmall", card);
  note->setObjectName(QStringLiteral("login.deviceNote"));
  bindText(note, texts::auth::deviceNote);
  form->addWidget(note);
  form->addSpacing(16);
  // Creates address_ and change_ as a side effect, so it has to run before the subscription below
  // and before any setBusy().
  form->addWidget(buildServerTile(card));

  layout->addWidget(centredCardPage(card, this), 1);
  focusWhenShown(this, userName_->edit());

  // Comes last because fireImmediately delivers the present address without waiting for a change,
  // and the callback needs address_. The subscription is kept in a member so that it lasts as long
  // as the page.
  serverSubscription_ = container_.listen(
      serverUrlProvider,
      [this](const std::optional<std::string>& url) {
        serverUrl_ = url;
        // The text is bound as a function of the language that reads serverUrl_ when it is
        // evaluated. With an address set, the same text results in every language; with none, the
        // "offline only" text follows the language.
        bindText(address_, [this](AppLanguage language) {
          return serverUrl_ ? QString::fromStdString(*serverUrl_)
                            : textFor(language, texts::auth::offlineOnly);
        });
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Returns the tile as a child of `parent` and leaves its address label empty; the constructor's
// subscription fills it.
QWidget* LoginScreen::buildServerTile(QWidget* parent) {
  auto* tile = new QFrame(parent);
  tile->setObjectName(QStringLiteral("login.server"));
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(4, 4, 0, 4);
  row->setSpacing(12);
  auto* icon = new QLabel(tile);
  bindLineIcon(icon, LineGlyph::server,
               [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 24);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  auto* title = new QLabel(tile);
  title->setProperty("textStyle", QStringLiteral("titleSmall"));
  bindText(title, texts::auth::server);
  column->addWidget(title);
  address_ = new QLabel(tile);
  address_->setObjectName(QStringLiteral("login.server.address"));
  address_->setProperty("textStyle", QStringLiteral("bodySmall"));
  address_->setProperty("tone", QStringLiteral("muted"));
  address_->setWordWrap(true);
  // The address reads left to right; in right-to-left pages it keeps to the start side.
  address_->setTextFormat(Qt::PlainText);
  column->addWidget(address_);
  // The stretch of 1 gives the text column the spare width, which keeps the change button at the
  // end of the row.
  row->addLayout(column, 1);
  change_ = new QPushButton(tile);
  change_->setObjectName(QStringLiteral("login.server.change"));
  change_->setProperty("variant", QStringLiteral("text"));
  change_->setAutoDefault(false);
  bindText(change_, texts::auth::changeServer);
  connect(change_, &QPushButton::clicked, this, [this] {
    // Pushed rather than replaced, so this page stays underneath with the texts already typed.
    if (router_) router_->push(QStringLiteral("/server"));
  });
  row->addWidget(change_, 0, Qt::AlignVCenter);
  return tile;
}

// Switches the guard that submit() tests together with the buttons, so the two can't disagree. The
// fields are left alone and can be edited while a request runs.
void LoginScreen::setBusy(bool busy) {
  busy_ = busy;
  submit_->setBusy(busy);
  register_->setEnabled(!busy);
  device_->setEnabled(!busy);
  change_->setEnabled(!busy);
}

// Ends without an exception when the sign-in fails: the error is caught and shown here, so callers
// learn of it only from the error line.
QCoro::Task<void> LoginScreen::submit() {
  if (busy_) co_return;
  // Both checks run before either result is tested, so two blank fields both show their message.
  // Focus goes to the first faulty one: with both blank that is the user name, with "ali" and a
  // blank password it is the password.
  const bool nameValid = userName_->validate();
  const bool passwordValid = password_->validate();
  if (!nameValid || !passwordValid) {
    (nameValid ? password_ : userName_)->edit()->setFocus();
    co_return;
  }
  // Set before the first suspension, so a second Enter or click during the request returns at the
  // guard above.
  setBusy(true);
  setErrorLine(error_, QString());
  // Taken before the await, because a successful sign-in can make the router remove this page
  // while the coroutine is suspended.
  QPointer<LoginScreen> self(this);
  // The shared pointer in the coroutine's frame keeps the controller alive until the request ends,
  // even if the page goes first.
  std::shared_ptr<SessionController> session = container_.read(sessionProvider.notifier());
  std::exception_ptr failure;
  try {
    QCoro::Task<void> signingIn =
        session->signIn(userName_->text().toStdString(), password_->text().toStdString());
    co_await std::move(signingIn);
  } catch (...) {
    failure = std::current_exception();
  }
  // Must precede any use of a member: after the await `this` may point to a destroyed page. With
  // the page gone, the failure is dropped as well.
  if (!self) co_return;
  if (failure) setErrorLine(error_, failureText(this, failure));
  setBusy(false);
}

}  // namespace quenvar
