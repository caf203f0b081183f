// The roles screen and the role editor against the loopback server.
#include "administration/screens/roles_screen.h"
#include "administration/admin_models.h"
#include "administration/screens/admin_screen_fixture.h"
#include "ui/forms/show_message.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace quenvar {
namespace {

using namespace quenvar::testing;

// The default for open(). The read-only test passes business.read alone to take the right to
// manage roles away.
const std::vector<std::string> kRoleRights = {"business.read", "users.manage"};

// Fixture that sets up permissions, roles and members before a session starts. Tests open either
// the list or the editor directly by its address, then wait for a key that shows the data has
// loaded.
class RolesScreenTest : public AdminScreenTest {
 protected:
  void SetUp() override {
    admin_.setPermissionCodes({"customers.read", "customers.write", "reports.view"});
    admin_.setRoles({FakeAdminServer::role(kOwnerRoleId, "Owner", true, {"customers.read"}),
                     FakeAdminServer::role("r-cash", "Cashier", true, {"payments.write"}),
                     FakeAdminServer::role("r-look", "Lookers", false, {"customers.read"}),
                     FakeAdminServer::role("r/odd id", "Odd", false, {"reports.view"})});
    // One owner, five cashiers and nobody in the other roles give the three wordings of the count:
    // "1 member", "5 members" and "No members".
    std::vector<nlohmann::ordered_json> members = {
        FakeAdminServer::member("u-1", "owner", "Owner", kOwnerRoleId, "Owner", true, true)};
    for (int i = 0; i < 5; ++i) {
      members.push_back(FakeAdminServer::member("c-" + std::to_string(i), "c" + std::to_string(i),
                                                "Cashier", "r-cash", "Cashier"));
    }
    admin_.setMembers(members);
  }

  // Does not wait for anything, because the list, the editor and the error page are recognised by
  // different keys. The caller has to wait before it touches a widget.
  void open(std::vector<std::string> permissions = kRoleRights,
            const QString& location = QStringLiteral("/settings/roles")) {
    start("Owner", std::move(permissions));
    goTo(location);
  }

