// The app lock in the running application: the settings' security card turns it on, changes the
// PIN and turns it off; the application starts locked with a PIN; the fingerprint check is
// offered and allowed only where the platform has one (a fake local-authentication plug-in).
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include "app/screens/app_root_view.h"
#include "app/screens/quenvar_app.h"
#include "core/fallback_secure_store.h"
#include "core/secure_store.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "security/app_lock.h"
#include "security/screens/lock_screen.h"
#include "services/settings_repository.h"
#include "settings/screens/settings_rows.h"
#include "support/in_memory_secure_storage.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/router.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class AppLockAppTest : public ::testing::Test {
 protected:
  AppLockAppTest() : channels_(std::make_shared<ChannelRegistry>()) {
    storage_ = InMemorySecureStorage::install(*channels_);
  }
  void TearDown() override {
    window_.reset();
    root_.reset();
  }

  // A platform with a fingerprint reader whose next checks pass or fail as `passes` says.
  void addReader() {
    auto passes = passes_;
    auto asked = asked_;
    channels_->registerChannel(channels::kLocalAuth,
                               [passes, asked](const std::string& method, const Json&) -> Json {
                                 if (method == "isAvailable") return Json{{"available", true}};
                                 ++*asked;
                                 return Json{{"authenticated", *passes}};
                               });
  }
  // As the program sets it: through its store, with the file it keeps beside the database.
  void setPin(const std::string& pin, bool biometric = false) {
    auto keyring = std::make_shared<PlatformSecureStore>(*channels_);
    auto store = std::make_shared<FallbackSecureStore>(
        keyring, FallbackSecureStore::defaultPath(dir_.path().toStdString()));
    AppLockService service(store, SystemClock::instance());
    runToCompletion(service.setPin(pin));
    if (biometric) runToCompletion(service.setBiometric(true));
  }
  // Starts as a device owner with a device-mode business and no server, in English.
  void start() {
    const std::string path = dir_.filePath("quenvar.sqlite").toStdString();
    AppSettings stored = AppSettings()
                             .withLanguage(AppLanguage::english)
                             .withServerUrl(std::string())
                             .withDeviceOwnerName(std::string("Karim"));
    {
      auto db = std::make_shared<AppDatabase>(path);
      runToCompletion(SettingsRepository(db).save(stored));
      db->close();
    }
    AppRootState::Options options;
    options.databasePath = path;
    options.channels = channels_;
    options.extraOverrides.push_back(withoutAutomaticBackup());
    root_ = makeAppRoot(runToCompletion(startApplication(path)), std::move(options));
    window_ =
        std::make_unique<ScreenWindow>(AppLanguage::english, Brightness::light, QSize(1000, 800));
    view_ = window_->setContent(new AppRootView(*root_));
    pump();
    waitForAppLock(window_->window());
  }
  void restart() {
    window_.reset();
    root_.reset();
    start();
  }
  AppLockGate* gate() { return findOfType<AppLockGate>(window_->window()); }
  Router* router() { return view_->app()->router(); }
  void openSettings() {
    const std::string id =
        runToCompletion(createAppLocalBusiness(*root_->container(), "AFN", 1, "Corner Shop"));
    runToCompletion(updateAppSettings(
        *root_->container(), [id](const AppSettings& s) { return s.withSelectedBusinessId(id); }));
    pump();
    router()->go("/settings");
    ASSERT_TRUE(waitUntil([&] { return exists("settings.appLock"); }));
  }
  // Types the digits on the pad of the PIN dialog and confirms.
  void enterPin(const QString& digits) {
    ASSERT_TRUE(waitUntil([&] { return exists("pinDialog"); }, 60s));
    auto* dialog = find<QWidget>("pinDialog");
    for (QChar d : digits) tap(find<QPushButton>("pin." + QString(d), dialog));
    tap(find<QPushButton>("pin.ok", dialog));
    pump();
  }
  void waitDialogClosed() {
    ASSERT_TRUE(waitUntil([&] { return !exists("pinDialog"); }));
  }
  QString message() {
    SnackBar* bar = currentSnackBar(window_->window());
    return bar != nullptr && bar->isVisible() ? bar->message() : QString();
  }
  bool messageIsError() {
    SnackBar* bar = currentSnackBar(window_->window());
    return bar != nullptr && bar->isError();
  }
  bool waitMessage(const QString& text) {
    return waitUntil([&] { return message() == text; }, 60s);
  }
  bool stored(const std::string& key) { return storage_->values.count(key) > 0; }

  QTemporaryDir dir_;
  std::shared_ptr<ChannelRegistry> channels_;
  std::shared_ptr<InMemorySecureStorage> storage_;
  std::shared_ptr<bool> passes_ = std::make_shared<bool>(false);
  std::shared_ptr<int> asked_ = std::make_shared<int>(0);
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> window_;
  AppRootView* view_ = nullptr;
};

