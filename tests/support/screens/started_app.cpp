/*
 * Brings an application up to the point where a test can act on it, and holds the waits for that
 * point. startApp seeds the database, runs the start-up, builds the root over in-memory channels
 * and shows its view; then it waits for the app lock and after that for the route. Both waits poll
 * application state through waitUntil and end with a pump.
 */
#include "support/screens/started_app.h"

#include "app/redirect.h"
#include "app/screens/quenvar_app.h"
#include "backup/backup_service.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "security/screens/lock_screen.h"
#include "services/settings_repository.h"
#include "ui/navigation/router.h"

namespace quenvar::testing {

StartedApp startApp(const std::string& path, const AppSettings& stored, QSize size,
                    std::vector<Override> overrides,
                    const std::function<void(InMemorySecureStorage&)>& prepare) {
  {
    auto db = std::make_shared<AppDatabase>(path);
    runToCompletion(SettingsRepository(db).save(stored));
    // The seeding connection is closed before the start-up run is given the same file.
    db->close();
  }
  AppStartup startup = runToCompletion(startApplication(path));
  AppRootState::Options options;
  options.databasePath = path;
  options.extraOverrides = std::move(overrides);
  options.extraOverrides.push_back(withoutAutomaticBackup());
  StartedApp app;
  auto channels = std::make_shared<ChannelRegistry>();
  app.storage = InMemorySecureStorage::install(*channels);
  app.channels = channels;
  // Runs before makeAppRoot, so what it stores is in place when the root is made.
  if (prepare) prepare(*app.storage);
  options.channels = channels;
  app.root = makeAppRoot(std::move(startup), std::move(options));
  app.window = std::make_unique<ScreenWindow>(stored.language(), Brightness::light, size);
  app.view = app.window->setContent(new AppRootView(*app.root));
  pump();
  waitForAppLock(app.window->window());
  waitForStartRoute(*app.root->container(), *app.view->app()->router());
  return app;
}

Override withoutAutomaticBackup() { return autoBackupEnabledProvider.overrideWithValue(false); }

void waitForStartRoute(StateContainer& container, const Router& router) {
  // The stored session is read on the secure store's own worker, apart from the lock's state:
  // until it is known every location leads to the splash, and its answer sends the router on.
  waitUntil(
      [&container, &router] {
        // The loading check comes first: a location that needs no redirect now may need one once
        // the session is known.
        if (sessionRedirectState(container).loading) return false;
        const std::string location = router.currentLocation().toStdString();
        return !resolveRedirect(redirectInputOf(container, location)).has_value();
      },
      std::chrono::seconds(60));
  pump();
}

void waitForAppLock(QObject* scope) {
  waitUntil(
      [scope] {
        // The gates are looked up anew at each poll, so one that appears meanwhile is waited for
        // too; with no gate in `scope` the wait ends at once.
        for (AppLockGate* gate : findAllOfType<AppLockGate>(scope)) {
          if (!gate->settled()) return false;
        }
        return true;
      },
      std::chrono::seconds(60));
  pump();
}

}  // namespace quenvar::testing
