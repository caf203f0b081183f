/*
 * Shows the deletion warning, the signed-in user and a form that asks for the password and a
 * ticked consent box before it deletes the account. Container subscriptions keep the user row and
 * the privacy link current, and refreshButton() ties the button to the consent box while no
 * deletion runs. submit() captures window, language and router before it awaits the session
 * controller, because a completed deletion may take this page away; the message then goes to the
 * window. The free functions build the result text, the failure text and the policy address
 * without using the screen's state.
 */
#include "authentication/screens/delete_account_screen.h"

#include "accounts/account_providers.h"
#include "authentication/screens/change_password_screen.h"
#include "core/api_exception.h"
#include "core/log_categories.h"
#include "localization/texts/authentication_texts.h"
#include "platform/channels.h"
#include "services/shared_providers.h"
#include "ui/forms/form_field.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace quenvar {

namespace {
constexpr int kColumnWidth = 520;

// A card in the error-container colours that follows the theme.
class WarningCard final : public QFrame {
 public:
  explicit WarningCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("deleteAccount.warning"));
    restyle();
  }

 protected:
  void changeEvent(QEvent* event) override {
    // One theme switch can deliver several of these events. The flag folds them into a single
    // queued restyle, which runs after the current event has been handled. With the card as
    // context object, Qt drops the queued call if the card is destroyed first.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) &&
        !pending_) {
      pending_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            pending_ = false;
            restyle();
          },
          Qt::QueuedConnection);
    }
    QFrame::changeEvent(event);
  }

 private:
  void restyle() {
    const ColorScheme scheme = themeOf(this).scheme;
    // The dot in the object name is escaped because a style sheet would otherwise read what
    // follows it as a class selector and the rule would not match. The second rule reaches only
    // labels inside this card.
    const QString sheet =
        QStringLiteral("QFrame#deleteAccount\\.warning { background-color: %1; border: none; "
                       "border-radius: 12px; } QFrame#deleteAccount\\.warning QLabel { color: %2; "
                       "background: transparent; }")
            .arg(cssColor(scheme.errorContainer), cssColor(scheme.onErrorContainer));
    // Setting a sheet raises StyleChange, which queues another restyle. Skipping an identical
    // sheet ends that cycle after one extra pass.
    if (styleSheet() != sheet) setStyleSheet(sheet);
  }
  bool pending_ = false;
};

}  // namespace

// With no deleted businesses the result is the plain confirmation. With "A" and "B" it is the
// confirmation, a space, the introducing phrase and then both names joined by the comma. Nothing
// is inserted between the phrase and the first name, so any space there has to come from the
// phrase.
QString accountDeletedMessage(AppLanguage language,
                              const std::vector<std::string>& deletedBusinesses) {
  QString message = textFor(language, texts::auth::accountDeleted);
  if (deletedBusinesses.empty()) return message;
  QStringList names;
  for (const std::string& name : deletedBusinesses) names << QString::fromStdString(name);
  // The Arabic comma in every language.
  return message + QLatin1Char(' ') + textFor(language, texts::auth::deletedWithIt) +
         names.join(QStringLiteral("، "));
}

// Rethrows the stored exception to recover its type, so error must not be null. On this form a
// "validation_failed" refusal is reported as a wrong password instead of with the general text.
QString deletionFailureText(const QWidget* widget, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& refusal) {
    if (refusal.code() == "validation_failed") return textFor(widget, texts::auth::passwordWrong);
    QString text = failureText(widget, error);
    // These two refusals carry a message of their own, which is added on a second line below the
    // general text. It is optional, so both an absent and an empty one are skipped to avoid a
    // trailing blank line.
    if ((refusal.code() == "sole_owner" || refusal.code() == "business_has_members") &&
        refusal.message() && !refusal.message()->empty()) {
      text += QLatin1Char('\n') + QString::fromStdString(*refusal.message());
    }
    return text;
  } catch (...) {
    return failureText(widget, error);
  }
}

// Appends the path as text, so a path prefix in serverUrl is kept, and passes the language as the
// "lang" query item. Gives none when the result is not an absolute http or https address with a
// host.
std::optional<QString> privacyPolicyUrl(const std::string& serverUrl, AppLanguage language) {
  QUrl url(QString::fromStdString(serverUrl) + QStringLiteral("/privacy"), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // Validity alone is not enough: a bare host name without a scheme parses as a valid relative
  // URL, with neither scheme nor host, and is turned away by the other tests.
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return std::nullopt;
  }
  QUrlQuery query;
  // The length is passed along with the pointer, so the language code need not end in a null
  // character.
  query.addQueryItem(QStringLiteral("lang"), QString::fromLatin1(languageCode(language).data(),
                                                                 languageCode(language).size()));
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded);
}