TEST_F(AppLockAppTest, TurnOnChangeThePinAndTurnOff) {
  start();
  EXPECT_FALSE(gate()->covered());  // no PIN: nothing to unlock
  openSettings();
  auto lockSwitch = [] { return find<QCheckBox>("settings.appLock"); };
  EXPECT_FALSE(lockSwitch()->isChecked());
  EXPECT_FALSE(exists("settings.changePin"));

  // Cancelling the PIN dialog leaves the lock off and stores nothing.
  tap(lockSwitch());
  ASSERT_TRUE(waitUntil([&] { return exists("pinDialog"); }));
  tap("pinDialog.cancel");
  waitDialogClosed();
  pump();
  EXPECT_FALSE(lockSwitch()->isChecked());
  EXPECT_FALSE(stored("lock.pin"));

  // On: the PIN typed twice.
  tap(lockSwitch());
  enterPin("2580");
  enterPin("2580");
  ASSERT_TRUE(waitMessage("App lock is on."));
  EXPECT_TRUE(stored("lock.pin"));
  ASSERT_TRUE(waitUntil([&] { return exists("settings.changePin"); }));
  EXPECT_TRUE(lockSwitch()->isChecked());
  EXPECT_FALSE(exists("settings.biometric"));  // no reader on this device
  EXPECT_FALSE(gate()->covered());             // turning it on does not lock

  // Change: a wrong current PIN is refused and counted.
  tap("settings.changePin");
  enterPin("1111");
  waitDialogClosed();
  ASSERT_TRUE(waitMessage("Wrong PIN."));
  EXPECT_TRUE(messageIsError());
  EXPECT_EQ(storage_->values["lock.failures"], "1");
  // The right one, then the new PIN twice.
  tap("settings.changePin");
  enterPin("2580");
  enterPin("1357");
  enterPin("1357");
  ASSERT_TRUE(waitMessage("PIN changed."));
  EXPECT_FALSE(stored("lock.failures"));

  // Off: the old PIN is wrong now (the lock stays on); the new one turns it off.
  tap(lockSwitch());
  enterPin("2580");
  ASSERT_TRUE(waitMessage("Wrong PIN."));
  EXPECT_TRUE(stored("lock.pin"));
  EXPECT_TRUE(lockSwitch()->isChecked());
  tap(lockSwitch());
  enterPin("1357");
  ASSERT_TRUE(waitMessage("App lock is off."));
  EXPECT_FALSE(stored("lock.pin"));
  EXPECT_FALSE(stored("lock.failures"));
  ASSERT_TRUE(waitUntil([&] { return !exists("settings.changePin"); }));
  EXPECT_FALSE(lockSwitch()->isChecked());
}

TEST_F(AppLockAppTest, StartsLockedWithAPinAndOpensWithTheRightOne) {
  setPin("2580");
  start();
  ASSERT_TRUE(gate()->covered());
  ASSERT_TRUE(qobject_cast<LockScreen*>(gate()->cover()));
  EXPECT_FALSE(router()->isEnabled());  // nothing under the cover takes input
  EXPECT_FALSE(exists("lock.biometric"));

  auto* screen = gate()->cover();
  for (Qt::Key key : {Qt::Key_1, Qt::Key_1, Qt::Key_1, Qt::Key_1, Qt::Key_Enter}) {
    pressKey(screen, key);
  }
  ASSERT_TRUE(waitUntil([&] { return textOf("lock.error") == "Wrong PIN."; }, 60s));
  for (Qt::Key key : {Qt::Key_2, Qt::Key_5, Qt::Key_8, Qt::Key_0, Qt::Key_Enter}) {
    pressKey(screen, key);
  }
  ASSERT_TRUE(waitUntil([&] { return !gate()->covered(); }, 60s));
  pump();
  EXPECT_TRUE(router()->isEnabled());
}

