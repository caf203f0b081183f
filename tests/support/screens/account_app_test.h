// A fixture for the account and business screens: a loopback server playing the account,
// business-list and business-profile endpoints, and the application started over a database in
// a temporary folder with the device pointed at that server (or at none).
//
//   class MyTest : public AccountAppTest {};
//   TEST_F(MyTest, ...) {
//     accounts_.addAccount({.id = "u-1", .userName = "sara", .fullName = "Sara"}, "Secret-Pass-1");
//     start();                        // English, the test server, no owner name
//     signIn("sara", "Secret-Pass-1"); // through the sign-in screen
//   }
#pragma once

#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "platform/async.h"
#include "support/fake_accounts_server.h"
#include "support/fake_business_profiles.h"
#include "support/screens/screen_harness.h"
#include "support/screens/server_app.h"
#include "support/test_server.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/router.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <string>

namespace quenvar::testing {

class AccountAppTest : public ::testing::Test {
 protected:
  void TearDown() override {
    app_.window.reset();
    app_.root.reset();
    // A request the application sent before it ended may still be answered; the fakes of a
    // fixture made on this one are destroyed before the server, so it stops first.
    server_.stop();
  }

  std::string path() const { return dir_.filePath("quenvar.sqlite").toStdString(); }

  // Starts the application; by default in English on a device that uses the test server.
  void start(AppSettings stored = AppSettings(), QSize size = QSize(1000, 800),
             bool online = true) {
    if (!stored.serverUrl()) stored = stored.withServerUrl(server_.url());
    app_ = startServerApp(path(), stored, size, online);
    // The stored session is read first; the router leaves "/" once it is known.
    waitUntil([&] { return location() != "/"; }, std::chrono::seconds(60));
    pump();
  }
  AppSettings english() const {
    return AppSettings().withLanguage(AppLanguage::english).withServerUrl(server_.url());
  }

  StateContainer& container() { return *app_.root->container(); }
  Router* router() const { return app_.view->app()->router(); }
  QString location() const { return router()->currentLocation(); }
  void go(const QString& where) {
    router()->go(where);
    pump();
  }
  const AppSettings& settings() const { return app_.view->app()->settings(); }
  void update(SettingsController::Change change) {
    runToCompletion(updateAppSettings(container(), std::move(change)));
    pump();
  }
  bool signedIn() { return sessionRedirectState(container()).signedIn; }
  std::string createDeviceBusiness(const std::string& name, const std::string& currency = "AFN") {
    const std::string id = runToCompletion(createAppLocalBusiness(container(), currency, 1, name));
    pump();
    return id;
  }

  // Signs in through the sign-in screen and waits for the router to leave it.
  void signIn(const QString& userName, const QString& password) {
    if (location() != "/login") go("/login");
    ASSERT_EQ(location(), "/login");
    typeText("login.username", userName);
    typeText("login.password", password);
    tap("login.submit");
    ASSERT_TRUE(waitUntil([&] { return signedIn() && location() != "/login"; },
                          std::chrono::seconds(60)));
    pump();
  }

  // The snack bar's text, or empty.
  QString message() const {
    SnackBar* bar = currentSnackBar(app_.window->window());
    return bar != nullptr && bar->isVisible() ? bar->message() : QString();
  }
  bool messageIsError() const {
    SnackBar* bar = currentSnackBar(app_.window->window());
    return bar != nullptr && bar->isError();
  }

  QTemporaryDir dir_;
  TestServer server_;
  FakeAccountsServer accounts_{server_};
  FakeBusinessProfiles profiles_{server_, accounts_};
  ServerApp app_;
};

}  // namespace quenvar::testing