DeleteAccountScreen::DeleteAccountScreen(StateContainer& container, Router& router,
                                         QWidget* parent)
    : QWidget(parent), container_(container), router_(&router) {
  setObjectName(QStringLiteral("deleteAccount"));
  auto* column = new QWidget;
  column->setMaximumWidth(kColumnWidth);
  auto* form = new QVBoxLayout(column);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(16);

  auto* warning = new WarningCard(column);
  auto* warningColumn = new QVBoxLayout(warning);
  warningColumn->setContentsMargins(16, 16, 16, 16);
  warningColumn->setSpacing(8);
  auto* warningTitle = new QLabel(warning);
  warningTitle->setProperty("textStyle", QStringLiteral("titleMedium"));
  warningTitle->setProperty("weight", QStringLiteral("600"));
  bindText(warningTitle, texts::auth::cannotBeUndone);
  auto* warningText = new QLabel(warning);
  warningText->setWordWrap(true);
  bindText(warningText, texts::auth::deleteWarning);
  warningColumn->addWidget(warningTitle);
  warningColumn->addWidget(warningText);
  form->addWidget(warning);

  user_ = new QWidget(column);
  auto* userRow = new QHBoxLayout(user_);
  userRow->setContentsMargins(8, 0, 8, 0);
  userRow->setSpacing(16);
  auto* person = new QLabel(user_);
  bindLineIcon(person, LineGlyph::person,
               [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 24);
  userRow->addWidget(person);
  auto* names = new QVBoxLayout();
  names->setSpacing(2);
  fullName_ = new QLabel(user_);
  fullName_->setObjectName(QStringLiteral("deleteAccount.user.name"));
  // A name that contains markup is shown literally; the label's default auto-detection could
  // render it as rich text.
  fullName_->setTextFormat(Qt::PlainText);
  fullName_->setProperty("textStyle", QStringLiteral("titleMedium"));
  userName_ = new QLabel(user_);
  userName_->setObjectName(QStringLiteral("deleteAccount.user.userName"));
  userName_->setTextFormat(Qt::PlainText);
  userName_->setProperty("tone", QStringLiteral("muted"));
  names->addWidget(fullName_);
  names->addWidget(userName_);
  userRow->addLayout(names, 1);
  form->addWidget(user_);

  auto* deviceNote = new QLabel(column);
  deviceNote->setWordWrap(true);
  deviceNote->setProperty("textStyle", QStringLiteral("bodySmall"));
  deviceNote->setProperty("tone", QStringLiteral("muted"));
  bindText(deviceNote, texts::auth::deviceBooksNote);
  form->addWidget(deviceNote);

  password_ = new FormField(QStringLiteral("deleteAccount.password"), texts::auth::password, column);
  password_->setLeftToRight();
  password_->setSecret();
  // Blanks count as a password here: it is sent as typed.
  password_->setCheck([this](AppLanguage language) -> std::optional<std::string> {
    // Three spaces pass this check. For an empty field, required() is called with no value simply
    // to obtain its localized message.
    if (!password_->text().isEmpty()) return std::nullopt;
    return Validators(language).required(std::nullopt);
  });
  form->addWidget(password_);
  owned_ = new QCheckBox(column);
  owned_->setObjectName(QStringLiteral("deleteAccount.owned"));
  bindText(owned_, texts::auth::deleteOwned);
  form->addWidget(owned_);
  understood_ = new QCheckBox(column);
  understood_->setObjectName(QStringLiteral("deleteAccount.understood"));
  bindText(understood_, texts::auth::understood);
  connect(understood_, &QCheckBox::toggled, this, [this] { refreshButton(); });
  form->addWidget(understood_);
  error_ = errorLine(QStringLiteral("deleteAccount.error"), column);
  form->addWidget(error_);

  submit_ = new BusyButton(QStringLiteral("deleteAccount.submit"), column);
  bindText(submit_, texts::auth::deleteTitle);
  bindLineIcon(submit_, LineGlyph::deleteForever,
               [](const QuenvarTheme& theme) { return theme.scheme.onError; });
  submit_->setDanger();
  connect(submit_, &QPushButton::clicked, this, [this] {
    startAction(this, authenticationLog(), "submit in delete account screen", submit());
  });
  form->addWidget(submit_);
  privacy_ = new QPushButton(column);
  privacy_->setObjectName(QStringLiteral("deleteAccount.privacy"));
  privacy_->setProperty("variant", QStringLiteral("text"));
  privacy_->setAutoDefault(false);
  bindText(privacy_, texts::auth::privacyPolicy);
  connect(privacy_, &QPushButton::clicked, this, &DeleteAccountScreen::openPrivacyPolicy);
  form->addWidget(privacy_, 0, Qt::AlignHCenter);
  connect(password_->edit(), &QLineEdit::returnPressed, this, [this] {
    // Enter does not go through the button, so its enabled state is tested here. Without this
    // test, Enter with the box unticked would still run the password validation in submit().
    if (submit_->isEnabled())
      startAction(this, authenticationLog(), "submit in delete account screen", submit());
  });

  PageFrame::Options options;
  options.router = &router;
  const std::function<void()> onBack = [this] { popOrGo(router_, QStringLiteral("/settings")); };
  auto* page = new PageFrame(texts::auth::deleteTitle, centredCardPage(column), options, this);
  page->setBackAction(onBack);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  focusWhenShown(this, password_->edit());

  subscriptions_.push_back(container_.listen(
      sessionProvider, [this](const AsyncValue<std::optional<Session>>&) { refreshUser(); }));
  // The immediate first call sets the link's visibility for the current server, so the constructor
  // needs no separate step for it.
  subscriptions_.push_back(container_.listen(
      serverUrlProvider,
      [this](const std::optional<std::string>& url) { privacy_->setVisible(url.has_value()); },
      ListenOptions{.fireImmediately = true, .onError = {}}));
  // The session subscription requests no immediate call, so the user row is filled by hand once.
  // The button likewise starts disabled, as the consent box is unticked.
  refreshUser();
  refreshButton();
}

void DeleteAccountScreen::refreshUser() {
  const AsyncValue<std::optional<Session>> session = container_.read(sessionProvider);
  // Two layers have to hold something: the async value may have no result yet, and its result may
  // be an empty optional when nobody is signed in. In both cases the row is hidden.
  const bool in = session.hasValue() && session.value()->has_value();
  user_->setVisible(in);
  if (!in) return;
  // Refers into the local copy of the session value, which lives until the end of this method.
  const UserProfile& user = (*session.value())->user;
  fullName_->setText(QString::fromStdString(user.fullName));
  // The user name reads left to right inside right-to-left text.
  userName_->setText(QChar(0x2066) + QString::fromStdString(user.userName) + QChar(0x2069));
}

void DeleteAccountScreen::refreshButton() {
  // Toggling the consent box during a deletion must not enable the button again. submit()
  // therefore clears busy_ before it calls this method.
  if (!busy_) submit_->setEnabled(understood_->isChecked());
}

// Reads the server and the language at the moment of the click, so a change of either since the
// page was built is respected. A missing or unusable address ends the call silently.
void DeleteAccountScreen::openPrivacyPolicy() {
  const std::optional<std::string> server = container_.read(serverUrlProvider);
  if (!server) return;
  const std::optional<QString> url = privacyPolicyUrl(*server, languageOf(this));
  if (!url) return;
  try {
    container_.read(channelRegistryProvider)
        ->invoke(channels::kUrlLauncher, "launch",
                 nlohmann::ordered_json{{"url", url->toStdString()}});
  } catch (const ChannelException&) {
    // No browser to open it with: nothing else to do here.
  }
}

QCoro::Task<void> DeleteAccountScreen::submit() {
  if (busy_) co_return;
  // The password is validated first, so its check runs even when the consent box is unticked.
  if (!password_->validate() || !understood_->isChecked()) co_return;
  busy_ = true;
  submit_->setBusy(true);
  setErrorLine(error_, QString());
  QPointer<DeleteAccountScreen> self(this);
  // The window is guarded separately because it can outlive the page. It has to be looked up now,
  // as does the language, since neither can be asked of a destroyed widget.
  QPointer<QWidget> window(this->window());
  const AppLanguage language = languageOf(this);
  QPointer<Router> router = router_;
  std::shared_ptr<SessionController> session = container_.read(sessionProvider.notifier());
  std::exception_ptr failure;
  std::vector<std::string> deleted;
  try {
    QCoro::Task<std::vector<std::string>> deleting =
        session->deleteAccount(password_->text().toStdString(), owned_->isChecked());
    deleted = co_await std::move(deleting);
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure that arrives after the page is gone is dropped, as its error line no longer exists.
  if (!self) {
    // The router may leave the page as soon as the session is gone; the message still belongs
    // to this deletion.
    if (!failure && window) showMessage(window, accountDeletedMessage(language, deleted));
    co_return;
  }
  // Cleared after success and failure alike, so another attempt needs the password typed again.
  // The two checkboxes keep their state.
  password_->edit()->clear();
  busy_ = false;
  submit_->setBusy(false);
  refreshButton();
  if (failure) {
    setErrorLine(error_, deletionFailureText(this, failure));
    co_return;
  }
  // The page still exists here, so the language is read afresh and a switch made during the
  // request takes effect; the earlier copy serves only the branch without a page.
  showMessage(this, accountDeletedMessage(languageOf(this), deleted));
  if (router) router->go(QStringLiteral("/businesses"));
}

}  // namespace quenvar