  // The second text of a card: the member count on its first line and the summary after the line
  // break. A card without it gives an empty string, so the check fails without reading out of
  // range.
  QString subtitleOf(const QString& key) { return textsIn(find(key)).value(1); }
};

TEST_F(RolesScreenTest, ListsRolesWithMemberCountsAndSummaries) {
  open();
  ASSERT_TRUE(waitFor("role.Owner"));
  EXPECT_EQ(subtitleOf("role.Owner").section('\n', 0, 0), "1 member");
  EXPECT_EQ(subtitleOf("role.Cashier").section('\n', 0, 0), "5 members");
  EXPECT_EQ(subtitleOf("role.Lookers").section('\n', 0, 0), "No members");
  // customers.read by itself grants none of the listed abilities, so all of them are named as
  // missing and the closing sentence is added.
  EXPECT_EQ(subtitleOf("role.Lookers").section('\n', 1),
            "Cannot record sales and expenses, take and make payments, add and edit customers and "
            "suppliers, see reports and profit, reverse entries, manage users, change business "
            "settings. Can only look.");
  EXPECT_TRUE(exists("roles.new"));

  // An id with "/" in it stays one path segment on its way to the editor.
  tap("role.Odd");
  EXPECT_EQ(router().currentLocation(), "/settings/roles/r%2Fodd%20id");
  ASSERT_TRUE(waitFor("role.name"));
  EXPECT_EQ(textOf("role.name"), "Odd");
  tap("role.save");
  ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/settings/roles"; }));
  // The id is still encoded as one segment in the request: "/" as %2F and the space as %20. A bare
  // "/" would address a different path.
  EXPECT_EQ(server_.count("PUT", "/api/v1/businesses/b-1/roles/r%2Fodd%20id"), 1u);
}

TEST_F(RolesScreenTest, ANewRoleNeedsANameAndAPermission) {
  open(kRoleRights, "/settings/roles/new");
  ASSERT_TRUE(waitFor("perm.reports.view"));
  tap("role.save");
  EXPECT_EQ(textOf("role.name.error"), "This field is required");
  typeText("role.name", "  Auditors ");
  // The name is filled in now, so the refusal moves on to the missing permission.
  tap("role.save");
  EXPECT_EQ(currentSnackBar(page())->message(), "Select at least one permission");
  EXPECT_TRUE(currentSnackBar(page())->isError());
  EXPECT_EQ(server_.count("POST", "/api/v1/businesses/b-1/roles"), 0u);
  EXPECT_EQ(router().currentLocation(), "/settings/roles/new");

  tap("perm.reports.view");
  tap("perm.customers.read");
  tap("role.save");
  ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/settings/roles"; }));
  // The permissions go out in the order they were ticked, reports.view first, although the server
  // lists customers.read before it. The name is trimmed, and an empty description is sent as an
  // empty string, not as null.
  EXPECT_EQ(
      server_.requests("POST", "/api/v1/businesses/b-1/roles").at(0).json().dump(),
      R"({"name":"Auditors","description":"","permissions":["reports.view","customers.read"]})");
  ASSERT_TRUE(waitFor("role.Auditors"));
  EXPECT_EQ(currentSnackBar(page())->message(), "Changes saved");
}

TEST_F(RolesScreenTest, ARoleOfTheBusinessIsEditedAndDeletedAfterAsking) {
  open(kRoleRights, "/settings/roles/r-look");
  ASSERT_TRUE(waitFor("role.name"));
  // Unticking every permission is refused.
  tap("perm.customers.read");
  tap("role.save");
  EXPECT_EQ(currentSnackBar(page())->message(), "Select at least one permission");

  tap("role.delete");
  tap("confirmAction.cancel");
  // Lets queued events run, so that the zero below would notice a deletion sent in spite of the
  // cancel.
  pump();
  EXPECT_EQ(server_.count("DELETE", "/api/v1/businesses/b-1/roles/r-look"), 0u);
  tap("role.delete");
  EXPECT_EQ(textOf("confirmAction.message"), "Delete this role?");
  tap("confirmAction.confirm");
  ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/settings/roles"; }));
  EXPECT_EQ(server_.count("DELETE", "/api/v1/businesses/b-1/roles/r-look"), 1u);
}

TEST_F(RolesScreenTest, BuiltInRolesAndUsersWithoutThePermissionSeeItReadOnly) {
  open(kRoleRights, "/settings/roles/r-cash");
  ASSERT_TRUE(waitFor("perm.customers.read"));
  // A built-in role shows its name as a title instead of a field, even to a user who may manage
  // roles.
  EXPECT_FALSE(exists("role.name"));
  EXPECT_EQ(textOf("role.title"), "Cashier");
  EXPECT_FALSE(find<QCheckBox>("perm.customers.read")->isEnabled());
  EXPECT_FALSE(exists("role.save"));

  // Ends the first session so that the next can start with fewer permissions.
  stop();
  open({"business.read"}, "/settings/roles");
  ASSERT_TRUE(waitFor("role.Lookers"));
  EXPECT_FALSE(exists("roles.new"));
  tap("role.Lookers");
  ASSERT_TRUE(waitFor("role.name"));
  // A role of the business keeps its name field for a user without the right, but disabled, and
  // there is no save button.
  EXPECT_FALSE(find<QLineEdit>("role.name")->isEnabled());
  EXPECT_FALSE(exists("role.save"));
}

TEST_F(RolesScreenTest, AnUnknownRoleShowsTheGenericErrorAndRetryFindsItLater) {
  open(kRoleRights, "/settings/roles/r-later");
  ASSERT_TRUE(waitFor("errorRetry.message"));
  EXPECT_EQ(textOf("errorRetry.message"), "An unexpected error occurred. Please try again.");
  // The role appears on the server while the error is showing. The retry has to ask again and not
  // reuse the failed result.
  admin_.setRoles({FakeAdminServer::role("r-later", "Later", false, {"reports.view"})});
  tap("errorRetry.retry");
  ASSERT_TRUE(waitFor("role.name"));
  EXPECT_EQ(textOf("role.name"), "Later");
  EXPECT_TRUE(find<QCheckBox>("perm.reports.view")->isChecked());
}

}  // namespace
}  // namespace quenvar
