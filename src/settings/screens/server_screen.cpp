/*
 * Builds the page on which the server address is edited, tested, stored or cleared, and keeps it
 * in step with the stored address and the session. A change of either runs refresh(), which reads
 * both again and decides which parts are visible, while the state of the connection test passes
 * through setCheck(). Saving runs the test first and stores only an address that answered. The
 * three coroutines run detached, so each holds a QPointer to the screen and looks at it after
 * waiting, before it touches a member.
 */
#include "settings/screens/server_screen.h"

#include "accounts/account_providers.h"
#include "core/log_categories.h"
#include "core/server_url.h"
#include "localization/texts/server_texts.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"
#include "settings/server_probe.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/form_field.h"
#include "ui/forms/text_binding.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/paragraph.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

namespace {

namespace serverTexts = texts::server;

// The colour is worked out once from the theme at the time of the call, so it has to be called
// again after a theme change.
void paint(QLabel* label, QColor (*pick)(const QuenvarTheme&)) {
  setTextColour(label, pick(themeOf(label)));
}

// The test runs on the normalized address, not on the typed text, so text that is no usable
// address gives false and a half-typed one shows no hint. rfind with position 0 matches only at
// the start: an http address of another host gives true, an https one or a loopback host false.
bool needsHttpsHint(const QString& text) {
  const std::optional<std::string> address = normalizeServerUrl(text.toStdString());
  return address && address->rfind("http://", 0) == 0 && !isLoopbackServer(*address);
}

}  // namespace

