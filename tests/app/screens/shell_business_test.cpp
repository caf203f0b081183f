// The shell's business selector over a real database: it lists the visible device-mode
// businesses, stores a choice, and clears a selection that the business list no longer holds.
#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/app_shell.h"
#include "app/screens/quenvar_app.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/sql.h"
#include "services/settings_repository.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <string>

namespace quenvar {
namespace {

using namespace quenvar::testing;

class ShellBusinessTest : public ::testing::Test {
 protected:
  void TearDown() override {
    window_.reset();
    root_.reset();
  }

  std::string path() const { return dir_.filePath("quenvar.sqlite").toStdString(); }

  // Starts the application on a device without a server, with an owner name and `selected`.
  void start(std::optional<std::string> selected = std::nullopt) {
    const AppSettings stored = AppSettings()
                                   .withLanguage(AppLanguage::english)
                                   .withServerUrl(std::string())
                                   .withDeviceOwnerName(std::string("Owner"))
                                   .withSelectedBusinessId(std::move(selected));
    StartedApp app = startApp(path(), stored, QSize(1200, 700));
    root_ = std::move(app.root);
    window_ = std::move(app.window);
    view_ = app.view;
  }

  StateContainer& container() { return *root_->container(); }
  Router* router() const { return view_->app()->router(); }
  AppShell* shell() const { return qobject_cast<AppShell*>(router()->shell()); }

  std::string createBusiness(const std::string& name, const std::string& currency) {
    return runToCompletion(createAppLocalBusiness(container(), currency, 1, name));
  }

  void update(SettingsController::Change change) {
    runToCompletion(updateAppSettings(container(), std::move(change)));
    pump();
  }

  void select(const std::string& id) {
    update([id](const AppSettings& s) { return s.withSelectedBusinessId(id); });
  }

  void goTo(const QString& location) {
    router()->go(location);
    pump();
  }

  // The settings as stored in the database.
  AppSettings stored() { return runToCompletion(SettingsRepository(root_->database()).load()); }

  // Opens the selector's menu without its modal loop and gives it.
  QMenu* openMenu() {
    QMenu* menu = shell()->businessMenu();
    menu->popup(find<QToolButton>("shell.businessSelector")->mapToGlobal(QPoint(0, 40)));
    pump();
    return menu;
  }

  QStringList entryKeys(QMenu* menu) {
    QStringList keys;
    for (QWidget* entry : findAllByKeyPrefix("shell.business.", menu)) {
      if (entry->objectName() != "shell.business.name" &&
          entry->objectName() != "shell.business.detail") {
        keys << entry->objectName();
      }
    }
    return keys;
  }

  QTemporaryDir dir_;
  std::unique_ptr<AppRootState> root_;
  std::unique_ptr<ScreenWindow> window_;
  AppRootView* view_ = nullptr;
};

QString key(const std::string& id) { return QString::fromStdString("shell.business." + id); }

TEST_F(ShellBusinessTest, ListsTheVisibleBusinessesAndStoresTheOneChosen) {
  start();
  const std::string kabul = createBusiness("Kabul Traders", "AFN");
  const std::string herat = createBusiness("Herat Shop", "USD");
  const std::string mazar = createBusiness("Mazar Store", "AFN");
  update([mazar](const AppSettings& s) { return s.withBusinessHidden(mazar); });
  select(kabul);
  goTo("/dashboard");
  ASSERT_NE(shell(), nullptr);
  EXPECT_EQ(textOf("shell.businessSelector"), "Kabul Traders");

  // Visible businesses by name, then "Select a business"; the hidden one is left out.
  QMenu* menu = openMenu();
  EXPECT_EQ(entryKeys(menu), (QStringList{key(herat), key(kabul), "shell.business.none"}));
  EXPECT_TRUE(find(key(kabul), menu)->property("checked").toBool());
  EXPECT_FALSE(find(key(herat), menu)->property("checked").toBool());
  EXPECT_EQ(textsIn(find(key(herat), menu)), (QStringList{"Herat Shop", "USD · Owner"}));
  EXPECT_EQ(textsIn(find("shell.business.none", menu)), QStringList{"Select a business"});

  tap(key(herat), menu);
  pump();
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(textOf("shell.businessSelector"), "Herat Shop");
  EXPECT_EQ(view_->app()->settings().selectedBusinessId(), herat);
  EXPECT_EQ(stored().selectedBusinessId(), herat);
  EXPECT_EQ(router()->currentLocation(), "/dashboard");
  menu = openMenu();
  EXPECT_TRUE(find(key(herat), menu)->property("checked").toBool());
  EXPECT_FALSE(find(key(kabul), menu)->property("checked").toBool());

  // "Select a business" leads to the business list and keeps the selection.
  tap("shell.business.none", menu);
  pump();
  EXPECT_EQ(router()->currentLocation(), "/businesses");
  EXPECT_EQ(stored().selectedBusinessId(), herat);
}

TEST_F(ShellBusinessTest, ASelectedBusinessThatLeavesTheListIsClearedAndNoLongerShown) {
  start();
  const std::string kabul = createBusiness("Kabul Traders", "AFN");
  const std::string herat = createBusiness("Herat Shop", "USD");
  select(kabul);
  goTo("/customers");
  EXPECT_EQ(textOf("shell.businessSelector"), "Kabul Traders");

  // Hidden businesses stay in the list: a reload keeps the selection.
  update([kabul](const AppSettings& s) { return s.withBusinessHidden(kabul); });
  runToCompletion(reloadAppBusinesses(container()));
  pump();
  EXPECT_EQ(stored().selectedBusinessId(), kabul);
  EXPECT_EQ(router()->currentLocation(), "/customers");
  EXPECT_EQ(entryKeys(openMenu()), (QStringList{key(herat), "shell.business.none"}));
  shell()->businessMenu()->hide();
  update([kabul](const AppSettings& s) { return s.withBusinessShown(kabul); });

  // The business moves to a server: the device's list no longer has it.
  runToCompletion(root_->database()->run([kabul](Sql& sql) {
    sql.execute("UPDATE ledger_businesses SET mode = 'cloud' WHERE id = ?", {kabul});
  }));
  runToCompletion(reloadAppBusinesses(container()));
  pump();
  EXPECT_EQ(view_->app()->settings().selectedBusinessId(), std::nullopt);
  EXPECT_EQ(stored().selectedBusinessId(), std::nullopt);
  EXPECT_EQ(router()->currentLocation(), "/businesses");

  // Back in the shell with the other business, the gone one is neither shown nor listed.
  select(herat);
  goTo("/dashboard");
  EXPECT_EQ(textOf("shell.businessSelector"), "Herat Shop");
  EXPECT_EQ(entryKeys(openMenu()), (QStringList{key(herat), "shell.business.none"}));
}

TEST_F(ShellBusinessTest, AStoredSelectionOfNoListedBusinessIsClearedWhenTheShellStarts) {
  // The list has settled before the shell is made: the shell checks it when it starts.
  start(std::string("gone"));
  const std::string kabul = createBusiness("Kabul Traders", "AFN");
  goTo("/dashboard");
  pump();
  EXPECT_EQ(stored().selectedBusinessId(), std::nullopt);
  EXPECT_EQ(router()->currentLocation(), "/businesses");

  // A listed business stays selected when the shell starts.
  select(kabul);
  goTo("/dashboard");
  pump();
  EXPECT_EQ(stored().selectedBusinessId(), kabul);
  EXPECT_EQ(router()->currentLocation(), "/dashboard");
  EXPECT_EQ(textOf("shell.businessSelector"), "Kabul Traders");
}

}  // namespace
}  // namespace quenvar
