/*
 * Builds the running application around a state container and keeps it in step with that
 * container. The constructor puts the router under the lock gate, gives it its pages, redirect and
 * shell factory, applies the settings, starts listening and navigates last. Settings changes flow
 * through applySettings, which stores them in settings_ and passes on the language, theme and
 * display preferences. A change of the session or of the refresh inputs makes the router refresh,
 * and its redirect reads the container afresh. The free functions serve the redirect, the shell's
 * business selector and callers outside the library.
 */
#include "app/screens/quenvar_app.h"

#include "app/route_table.h"
#include "platform/channels.h"

#include "accounts/account_providers.h"
#include "backup/screens/auto_backup_runner.h"
#include "books/sync_providers.h"
#include "onboarding/screens/welcome_screen.h"
#include "security/app_lock_providers.h"
#include "security/screens/lock_screen.h"
#include "services/shared_providers.h"
#include "ui/navigation/page_registry.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/platform_color_scheme.h"
#include "ui/theme/quenvar_brand.h"

#include <QGuiApplication>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace quenvar {

SessionRedirectState sessionRedirectState(StateContainer& container) {
  // A session that failed to load counts as signed out.
  const AsyncValue<std::optional<Session>> session = container.read(sessionProvider);
  SessionRedirectState state;
  // A reload that still carries the value before it is not loading here, so a signed-in user stays
  // signed in for the redirect while the session is read again.
  state.loading = session.isLoading() && !session.hasValue();
  // Two layers are checked: the provider must have a value, and that value must hold a session. A
  // loaded "no session" passes the first test only and leaves signedIn and mustChangePassword
  // false.
  if (session.hasValue() && session.value()->has_value()) {
    state.signedIn = true;
    state.mustChangePassword = (*session.value())->user.mustChangePassword;
  }
  return state;
}

// The callback is not given the new session: whoever needs it reads the container again, as the
// app's redirect does through sessionRedirectState.
std::vector<Subscription> listenToSession(StateContainer& container,
                                          std::function<void()> changed) {
  std::vector<Subscription> subscriptions;
  subscriptions.push_back(container.listen(
      sessionProvider, [changed](const AsyncValue<std::optional<Session>>&) { changed(); }));
  return subscriptions;
}

namespace {

// The controller is taken as a shared pointer by value, so the coroutine keeps it alive until the
// selection has been stored.
QCoro::Task<void> storeSelectedBusiness(std::shared_ptr<SettingsController> settings,
                                        std::optional<std::string> id) {
  QCoro::Task<void> storing = settings->selectBusiness(std::move(id));
  co_await std::move(storing);
}

}  // namespace

// Every function of the source keeps a plain pointer to the container and reads it at the moment
// of the call, so the container must outlive the source and all its copies.
ShellBusinessSource shellBusinessSource(StateContainer& container) {
  ShellBusinessSource source;
  StateContainer* c = &container;
  source.selected = [c] { return c->read(selectedBusinessProvider); };
  source.visible = [c] { return c->read(visibleBusinessesProvider); };
  source.listen = [c](std::function<void()> changed) {
    // One change can reach both providers and then calls `changed` once for each, so the callback
    // must bear being run twice in a row.
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(c->listen(
        selectedBusinessProvider, [changed](const std::optional<BusinessSummary>&) { changed(); }));
    subscriptions.push_back(c->listen(
        visibleBusinessesProvider, [changed](const std::vector<BusinessSummary>&) { changed(); }));
    return subscriptions;
  };
  source.listedIds = [c]() -> std::optional<std::vector<std::string>> {
    // An AsyncValue keeps the list before while it reloads and after a failure.
    const AsyncValue<BusinessList> list = c->read(businessListProvider);
    // No value and an empty list mean different things: nullopt says that the list is not known
    // yet, an empty vector that it was read and holds no business.
    if (!list.hasValue()) return std::nullopt;
    std::vector<std::string> ids;
    for (const BusinessSummary& business : list.value()->items) ids.push_back(business.id);
    return ids;
  };
  source.selectedId = [c] { return c->read(settingsProvider).selectedBusinessId(); };
  source.listenToList = [c](std::function<void()> changed) {
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(
        c->listen(businessListProvider, [changed](const AsyncValue<BusinessList>&) { changed(); }));
    return subscriptions;
  };
  source.select = [c](std::optional<std::string> id) {
    return storeSelectedBusiness(c->read(settingsProvider.notifier()), std::move(id));
  };
  return source;
}

// Not a coroutine itself: it hands on the task of createLocalBusiness, so the result or the
// exception reaches the caller's co_await unchanged.
QCoro::Task<std::string> createAppLocalBusiness(StateContainer& container,
                                                std::string baseCurrencyCode,
                                                int fiscalYearStartMonth, std::string name) {
  return createLocalBusiness(container, std::move(baseCurrencyCode), fiscalYearStartMonth,
                             std::move(name));
}

QCoro::Task<void> reloadAppBusinesses(StateContainer& container) {
  return reloadLocalBusinesses(container);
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

// Light and dark are answered without asking the platform; system leaves the switch and takes the
// platform's brightness at this moment, so the answer may differ from one call to the next.
Brightness brightnessOf(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return Brightness::light;
    case ThemeMode::dark:
      return Brightness::dark;
    case ThemeMode::system:
      break;
  }
  return PlatformColorScheme::instance().brightness();
}