ServerScreen::ServerScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("ServerScreen"));
  auto* column = new QWidget;
  column->setMaximumWidth(kMaxWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);

  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("server.current"));
  card->setFrameShape(QFrame::StyledPanel);
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(16, 16, 16, 16);
  currentIcon_ = new QLabel;
  current_ = new QLabel;
  current_->setObjectName(QStringLiteral("server.current.text"));
  current_->setTextFormat(Qt::PlainText);
  current_->setWordWrap(true);
  cardRow->addWidget(currentIcon_);
  cardRow->addWidget(current_, 1);
  layout->addWidget(card);

  signOutFirst_ = paragraph(serverTexts::signOutFirst, QStringLiteral("server.signOutFirst"));
  layout->addWidget(signOutFirst_);

  form_ = new QWidget;
  auto* formLayout = new QVBoxLayout(form_);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(12);
  url_ = new FormField(QStringLiteral("server.url"), serverTexts::address);
  url_->setHint(serverTexts::addressHint);
  url_->setLeadingIcon(LineGlyph::server);
  url_->setLeftToRight();
  url_->edit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText |
                                    Qt::ImhNoAutoUppercase);
  // The first text is set before textChanged is connected below, so filling the field does not
  // count as an edit.
  const std::optional<std::string> inUse = container_.read(serverUrlProvider);
  url_->edit()->setText(QString::fromStdString(inUse.value_or("https://")));
  // Uses the same normalizeServerUrl as testConnection(), so the field and the test agree on what
  // an address is. The lambda holds the field, not the screen, and gets the language with each
  // call.
  url_->setCheck([field = url_](AppLanguage language) -> std::optional<std::string> {
    if (normalizeServerUrl(field->text().toStdString())) return std::nullopt;
    return textFor(language, serverTexts::addressInvalid).toStdString();
  });
  formLayout->addWidget(url_);
  httpsHint_ = paragraph(serverTexts::httpsHint, QStringLiteral("server.httpsHint"));
  paintWith(httpsHint_, [](const QuenvarTheme& theme) { return theme.scheme.tertiary; });
  formLayout->addWidget(httpsHint_);
  ok_ = paragraph(serverTexts::ok, QStringLiteral("server.ok"));
  paintWith(ok_, [](const QuenvarTheme& theme) { return theme.scheme.primary; });
  formLayout->addWidget(ok_);
  failed_ = paragraph(serverTexts::failed, QStringLiteral("server.failed"));
  paintWith(failed_, [](const QuenvarTheme& theme) { return theme.scheme.error; });
  formLayout->addWidget(failed_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  test_ = new QPushButton;
  test_->setObjectName(QStringLiteral("server.test"));
  test_->setProperty("variant", QStringLiteral("outlined"));
  bindText(test_, serverTexts::test);
  save_ = new BusyButton(QStringLiteral("server.save"));
  bindText(save_, serverTexts::save);
  buttons->addWidget(test_);
  buttons->addWidget(save_);
  formLayout->addLayout(buttons);

  // The divider and the button share one widget so that refresh() can hide them together. As a
  // child of form_ it also disappears while someone is signed in, whatever its own visibility.
  offline_ = new QWidget;
  auto* offlineLayout = new QVBoxLayout(offline_);
  offlineLayout->setContentsMargins(0, 0, 0, 0);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  offlineLayout->addWidget(divider);
  auto* disconnect = new QPushButton;
  disconnect->setObjectName(QStringLiteral("server.disconnect"));
  disconnect->setProperty("variant", QStringLiteral("text"));
  bindText(disconnect, serverTexts::disconnect);
  bindLineIcon(disconnect, LineGlyph::cloudOff,
               [](const QuenvarTheme& theme) { return theme.scheme.primary; });
  offlineLayout->addWidget(disconnect, 0, Qt::AlignLeft);
  formLayout->addWidget(offline_);
  layout->addWidget(form_);
  layout->addStretch();

  auto* holder = new QWidget;
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(16, 16, 16, 16);
  centre->addWidget(column);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(holder);
  auto* page = new PageFrame(serverTexts::title, scroll, PageFrame::Options{});
  Router* r = &router_;
  page->setBackAction([r] {
    // Without an earlier page to return to, pop() has nothing to show, so the back arrow leads to
    // "/" instead.
    if (r->canPop()) {
      r->pop();
    } else {
      r->go(QStringLiteral("/"));
    }
  });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page);

  // A result belongs to the text that was tested, so an edit takes the shown result away and
  // judges the hint anew.
  connect(url_->edit(), &QLineEdit::textChanged, this, [this] {
    setCheck(Check::none);
    httpsHint_->setVisible(needsHttpsHint(url_->text()));
  });
  // Enter in the field does not pass through the save button, so the button's busy state cannot
  // hold it back and the running test is checked here.
  connect(url_->edit(), &QLineEdit::returnPressed, this, [this] {
    if (check_ != Check::checking) startDetached(settingsLog(), "save in server screen", save());
  });
  connect(test_, &QPushButton::clicked, this, [this] {
    startDetached(settingsLog(), "testConnection in server screen", testConnection());
  });
  connect(save_, &QPushButton::clicked, this,
          [this] { startDetached(settingsLog(), "save in server screen", save()); });
  connect(disconnect, &QPushButton::clicked, this,
          [this] { startDetached(settingsLog(), "workOffline in server screen", workOffline()); });
  focusWhenShown(this, url_->edit());

  // Takes whatever arguments a listener is given and ignores them, because refresh() reads the
  // current values from the container itself.
  const auto follow = [this](const auto&...) { refresh(); };
  subscriptions_.push_back(container_.listen(serverUrlProvider, follow));
  subscriptions_.push_back(container_.listen(sessionProvider, follow));
  // Gives the parts their first visibility; with check_ still none, both result lines start
  // hidden.
  refresh();
}

// The label is remembered through a QPointer, so one that is deleted later turns null and is
// skipped when the colours are applied again.
void ServerScreen::paintWith(QLabel* label, QColor (*pick)(const QuenvarTheme&)) {
  painted_.emplace_back(label, pick);
  paint(label, pick);
}

void ServerScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The palette change is taken as the sign of a new theme: each remembered picker is asked again
  // for its colour.
  if (event->type() == QEvent::PaletteChange) {
    for (const auto& [label, pick] : painted_) {
      if (label) paint(label, pick);
    }
  }
}

void ServerScreen::refresh() {
  const std::optional<std::string> inUse = container_.read(serverUrlProvider);
  if (inUse) {
    // The address runs left to right inside any sentence direction.
    current_->setText(QString::fromStdString(*inUse));
    current_->setLayoutDirection(Qt::LeftToRight);
    current_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bindLineIcon(currentIcon_, LineGlyph::server,
                 [](const QuenvarTheme& theme) { return theme.scheme.primary; });
  } else {
    bindText(current_, serverTexts::offlineOnly);
    current_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    bindLineIcon(currentIcon_, LineGlyph::cloudOff,
                 [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; });
  }
  // The sentence and the form exclude each other: signed in shows only the request to sign out,
  // signed out only the form, so the address cannot be edited here during a session.
  const bool in = isSignedIn(container_);
  signOutFirst_->setVisible(in);
  form_->setVisible(!in);
  offline_->setVisible(inUse.has_value());
  httpsHint_->setVisible(needsHttpsHint(url_->text()));
  // Applies the present state again rather than resetting it, so a change of session or address
  // does not wipe out a test result.
  setCheck(check_);
}

