#include "app/screens/quenvar_app.h"

#include "app/screens/app_language.h"
#include "app/screens/display_prefs.h"
#include "app/screens/quenvar_brand.h"
#include "app/account_providers.h"
#include "app/shared_providers.h"
#include "onboarding/screens/welcome_screen.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QVBoxLayout>

namespace quenvar {

SessionRedirectState sessionRedirectState(StateContainer& container) {
  // A session that failed to load counts as signed out.
  const AsyncValue<std::optional<Session>> session = container.read(sessionProvider);
  SessionRedirectState state;
  state.loading = session.isLoading() && !session.hasValue();
  if (session.hasValue() && session.value()->has_value()) {
    state.signedIn = true;
    state.mustChangePassword = (*session.value())->user.mustChangePassword;
  }
  return state;
}

std::vector<Subscription> listenToSession(StateContainer& container,
                                          std::function<void()> changed) {
  std::vector<Subscription> subscriptions;
  subscriptions.push_back(container.listen(
      sessionProvider,
      [changed](const AsyncValue<std::optional<Session>>&) { changed(); }));
  return subscriptions;
}

ShellBusinessSource shellBusinessSource(StateContainer& container) {
  ShellBusinessSource source;
  StateContainer* c = &container;
  source.select = [c](std::optional<std::string> id) {
    auto controller = c->read(settingsProvider.notifier());
    QCoro::Task<void> task = controller->selectBusiness(std::move(id));
    Q_UNUSED(task);
  };
  return source;
}

RedirectInput redirectInputOf(StateContainer& container, const std::string& location) {
  const SessionRedirectState session = sessionRedirectState(container);
  const AppSettings settings = container.read(settingsProvider);
  RedirectInput input;
  input.location = location;
  input.sessionLoading = session.loading;
  input.signedIn = session.signedIn;
  input.mustChangePassword = session.signedIn && session.mustChangePassword;
  input.serverConfigured = container.read(serverUrlProvider).has_value();
  input.ownerNameSet = settings.deviceOwnerName().has_value();
  input.businessSelected = settings.selectedBusinessId().has_value();
  return input;
}

std::unique_ptr<AppRootState> makeAppRoot(AppStartup startup, AppRootState::Options options) {
  return std::make_unique<AppRootState>(std::move(startup), std::move(options));
}

QCoro::Task<void> updateAppSettings(StateContainer& container, SettingsController::Change change) {
  return container.read(settingsProvider.notifier())->update(std::move(change));
}

RestoreDatabase appRestore(StateContainer& container) {
  return container.read(restoreDatabaseProvider);
}

Brightness brightnessOf(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return Brightness::light;
    case ThemeMode::dark:
      return Brightness::dark;
    case ThemeMode::system:
      break;
  }
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  if (QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark) {
    return Brightness::dark;
  }
#endif
  return Brightness::light;
}

QuenvarApp::QuenvarApp(StateContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(new Router(this)),
      displayPrefs_(DisplayPrefs::install(this)) {
  setObjectName(QStringLiteral("app"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(router_);

  registerPages();
  StateContainer* c = &container_;
  router_->setRedirect([c](const QString& location) -> std::optional<QString> {
    const std::string path = location.toStdString();
    const std::optional<std::string> target = resolveRedirect(redirectInputOf(*c, path));
    if (!target) return std::nullopt;
    return QString::fromStdString(*target);
  });
  router_->setShellFactory([c](Router& router) -> ShellHost* {
    return new AppShell(router, c, shellBusinessSource(*c));
  });

  applySettings(container_.read(settingsProvider));
  subscriptions_.push_back(container_.listen(
      settingsProvider, [this](const AppSettings& settings) { applySettings(settings); }));
  subscriptions_.push_back(container_.listen(
      routerRefreshInputsProvider, [this](const RouterRefreshInputs&) { router_->refresh(); }));
  for (Subscription& s : listenToSession(container_, [this] { router_->refresh(); })) {
    subscriptions_.push_back(std::move(s));
  }
  router_->go(QStringLiteral("/"));
}

QuenvarApp::~QuenvarApp() {
  // Listeners first: nothing may call into a half-destroyed app.
  subscriptions_.clear();
}

void QuenvarApp::registerPages() {
  router_->registerPage(QStringLiteral("SplashScreen"),
                        [](const PageRequest&) -> QWidget* { return new SplashScreen; });
  router_->registerPage(QStringLiteral("WelcomeScreen"), [this](const PageRequest&) -> QWidget* {
    return new WelcomeScreen(container_, *router_);
  });
}

void QuenvarApp::applySettings(const AppSettings& settings) {
  settings_ = settings;
  const AppLanguage language = settings.language();
  applyLanguage(language);
  applyTheme(
      buildTheme(language, brightnessOf(settings.themeMode()), textScale(settings.textSize())));
  setWidgetLanguage(this, language);
  displayPrefs_->set(settings.calendar(), settings.latinDigits());
  router_->setLocalizations(lookupAppLocalizations(language));
  if (QWidget* top = window(); top != nullptr && top != this) {
    top->setWindowTitle(appDisplayName(language));
  }
  if (auto* shell = qobject_cast<AppShell*>(router_->shell())) shell->retranslate();
}

}  // namespace quenvar