QuenvarApp::QuenvarApp(StateContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(new Router(appRouteTable(), this)),
      displayPrefs_(DisplayPrefs::install(this)),
      appLock_(container.read(appLockProvider)) {
  setObjectName(QStringLiteral("app"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The lock covers every route; the page under it keeps its state while locked.
  auto* gate = new AppLockGate(router_, *appLock_, this);
  layout->addWidget(gate);
  // Dialogs the runner's plug-ins draw themselves (on Windows: print, save and share) are not
  // this program's windows: the cover cannot hide them, so they are closed, as a cancel.
  connect(gate, &AppLockGate::coverCame, this, [this] {
    const std::shared_ptr<const ChannelRegistry> channels =
        container_.read(channelRegistryProvider);
    for (const char* channel : {channels::kShare, channels::kPrinting}) {
      // The try stands inside the loop, so a share channel that throws ChannelException does not
      // keep the printing channel from being asked.
      try {
        channels->invoke(channel, "closeDialogs", nlohmann::ordered_json::object());
      } catch (const ChannelException&) {
        // No such plug-in, or one whose dialogs are this program's own windows.
      }
    }
  });

  registerPages();
  new AutoBackupRunner(container_, this);
  StateContainer* c = &container_;
  router_->setRedirect([c](const QString& location) -> std::optional<QString> {
    const std::string path = location.toStdString();
    // The inputs are gathered anew for each location asked about, so nothing has to be updated
    // here when the session or a setting changes; the router only has to ask again.
    const std::optional<std::string> target = resolveRedirect(redirectInputOf(*c, path));
    if (!target) return std::nullopt;
    return QString::fromStdString(*target);
  });
  router_->setShellFactory([c](Router& router) -> ShellHost* {
    auto* shell = new AppShell(router, c, shellBusinessSource(*c));
    // Sync runs follow the shell: the scheduler starts with it and ends with it.
    new SyncScheduler(*c, shell);
    return shell;
  });

  // Applied before the first navigation, so the first page is made with the language and theme
  // already set, and before the listeners, so the handlers below find settings_ filled.
  applySettings(container_.read(settingsProvider));
  // "system" follows the platform while the program runs.
  connect(&PlatformColorScheme::instance(), &PlatformColorScheme::changed, this, [this] {
    if (settings_.themeMode() == ThemeMode::system) showTheme();
  });
  subscriptions_.push_back(container_.listen(
      settingsProvider, [this](const AppSettings& settings) { applySettings(settings); }));
  subscriptions_.push_back(container_.listen(
      routerRefreshInputsProvider, [this](const RouterRefreshInputs&) { router_->refresh(); }));
  // The subscriptions are moved into the member because the vector from listenToSession is gone
  // after the loop, and the listening would end with it.
  for (Subscription& s : listenToSession(container_, [this] { router_->refresh(); })) {
    subscriptions_.push_back(std::move(s));
  }
  // Must stay last: the first navigation already needs the registered pages, the redirect and the
  // shell factory.
  router_->go(QStringLiteral("/"));
}

QuenvarApp::~QuenvarApp() {
  // Listeners first: nothing may call into a half-destroyed app.
  subscriptions_.clear();
}

void QuenvarApp::registerPages() {
  // The features' own pages (page_registry.h), then the pages of the start.
  registerAllPages(*router_, container_);
  router_->registerPage(QStringLiteral("SplashScreen"),
                        [](const PageRequest&) -> QWidget* { return new SplashScreen; });
  // The factory runs when the page is asked for, not here; it reaches the container and the router
  // through `this`, so it may be called only while the app lives.
  router_->registerPage(QStringLiteral("WelcomeScreen"), [this](const PageRequest&) -> QWidget* {
    return new WelcomeScreen(container_, *router_);
  });
}

// Works from settings_, so applySettings must store the new settings before it calls this. A
// platform change arrives with the same settings and differs only in the brightness.
void QuenvarApp::showTheme() {
  // The first theme at once; a change moves the colours over kThemeAnimationDuration. Nothing
  // is rebuilt: pages and the router keep their state.
  QuenvarTheme theme = buildTheme(settings_.language(), brightnessOf(settings_.themeMode()),
                                  textScale(settings_.textSize()));
  if (themeShown_) {
    animateTheme(theme);
  } else {
    applyTheme(theme);
    themeShown_ = true;
  }
}

// Runs once from the constructor and then on every settings change. All steps are repeated each
// time without looking at which setting changed.
void QuenvarApp::applySettings(const AppSettings& settings) {
  settings_ = settings;
  const AppLanguage language = settings.language();
  applyLanguage(language);
  showTheme();
  setWidgetLanguage(this, language);
  displayPrefs_->set(settings.calendar(), settings.latinDigits());
  router_->setLocalizations(lookupAppLocalizations(language));
  // The name every title bar shows ("Tolumbra", "تولمبرا"), not the program's file name.
  QGuiApplication::setApplicationDisplayName(appDisplayName(language));
  // window() gives the app itself when no other widget encloses it; only an enclosing window gets
  // its title set here.
  if (QWidget* top = window(); top != nullptr && top != this) {
    top->setWindowTitle(appDisplayName(language));
  }
  // Comes last, when the language and the localizations are already the new ones. While the router
  // has no shell, qobject_cast gives null and the step is skipped.
  if (auto* shell = qobject_cast<AppShell*>(router_->shell())) shell->retranslate();
}

}  // namespace quenvar
