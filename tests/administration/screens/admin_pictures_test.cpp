// Pictures of the server-mode administration screens with data from the loopback server, in the
// three languages, for a person to look at (the render command draws device-mode pages only).
// Runs only when QUENVAR_ADMIN_PICTURES names a folder:
//   QUENVAR_ADMIN_PICTURES=/tmp/admin build/test/tests/tests_administration_screens
//       --gtest_filter='AdminPictures.*'  (one command line)
#include "administration/admin_models.h"
#include "administration/screens/admin_screen_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

// Saves screens as PNG files for a person to look at. SetUp fills the fake server once; draw then
// starts the application afresh for each language and theme, goes to a route, waits for a widget,
// may act on the page, and saves the window or the open dialog. The server's data outlives these
// restarts because stop() drops only the window and the root. The ten draw calls give sixty
// pictures.
class AdminPictures : public AdminScreenTest {
 protected:
  void SetUp() override {
    folder_ = qEnvironmentVariable("QUENVAR_ADMIN_PICTURES");
    // The skip returns from SetUp at once, so no folder is made and the test body does not run.
    if (folder_.isEmpty()) GTEST_SKIP() << "QUENVAR_ADMIN_PICTURES is not set";
    QDir().mkpath(folder_);
    // The ids tie the data together: members refer to these roles, and the role editor picture
    // opens "r-own" by its route.
    admin_.setRoles(
        {FakeAdminServer::role(kOwnerRoleId, "Owner", true,
                               {"users.manage", "business.manage", "reports.view"}),
         FakeAdminServer::role("r-cash", "Cashier", true,
                               {"transactions.write", "transactions.post", "payments.write"}),
         FakeAdminServer::role("r-own", "Counter staff", false, {"customers.read"})});
    admin_.setPermissionCodes(
        {"customers.read", "customers.write", "payments.write", "reports.view", "users.manage"});
    admin_.setMembers(
        {FakeAdminServer::member("u-1", "owner", "Owner Name", kOwnerRoleId, "Owner", true, true),
         FakeAdminServer::member("u-2", "zahra.k", "Zahra Karimi with a rather long full name",
                                 "r-cash", "Cashier"),
         FakeAdminServer::member("u-3", "idle", "Idle User", "r-own", "Counter staff", false)});
    admin_.setDevices({FakeAdminServer::device("d-1", "Tolumbra Linux", "Linux", false, true),
                       FakeAdminServer::device("d-2", "Office phone", "Android"),
                       FakeAdminServer::device("d-3", "Old laptop", "Windows", true)});
    Json entry = FakeAdminServer::auditEntry(1);
    // The raw string is stored as a JSON string holding JSON text, not as a nested object. Entry 2
    // keeps its defaults, so the list has an entry of either kind.
    entry["oldValues"] = R"({"name":"Karim Traders","phone":"0700123456"})";
    entry["ipAddress"] = "10.0.0.1";
    admin_.setAuditEntries({entry, FakeAdminServer::auditEntry(2)});
    admin_.setCurrencies(
        {FakeAdminServer::currency("AFN", "Afghan Afghani", "؋", true, true),
         FakeAdminServer::currency("EUR", "Euro", "€", false, false),
         FakeAdminServer::currency("USD", "US Dollar", "$", false, true,
                                   FakeAdminServer::rate("USD", "AFN", "70.5", "2025-02-20"))});
    admin_.setRates("USD", {FakeAdminServer::rate("USD", "AFN", "70.5", "2025-02-20", "Sarai"),
                            FakeAdminServer::rate("USD", "AFN", "69.75", "2025-01-02")});
  }

  void draw(const QString& location, const QString& name, const QString& waitKey,
            const std::function<void()>& act = {}) {
    for (AppLanguage language : {AppLanguage::english, AppLanguage::dari, AppLanguage::pashto}) {
      for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        start("Owner", {"business.read", "users.manage", "currencies.manage", "audit.view"},
              language, {900, 640});
        // A start always opens its window in the light theme, so the wanted one is set here,
        // before the page is reached.
        window_->setTheme(brightness);
        goTo(location);
        waitFor(waitKey);
        if (act) act();
        pump();
        const QString file =
            QStringLiteral("%1/%2-%3-%4.png")
                .arg(folder_, name,
                     QString::fromLatin1(std::string(languageCode(language)).c_str()),
                     brightness == Brightness::dark ? "dark" : "light");
        // A dialog opened by `act` is drawn by itself; with no modal widget this is null and the
        // whole window is drawn.
        QWidget* shown = QApplication::activeModalWidget();
        EXPECT_TRUE(savePng(shown != nullptr ? shown : window_->window(), file));
        // The dialog is closed before the application stops, so it cannot still be the active
        // modal widget in the next round. The cast is unchecked: `act` may leave only a QDialog
        // open.
        if (shown != nullptr) static_cast<QDialog*>(shown)->reject();
        pump();
        stop();
      }
    }
  }

  QString folder_;
};

TEST_F(AdminPictures, Screens) {
  draw("/settings/members", "members", "member.owner");
  draw("/settings/members", "member-add", "member.owner", [] {
    tap("members.add");
    tap("member.mode.new");
    waitUntil([] { return exists("member.role"); });
  });
  draw("/settings/roles", "roles", "role.Owner");
  draw("/settings/roles/r-own", "role-editor", "role.name");
  draw("/settings/devices", "devices", "device.d-1");
  // Every row has the same key, so the first one found is opened.
  draw("/settings/activity", "activity", "activity.entry",
       [] { tap(findAllByKey("activity.entry").front()); });
  draw("/settings/currencies", "currencies", "currency.USD");
  // Submitted with nothing typed, so the picture shows the dialog's answer to an empty form.
  draw("/settings/currencies", "currency-add", "currency.USD", [] {
    tap("currencies.add");
    tap("currency.submit");
  });
  draw("/settings/currencies/USD", "rates", "rate.entry");
  draw("/settings/currencies/USD", "rate-add", "rate.entry", [] {
    tap("rates.add");
    typeText("rate.value", "0");
    tap("rate.submit");
  });
}

}  // namespace
}  // namespace quenvar
