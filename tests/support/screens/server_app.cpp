/*
 * Starts the application over a database that already holds the given settings, with fake channels
 * in place of the runner's. The settings are saved through a connection of their own, then the
 * start-up run is given the same path. The channel handlers and the returned ServerApp share
 * `launched` and `online` through shared pointers, so a test sees launches and can switch the
 * connection while the application runs.
 */
#include "support/screens/server_app.h"

#include "app/screens/quenvar_app.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "services/settings_repository.h"
#include "support/screens/started_app.h"

#include <nlohmann/json.hpp>

namespace quenvar::testing {

ServerApp startServerApp(const std::string& path, const AppSettings& stored, QSize size,
                         bool online) {
  {
    auto db = std::make_shared<AppDatabase>(path);
    runToCompletion(SettingsRepository(db).save(stored));
    db->close();
  }
  ServerApp app;
  app.channels = std::make_shared<ChannelRegistry>();
  app.storage = InMemorySecureStorage::install(*app.channels);
  app.launched = std::make_shared<std::vector<std::string>>();
  auto launched = app.launched;
  app.channels->registerChannel(
      channels::kUrlLauncher,
      [launched](const std::string& method, const nlohmann::ordered_json& args) {
        // An entry is the method name, a space and the address; without a "url" argument it ends
        // at the space.
        launched->push_back(method + " " + args.value("url", std::string()));
        return nlohmann::ordered_json{{"launched", true}};
      });
  app.online = std::make_shared<bool>(online);
  auto reported = app.online;
  app.channels->registerChannel(
      channels::kConnectivity, [reported](const std::string&, const nlohmann::ordered_json&) {
        // Read at each call, so a change of *app.online shows in the next answer.
        return nlohmann::ordered_json{{"status", *reported ? "online" : "none"}};
      });
  AppStartup startup = runToCompletion(startApplication(path));
  AppRootState::Options options;
  options.databasePath = path;
  options.channels = app.channels;
  options.extraOverrides.push_back(withoutAutomaticBackup());
  app.root = makeAppRoot(std::move(startup), std::move(options));
  app.window = std::make_unique<ScreenWindow>(stored.language(), Brightness::light, size);
  app.view = app.window->setContent(new AppRootView(*app.root));
  pump();
  waitForAppLock(app.window->window());
  return app;
}

}  // namespace quenvar::testing
