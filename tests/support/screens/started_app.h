// The application started in a screen test as the entry point starts it: the settings stored in
// a new database file, the start-up run, the root made by the application library (so its
// container knows the library's providers) and its view shown in a ScreenWindow.
//
//   StartedApp app = startApp(path, AppSettings().withServerUrl(std::string()), {900, 700});
//   app.view->app()->router()->currentLocation();
//
// The window goes before the root (members are destroyed in reverse order).
#pragma once

#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "platform/channels.h"
#include "services/app_settings.h"
#include "support/in_memory_secure_storage.h"
#include "support/screens/screen_harness.h"

#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quenvar {
class Router;
class StateContainer;
}  // namespace quenvar

namespace quenvar::testing {

struct StartedApp {
  std::shared_ptr<InMemorySecureStorage> storage;  // the secure storage of its channels
  // Its channels: secure storage only; a test registers the plug-ins it needs.
  std::shared_ptr<ChannelRegistry> channels;
  std::unique_ptr<AppRootState> root;
  std::unique_ptr<ScreenWindow> window;
  AppRootView* view = nullptr;
};

// Starts over the database file at `path` with `stored` saved first, with an in-memory secure
// storage on its channels (given to `prepare` before the root is made, when there is one); the
// window takes the settings' language. Pending events have run, the app lock's state has been
// read and the start's route is settled when it returns (waitForStartRoute), so that the start's
// own navigation does not undo a test's. `overrides` join every generation's container (a clock,
// say). No daily copy starts by itself (see withoutAutomaticBackup).
StartedApp startApp(const std::string& path, const AppSettings& stored, QSize size,
                    std::vector<Override> overrides,
                    const std::function<void(InMemorySecureStorage&)>& prepare);
inline StartedApp startApp(const std::string& path, const AppSettings& stored, QSize size,
                           std::vector<Override> overrides = {}) {
  return startApp(path, stored, size, std::move(overrides), {});
}
inline StartedApp startApp(const std::string& path, const AppSettings& stored, QSize size,
                           const std::function<void(InMemorySecureStorage&)>& prepare) {
  return startApp(path, stored, size, {}, prepare);
}

// The override every started application gets: no daily copy starts by itself, on a real-time
// timer or when the window becomes active. One that started near a test's end would be left
// waiting for the database's answer when the application goes, and its frames reported as
// leaked. A test of the daily copy starts the runner's timer itself.
Override withoutAutomaticBackup();

// Waits (up to 60 s) until the stored session has been read and the router stands on a location
// that needs no redirect: a location asked for while the session is read leads to the splash, and
// the session's answer moves the router on from there.
void waitForStartRoute(StateContainer& container, const Router& router);

// Waits (up to 60 s) until every app lock gate in `scope` has read the lock's state, so that the
// loading cover no longer holds the application's input.
void waitForAppLock(QObject* scope);

}  // namespace quenvar::testing
