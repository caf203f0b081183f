// The application started in a screen test as startApp does, with the runner's channels that the
// account screens use: the in-memory secure storage (so a sign-in can store its session) and a URL
// launcher that records the addresses it is asked to open instead of opening them.
//
//   ServerApp app = startServerApp(path, AppSettings().withServerUrl(server.url()), {1000, 760});
//   app.launched->back();   // the last address handed to the URL launcher
//   *app.online = false;     // the connectivity channel reports no connection from now on
#pragma once

#include "platform/channels.h"
#include "support/in_memory_secure_storage.h"
#include "support/screens/started_app.h"

#include <memory>
#include <string>
#include <vector>

namespace quenvar::testing {

struct ServerApp {
  std::shared_ptr<ChannelRegistry> channels;
  std::shared_ptr<InMemorySecureStorage> storage;
  std::shared_ptr<std::vector<std::string>> launched;
  std::shared_ptr<bool> online;
  std::unique_ptr<AppRootState> root;
  std::unique_ptr<ScreenWindow> window;
  AppRootView* view = nullptr;
};

// `online`: what the connectivity channel reports at first.
ServerApp startServerApp(const std::string& path, const AppSettings& stored, QSize size,
                         bool online = true);

}  // namespace quenvar::testing
