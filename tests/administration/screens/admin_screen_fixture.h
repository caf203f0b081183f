// The fixture of the administration screen tests: the application as the entry point starts it
// (its root made by the application library, so its container uses the library's providers) over
// a real database file, the loopback server with the fake account and administration endpoints,
// and a signed-in session in the in-memory secure storage of the runner's channels. The
// selected business is the server business "b-1", with the role and permissions a test gives, or
// a device-mode business made by the device ledger.
#pragma once

#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "authentication/auth_repository.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "services/settings_repository.h"
#include "services/shared_providers.h"
#include "support/fake_accounts_server.h"
#include "support/fake_admin_server.h"
#include "support/in_memory_secure_storage.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "support/test_server.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace quenvar::testing {

inline constexpr const char* kBusinessId = "b-1";

// The labels of the status chips inside a list tile, in widget order.
inline QStringList chipsOf(QWidget* tile) {
  QStringList labels;
  for (StatusChip* chip : findAllOfType<StatusChip>(tile)) labels << chip->label();
  return labels;
}

class AdminScreenTest : public ::testing::Test {
 protected:
  AdminScreenTest() {
    channels_ = std::make_shared<ChannelRegistry>();
    storage_ = InMemorySecureStorage::install(*channels_);
    accounts_.addAccount({"user-1", "owner", "Owner Name", std::nullopt, "en", false},
                         "Secret-Pass-1");
    Session stored = Session::fromAuthResponse(
        FakeAccountsServer::authAnswer({"user-1", "owner", "Owner Name", {}, "en", false},
                                       "access-1", "refresh-1"),
        server_.url());
    storage_->values[AuthRepository::kSessionKey] = stored.toJsonText();
    server_.enableBearerTokens("access-1", "refresh-1");
  }
  ~AdminScreenTest() override { stop(); }
  // Before any destructor: the fakes of a fixture made on this one are destroyed before this
  // one's destructor runs, while the application could still ask them, and a request it sent may
  // still be answered. So the application ends, then the server stops answering.
  void TearDown() override {
    stop();
    server_.stop();
  }

  void stop() {
    window_.reset();
    root_.reset();
  }

  std::string path() const { return dir_.filePath("quenvar.sqlite").toStdString(); }

  // Starts the application with the server business "b-1" selected, in which the signed-in user
  // holds `roleName` with `permissions`.
  void start(const std::string& roleName, std::vector<std::string> permissions,
             AppLanguage language = AppLanguage::english, QSize size = {1000, 720}) {
    accounts_.setBusinesses(
        {FakeAccountsServer::business(kBusinessId, "Cloud Shop", "AFN", roleName, permissions)});
    launch(AppSettings()
               .withLanguage(language)
               .withServerUrl(server_.url())
               .withSelectedBusinessId(std::string(kBusinessId)),
           size);
  }

  // Starts the application signed in and selects a new device-mode business; gives its id.
  std::string startWithDeviceBusiness(AppLanguage language, const std::string& baseCurrency) {
    launch(AppSettings().withLanguage(language).withServerUrl(server_.url()), {1000, 720});
    const std::string id =
        runToCompletion(createAppLocalBusiness(container(), baseCurrency, 1, "Home Shop"));
    runToCompletion(updateAppSettings(
        container(), [id](const AppSettings& s) { return s.withSelectedBusinessId(id); }));
    pump();
    return id;
  }

  void goTo(const QString& location) {
    router().go(location);
    pump();
  }

  StateContainer& container() { return *root_->container(); }
  Router& router() { return *view_->app()->router(); }
  QWidget* page() { return router().currentPage(); }

  // Pumps until `key` is shown (or a minute has passed).
  bool waitFor(const QString& key, QObject* scope = nullptr) {
    // A list rebuilt by a later result shows its new rows through queued events: wait again
    // after those ran, so the widget found is the one that stays.
    const auto present = [&] { return !findAllByKey(key, scope).isEmpty(); };
    bool found = waitUntil(present, std::chrono::milliseconds(60000));
    if (found) {
      pump();
      found = waitUntil(present, std::chrono::milliseconds(60000));
    }
    if (!found) {
      ADD_FAILURE() << "waiting for " << key.toStdString() << " at "
                    << router().currentLocation().toStdString() << ": "
                    << textsIn(window_->window()).join(" | ").toStdString();
    }
    return found;
  }

  QTemporaryDir dir_;
  // When set before the start, the application's clock.
  std::shared_ptr<FakeClock> clock_;
  std::shared_ptr<ChannelRegistry> channels_;
  std::shared_ptr<InMemorySecureStorage> storage_;
  TestServer server_;
  FakeAccountsServer accounts_{server_};
  FakeAdminServer admin_{server_, kBusinessId};
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> window_;
  AppRootView* view_ = nullptr;

 private:
  void launch(const AppSettings& stored, QSize size) {
    {
      auto db = std::make_shared<AppDatabase>(path());
      runToCompletion(SettingsRepository(db).save(stored));
      db->close();
    }
    AppStartup startup = runToCompletion(startApplication(path()));
    AppRootState::Options options;
    options.databasePath = path();
    options.channels = channels_;
    options.extraOverrides.push_back(withoutAutomaticBackup());
    if (clock_) {
      options.extraOverrides.push_back(
          clockProvider.overrideWithValue(std::shared_ptr<const Clock>(clock_)));
    }
    root_ = makeAppRoot(std::move(startup), std::move(options));
    window_ = std::make_unique<ScreenWindow>(stored.language(), Brightness::light, size);
    view_ = window_->setContent(new AppRootView(*root_));
    pump();
    waitUntil(
        [&] { return router().currentLocation() != "/" && !router().currentLocation().isEmpty(); });
  }
};

}  // namespace quenvar::testing
