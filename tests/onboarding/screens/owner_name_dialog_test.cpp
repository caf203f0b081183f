// The device-mode start of the sign-in page on a device with a server: the owner-name dialog,
// what it stores and where the router goes.
#include "onboarding/screens/owner_name_dialog.h"
#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "services/settings_repository.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;

// Tests call start() first, as view_ is null until then and the router is reached through it. dir_
// is declared first and so destroyed last, after the application whose database file lies in it.
class OwnerNameDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Window first, then the root state, the same order in which the members would be destroyed.
    window_.reset();
    root_.reset();
  }

  std::string path() const { return dir_.filePath("quenvar.sqlite").toStdString(); }

  // A device with a server (nobody listens there: nothing here sends a request), in English.
  void start(std::optional<std::string> owner = std::nullopt) {
    const AppSettings stored = AppSettings()
                                   .withServerUrl(std::string("http://127.0.0.1:9"))
                                   .withLanguage(AppLanguage::english)
                                   .withDeviceOwnerName(owner);
    StartedApp app = startApp(path(), stored, QSize(800, 600));
    root_ = std::move(app.root);
    window_ = std::move(app.window);
    view_ = app.view;
    // Set explicitly, so that each test begins on the sign-in page whether or not an owner name is
    // stored.
    router()->go("/login");
    pump();
    ASSERT_EQ(router()->currentLocation(), "/login");
  }

  Router* router() const { return view_->app()->router(); }
  std::optional<std::string> ownerInMemory() const {
    return view_->app()->settings().deviceOwnerName();
  }
  // Reads the database through a repository of its own, so it shows what was written and not what
  // the running app holds in memory.
  std::optional<std::string> ownerStored() const {
    return runToCompletion(SettingsRepository(root_->database()).load()).deviceOwnerName();
  }
  // The device-mode start as the sign-in page's button runs it.
  QCoro::Task<void> startDeviceMode() {
    return quenvar::startDeviceMode(router()->currentPage(), *root_->container(), *router());
  }

  QTemporaryDir dir_;
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> window_;
  AppRootView* view_ = nullptr;
};

TEST_F(OwnerNameDialogTest, CancelStoresNothingAndStaysOnTheSignInPage) {
  start();
  // The coroutine runs at once up to its first wait; pump then lets the dialog appear. Blocking on
  // the task here would hang, since the answer comes from the taps below.
  QCoro::Task<void> task = startDeviceMode();
  pump();
  auto* dialog = find<QDialog>("ownerNameDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Keep your books on this device");  // not the program's name
  EXPECT_TRUE(exists("device.ownerName", dialog));
  // A name is typed before Cancel, so the checks below show that it is dropped.
  typeText("device.ownerName", "Sara");
  tap("device.cancel", dialog);
  pump();
  EXPECT_TRUE(task.isReady());
  EXPECT_FALSE(exists("ownerNameDialog"));
  EXPECT_EQ(router()->currentLocation(), "/login");
  EXPECT_EQ(ownerInMemory(), std::nullopt);
  EXPECT_EQ(ownerStored(), std::nullopt);
}

TEST_F(OwnerNameDialogTest, ABlankNameKeepsTheDialogOpenAndATrimmedNameOpensTheBusinessList) {
  start();
  QCoro::Task<void> task = startDeviceMode();
  pump();
  auto* dialog = find<QDialog>("ownerNameDialog");
  ASSERT_NE(dialog, nullptr);
  // The empty text and the one with two spaces are both refused. The same dialog stays up with its
  // error, and the task keeps waiting.
  for (const char* blank : {"", "  "}) {
    SCOPED_TRACE(blank);
    typeText("device.ownerName", QString::fromUtf8(blank));
    tap("device.start", dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(textOf("device.ownerName.error", dialog), "This field is required");
    EXPECT_FALSE(task.isReady());
  }
  EXPECT_EQ(ownerInMemory(), std::nullopt);

  typeText("device.ownerName", "  Sara ");
  tap("device.start", dialog);
  // The task ends only after the name is saved, which may take more than one pass of the event
  // loop, so it is polled.
  ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
  pump();
  EXPECT_EQ(router()->currentLocation(), "/businesses");
  EXPECT_EQ(ownerInMemory(), std::optional<std::string>("Sara"));
  EXPECT_EQ(ownerStored(), std::optional<std::string>("Sara"));
  EXPECT_FALSE(exists("ownerNameDialog"));
}

TEST_F(OwnerNameDialogTest, EnterInTheFieldContinues) {
  start();
  QCoro::Task<void> task = startDeviceMode();
  pump();
  auto* field = find<QLineEdit>("device.ownerName");
  ASSERT_NE(field, nullptr);
  typeText(field, "Omid");
  // Return in the field has to do what a tap on device.start does; nothing is tapped in this test.
  pressKey(field, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
  pump();
  EXPECT_EQ(router()->currentLocation(), "/businesses");
  EXPECT_EQ(ownerInMemory(), std::optional<std::string>("Omid"));
}

TEST_F(OwnerNameDialogTest, AStoredNameOpensTheBusinessListWithoutADialog) {
  start(std::string("Sara"));
  QCoro::Task<void> task = startDeviceMode();
  pump();
  // With a name in the settings nothing has to be asked or saved, so one pump is enough for the
  // task to end.
  EXPECT_TRUE(task.isReady());
  EXPECT_FALSE(exists("ownerNameDialog"));
  EXPECT_EQ(router()->currentLocation(), "/businesses");
  EXPECT_EQ(ownerInMemory(), std::optional<std::string>("Sara"));
}

TEST_F(OwnerNameDialogTest, ADialogThatGoesWithItsPageStoresNothing) {
  start();
  QCoro::Task<void> task = startDeviceMode();
  pump();
  ASSERT_TRUE(exists("ownerNameDialog"));
  typeText("device.ownerName", "Sara");
  // The sign-in page leaves (and with it the dialog) before the name was confirmed.
  router()->go("/register");
  // Losing the dialog must end the task like a cancel rather than leave it waiting forever. The
  // location then stays /register: the finished task may not navigate over the page the user has
  // gone to.
  ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
  EXPECT_FALSE(exists("ownerNameDialog"));
  EXPECT_EQ(router()->currentLocation(), "/register");
  EXPECT_EQ(ownerInMemory(), std::nullopt);
}

}  // namespace
}  // namespace quenvar