// Keeps check_, the result lines and the buttons in agreement, so change the state here and not in
// the field directly. For example, checking hides both lines, disables the test button and makes
// the save button busy; ok shows one line and frees both buttons.
void ServerScreen::setCheck(Check check) {
  check_ = check;
  ok_->setVisible(check == Check::ok);
  failed_->setVisible(check == Check::failed);
  const bool checking = check == Check::checking;
  test_->setEnabled(!checking);
  save_->setBusy(checking);
}

// Gives back the normalized address only if the server answered. It gives nullopt when a test is
// already running, the field is invalid, the server cannot be reached or the screen has gone, so
// save() needs to look at one value only.
QCoro::Task<std::optional<std::string>> ServerScreen::testConnection() {
  // The running test is checked first, so a second call returns before it validates the field.
  if (check_ == Check::checking || !url_->validate()) co_return std::nullopt;
  const std::optional<std::string> address = normalizeServerUrl(url_->text().toStdString());
  if (!address) co_return std::nullopt;
  // Taken before the wait, because afterwards the screen may be deleted and "this" may no longer
  // be used to find out.
  QPointer<ServerScreen> self(this);
  setCheck(Check::checking);
  // The shared pointer lives in the coroutine frame and keeps the probe alive for the whole wait.
  std::shared_ptr<ServerProbe> probe = container_.read(serverProbeProvider);
  bool reachable = false;
  // Covers both the call and the wait. An exception that escaped would leave the state at checking
  // and the buttons locked.
  try {
    QCoro::Task<bool> probing = probe->isReachable(*address);
    reachable = co_await std::move(probing);
  } catch (const std::exception&) {
    reachable = false;  // an address the probe cannot use answers nothing
  }
  // Has to come before setCheck(), which writes to members and widgets of the screen.
  if (!self) co_return std::nullopt;
  setCheck(reachable ? Check::ok : Check::failed);
  co_return reachable ? address : std::nullopt;
}

// Every save runs a new test, even if the line for a successful one is already shown, since only
// testConnection() supplies the address to store.
QCoro::Task<void> ServerScreen::save() {
  QPointer<ServerScreen> self(this);
  QCoro::Task<std::optional<std::string>> testing = testConnection();
  const std::optional<std::string> address = co_await std::move(testing);
  // Covers a failed or refused test as well as a screen that went away meanwhile; in either case
  // nothing is stored.
  if (!address || !self) co_return;
  StateContainer& container = container_;
  Router* router = &router_;
  // The address is captured by value, so the change does not depend on this coroutine's own
  // variable.
  QCoro::Task<void> storing =
      container.read(settingsProvider.notifier())->update([address](const AppSettings& s) {
        return s.withServerUrl(*address);
      });
  co_await std::move(storing);
  // The sign-in page opens only once storing has finished. If the screen goes during that wait,
  // the address is still stored and only the navigation is dropped.
  if (self) router->go(QStringLiteral("/login"));
}

// Nothing changes until the question is answered: a refusal, or a screen that has gone by then,
// ends the coroutine before the settings are touched.
QCoro::Task<void> ServerScreen::workOffline() {
  QPointer<ServerScreen> self(this);
  QCoro::Task<bool> asking =
      confirmAction(this, ConfirmRequest{.title = {},
                                         .message = textFor(this, serverTexts::disconnectQuestion),
                                         .confirmLabel = textFor(this, serverTexts::disconnect),
                                         .confirmKey = QStringLiteral("server.disconnectConfirm")});
  const bool yes = co_await std::move(asking);
  if (!yes || !self) co_return;
  StateContainer& container = container_;
  Router* router = &router_;
  QCoro::Task<void> storing =
      container.read(settingsProvider.notifier())->update([](const AppSettings& s) {
        return s.withServerUrl(std::string());
      });
  co_await std::move(storing);
  // Looked at again because storing was a second wait, during which the screen may have gone.
  if (self) router->go(QStringLiteral("/"));
}

}  // namespace quenvar
