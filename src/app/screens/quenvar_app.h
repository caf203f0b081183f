// QuenvarApp: the one child of a generation's state container. It turns the current settings into
// the running application:
//   - the theme (buildTheme of the settings' language; light or dark by the theme mode, the
//     platform's brightness for "system", followed when the platform changes it while the theme
//     mode is "system"; a change after the first moves the colours over
//     200 ms, animateTheme), the text scale of the text size, the language (locale
//     and layout direction: right to left for Dari and Pashto), the window title, and the display
//     preferences (calendar, Latin digits) - applied again at once on every settings change,
//     without restarting the router;
//   - the app lock's gate (AppLockGate over appLockProvider's controller) around the router, so
//     the lock screen covers every route while the application is locked;
//   - the Router with every route of the route table: the splash at "/", AppShell around the tab
//     branches, and the router's placeholder page for screens that have no page factory yet;
//   - the redirect: resolveRedirect of the current state (redirectInputOf), run again whenever
//     routerRefreshInputsProvider or the session changes (a change of any other setting leaves
//     it alone).
// The router starts at "/" when the app is made; a new container (a restore) gets a new app.
//
// Key: "app" (the app), "router" (its router).
#pragma once

#include "app/app_root.h"
#include "app/redirect.h"
#include "app/screens/app_shell.h"
#include "platform/state_container.h"
#include "services/app_settings.h"
#include "ui/app_export.h"
#include "ui/navigation/router.h"
#include "ui/theme/quenvar_theme.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quenvar {

class AppLockController;
class DisplayPrefs;

// The redirect inputs of `container` for `location`: the session (sessionRedirectState), the
// settings (owner name, selected business) and the server URL, read once without subscribing.
QUENVAR_APP_EXPORT RedirectInput redirectInputOf(StateContainer& container,
                                                 const std::string& location);

// What the redirect needs of the sign-in session.
struct SessionRedirectState {
  bool loading = false;  // the stored session is being read and there is no value yet
  bool signedIn = false;
  bool mustChangePassword = false;
};

// The session as the redirect sees it: loading while the stored session is read, signed out when
// there is none or it could not be read.
QUENVAR_APP_EXPORT SessionRedirectState sessionRedirectState(StateContainer& container);
// Calls `changed` on every transition of the session state; the subscriptions end the listening.
QUENVAR_APP_EXPORT std::vector<Subscription> listenToSession(StateContainer& container,
                                                             std::function<void()> changed);

// The brightness a theme mode gives (system: the platform's, PlatformColorScheme).
QUENVAR_APP_EXPORT Brightness brightnessOf(ThemeMode mode);

// The data of the shell's business selector from the container: selectedBusinessProvider and
// visibleBusinessesProvider (listening to both), the ids of businessListProvider's list (listening
// to its every state), the stored selected id, and selecting through
// SettingsController::selectBusiness.
QUENVAR_APP_EXPORT ShellBusinessSource shellBusinessSource(StateContainer& container);

// Containers and providers must be used from the application library's side: its provider
// definitions are its own (a program or test that links the core library as well has copies of
// them that a container of the library does not know). These do it for a caller outside.
//   makeAppRoot        an AppRootState made by the library (its container uses its providers)
//   updateAppSettings  SettingsController::update of the container's settings
//   appRestore         the restore routine the container gives (restoreDatabaseProvider)
//   createAppLocalBusiness  createLocalBusiness (account_providers.h) over the container: a new
//                      device-mode business, in the list once the task ends; gives its id
//   reloadAppBusinesses     reloadLocalBusinesses (account_providers.h) over the container, as a
//                      move of a business to a server does: the business list read again
QUENVAR_APP_EXPORT std::unique_ptr<AppRootState> makeAppRoot(AppStartup startup,
                                                             AppRootState::Options options);
QUENVAR_APP_EXPORT QCoro::Task<void> updateAppSettings(StateContainer& container,
                                                       SettingsController::Change change);
QUENVAR_APP_EXPORT RestoreDatabase appRestore(StateContainer& container);
QUENVAR_APP_EXPORT QCoro::Task<std::string> createAppLocalBusiness(StateContainer& container,
                                                                   std::string baseCurrencyCode,
                                                                   int fiscalYearStartMonth,
                                                                   std::string name);
QUENVAR_APP_EXPORT QCoro::Task<void> reloadAppBusinesses(StateContainer& container);

class QUENVAR_APP_EXPORT QuenvarApp final : public QWidget {
  Q_OBJECT
 public:
  // The container must outlive the app.
  explicit QuenvarApp(StateContainer& container, QWidget* parent = nullptr);
  ~QuenvarApp() override;

  Router* router() const { return router_; }
  StateContainer& container() const { return container_; }
  // The settings last applied.
  const AppSettings& settings() const { return settings_; }

 private:
  void applySettings(const AppSettings& settings);
  void showTheme();
  void registerPages();

  StateContainer& container_;
  Router* router_;
  DisplayPrefs* displayPrefs_;
  std::shared_ptr<AppLockController> appLock_;
  AppSettings settings_;
  bool themeShown_ = false;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quenvar