TEST_F(AppLockAppTest, FingerprintIsOfferedOnlyWithAReaderAndAllowedOnlyWhenItPasses) {
  addReader();
  setPin("2580", /*biometric=*/true);
  // Locked with the fingerprint allowed: the check runs at once; a refusal keeps the pad.
  start();
  ASSERT_TRUE(waitUntil([&] { return *asked_ == 1; }));
  pump();
  ASSERT_TRUE(gate()->covered());
  EXPECT_TRUE(exists("lock.biometric"));
  // Asked again with the button, it passes.
  *passes_ = true;
  tap("lock.biometric");
  ASSERT_TRUE(waitUntil([&] { return !gate()->covered(); }));

  openSettings();
  ASSERT_TRUE(waitUntil([&] { return exists("settings.biometric"); }));
  EXPECT_TRUE(find<QCheckBox>("settings.biometric")->isChecked());
  // Stopped at once, without a check.
  const int checks = *asked_;
  tap(find<QCheckBox>("settings.biometric"));
  ASSERT_TRUE(waitUntil([&] { return storage_->values["lock.biometric"] == "false"; }));
  EXPECT_EQ(*asked_, checks);
  // The card takes input again once the stored value is written (a tap before is not seen).
  ASSERT_TRUE(waitUntil([&] { return find<QCheckBox>("settings.biometric")->isEnabled(); }, 60s));
  // Allowing it needs a passing check: a refusal leaves it off, without a message.
  *passes_ = false;
  tap(find<QCheckBox>("settings.biometric"));
  ASSERT_TRUE(waitUntil([&] { return *asked_ == checks + 1; }));
  // The card takes input again once the check's answer is in.
  ASSERT_TRUE(waitUntil([&] { return find<QCheckBox>("settings.biometric")->isEnabled(); }, 60s));
  EXPECT_FALSE(find<QCheckBox>("settings.biometric")->isChecked());
  EXPECT_EQ(storage_->values["lock.biometric"], "false");
  EXPECT_EQ(message(), QString());
  *passes_ = true;
  tap(find<QCheckBox>("settings.biometric"));
  ASSERT_TRUE(waitUntil([&] { return storage_->values["lock.biometric"] == "true"; }));
  ASSERT_TRUE(waitUntil([&] { return find<QCheckBox>("settings.biometric")->isEnabled(); }, 60s));

  // A new PIN keeps the fingerprint allowed.
  tap("settings.changePin");
  enterPin("2580");
  enterPin("1357");
  enterPin("1357");
  ASSERT_TRUE(waitMessage("PIN changed."));
  EXPECT_EQ(storage_->values["lock.biometric"], "true");
  // The section reads the lock's state again after the change.
  EXPECT_TRUE(waitUntil([&] { return find<QCheckBox>("settings.biometric")->isChecked(); }));
}

// A desktop without a keyring: the program starts to a usable window, the settings say once what
// that means, and the lock set there holds across a restart (its record in the program's file).
TEST_F(AppLockAppTest, WithoutAKeyringItStartsUsableAndTheLockStillHolds) {
  storage_->failWith = secure_storage::kUnavailable;
  start();
  EXPECT_FALSE(gate()->covered());
  EXPECT_TRUE(router()->isEnabled());
  openSettings();
  ASSERT_TRUE(waitUntil([&] { return exists("settings.noKeyring"); }));
  EXPECT_EQ(findAllByKey("settings.noKeyring").size(), 1);
  EXPECT_EQ(textOf(find<SettingsRow>("settings.noKeyring")->title()),
            "No keyring found on this desktop");

  tap(find<QCheckBox>("settings.appLock"));
  enterPin("2580");
  enterPin("2580");
  ASSERT_TRUE(waitMessage("App lock is on."));
  EXPECT_TRUE(storage_->values.empty());
  EXPECT_TRUE(QFile::exists(dir_.filePath("private/secure-store.json")));

  restart();
  ASSERT_TRUE(qobject_cast<LockScreen*>(gate()->cover()));
  EXPECT_FALSE(router()->isEnabled());
}

// A device that has a PIN in its keyring, started while the keyring answers "unavailable" (gone
// from the bus) or fails (locked): it stays covered with the sentence and Retry, never open.
TEST_F(AppLockAppTest, AKeyringThatDoesNotAnswerKeepsTheApplicationCoveredUntilRetry) {
  setPin("2580");
  for (const char* code : {secure_storage::kUnavailable, secure_storage::kFailed}) {
    SCOPED_TRACE(code);
    storage_->failWith = code;
    restart();
    ASSERT_TRUE(gate()->covered());
    EXPECT_FALSE(router()->isEnabled());
    ASSERT_TRUE(exists("lock.unreadable"));
    EXPECT_TRUE(textOf("lock.unreadable").startsWith("The app lock cannot be read"));
    EXPECT_FALSE(exists("settings.appLock"));

    storage_->failWith.reset();
    tap("lock.retry");
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LockScreen*>(gate()->cover()) != nullptr; }));
    EXPECT_FALSE(router()->isEnabled());
  }
}

}  // namespace
}  // namespace quenvar::testing
