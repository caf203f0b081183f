// The members screen against the loopback server: the list, both ways of adding a member, the
// owner rule and the form's refusals.
#include "administration/screens/members_screen.h"
#include "administration/admin_models.h"
#include "administration/screens/admin_screen_fixture.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/page_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

// The same permissions go with both role names used below, "Owner" and "Admin". Differences in
// what the screen offers therefore come from the role and not from the rights.
const std::vector<std::string> kMemberRights = {"business.read", "users.manage"};

// Fixture that prepares roles, members and one outside account before a session starts. Tests then
// call open() with the role of the signed-in user, and openAdd() for the dialog. Additions and
// changes go through the fake server, and the refreshed list is checked by the member cards.
class MembersScreenTest : public AdminScreenTest {
 protected:
  void SetUp() override {
    // The id "r-own" belongs to "Counter staff", a role of the business. The owner role is the one
    // with kOwnerRoleId.
    admin_.setRoles({FakeAdminServer::role(kOwnerRoleId, "Owner", true, {"users.manage"}),
                     FakeAdminServer::role("r-cash", "Cashier", true,
                                           {"transactions.write", "transactions.post"}),
                     FakeAdminServer::role("r-own", "Counter staff", false, {"customers.read"})});
    // user-1 is the signed-in user, user-2 is a second owner to test the owner rule on, and user-3
    // is inactive.
    admin_.setMembers(
        {FakeAdminServer::member("user-1", "owner", "Owner Name", kOwnerRoleId, "Owner", true,
                                 true),
         FakeAdminServer::member("user-2", "second.owner", "Zahra Karimi", kOwnerRoleId, "Owner"),
         FakeAdminServer::member("user-3", "idle", "idle user", "r-cash", "Cashier", false)});
    // An account that exists but is not yet a member, so adding it by name succeeds the first time
    // and is refused the second.
    admin_.addKnownUser("sara", "Sara Ahmadi");
  }

  // Waits for the signed-in user's own card, which shows that the list has arrived.
  void open(const std::string& roleName) {
    start(roleName, kMemberRights);
    goTo("/settings/members");
    ASSERT_TRUE(waitFor("member.owner"));
  }

  // The roles reach the dialog after it has opened, so this waits until the combo has entries;
  // picking a role earlier would find none. The check is an EXPECT because an ASSERT cannot be
  // used in a function that returns a value.
  QDialog* openAdd() {
    tap("members.add");
    QDialog* dialog = find<QDialog>("addMemberDialog");
    EXPECT_TRUE(
        waitUntil([&] { return dialog->findChild<QComboBox*>("member.role")->count() > 0; }));
    return dialog;
  }

  QStringList roleItems(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }

  std::size_t posts() { return server_.count("POST", "/api/v1/businesses/b-1/members"); }
};

TEST_F(MembersScreenTest, ListsMembersAndAddsAnExistingAndANewUser) {
  open("Owner");
  // The own card: "You", no edit and no dialog; an inactive member is marked and greyed.
  EXPECT_EQ(chipsOf(find("member.owner")), QStringList{"You"});
  tap("member.owner");
  EXPECT_FALSE(exists("editMemberDialog"));
  EXPECT_EQ(chipsOf(find("member.idle")), QStringList{"Inactive"});
  // The user name is a left-to-right run of its own; the role stands outside it, in the
  // interface's direction.
  EXPECT_TRUE(textsIn(find("member.idle"))
                  .contains(QString(QChar(0x2066)) + "idle" + QChar(0x2069) + " · Cashier"));

  // An existing user by name.
  QDialog* dialog = openAdd();
  // The user name has the focus on opening, so typing can begin at once. The full name belongs to
  // the form for a new user and stays hidden until that mode is chosen.
  EXPECT_EQ(QApplication::focusWidget(), find("member.username", dialog));
  EXPECT_FALSE(dialog->findChild<QWidget*>("member.fullName")->isVisible());
  typeText("member.username", "  sara ", dialog);
  pickInCombo(find<QComboBox>("member.role", dialog), "Cashier");
  tap("member.submit", dialog);
  ASSERT_TRUE(waitFor("member.sara"));
  // The spaces around the name are trimmed, and newUser is null: a request carries either an
  // existing name or a new user, and the other part is null.
  EXPECT_EQ(server_.requests("POST", "/api/v1/businesses/b-1/members").at(0).json().dump(),
            R"({"existingUserName":"sara","newUser":null,"roleId":"r-cash"})");
  EXPECT_FALSE(exists("addMemberDialog"));
  EXPECT_EQ(currentSnackBar(page())->message(), "Changes saved");

  // A new user: the temporary password is shown as typed, in the dialog only.
  dialog = openAdd();
  tap("member.mode.new", dialog);
  typeText("member.username", "new.user", dialog);
  typeText("member.fullName", " Nadia Rahimi ", dialog);
  // An email left empty is sent as null, not as an empty string.
  typeText("member.email", "", dialog);
  auto* password = find<QLineEdit>("member.password", dialog);
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  typeText(password, "Temp-Pass-2025");
  pickInCombo(find<QComboBox>("member.role", dialog), "Counter staff");
  tap("member.submit", dialog);
  ASSERT_TRUE(waitFor("member.new.user"));
  EXPECT_EQ(
      server_.requests("POST", "/api/v1/businesses/b-1/members").at(1).json().dump(),
      R"({"existingUserName":null,"newUser":{"userName":"new.user","fullName":"Nadia Rahimi",)"
      R"("email":null,"temporaryPassword":"Temp-Pass-2025"},"roleId":"r-own"})");
  // Runs after the dialog has closed and the new card has appeared, so the password must not turn
  // up in the list or elsewhere on the page.
  for (const QString& text : textsIn(page())) EXPECT_FALSE(text.contains("Temp-Pass-2025"));

  // A refusal keeps the dialog open with what was typed.
  dialog = openAdd();
  // sara became a member earlier in this test, so the server now refuses her.
  typeText("member.username", "sara", dialog);
  pickInCombo(find<QComboBox>("member.role", dialog), "Cashier");
  tap("member.submit", dialog);
  // The message is looked for on the dialog, not on the page, since the dialog stays open in front
  // of it.
  ASSERT_TRUE(waitUntil([&] { return currentSnackBar(dialog) != nullptr; }));
  EXPECT_EQ(currentSnackBar(dialog)->message(), "This user is already a member");
  EXPECT_TRUE(exists("addMemberDialog"));
  EXPECT_EQ(textOf("member.username", dialog), "sara");
}

TEST_F(MembersScreenTest, TheFormRefusesBeforeAnythingIsSent) {
  open("Owner");
  QDialog* dialog = openAdd();
  // Existing user: only a non-blank name is asked for; the role is required.
  typeText("member.username", "not a valid name!", dialog);
  tap("member.submit", dialog);
  EXPECT_EQ(textOf("member.role.error", dialog), "This field is required");
  // The form accepts a name it would refuse for a new user, because here it merely has to name an
  // account the server can look up.
  EXPECT_FALSE(dialog->findChild<QWidget*>("member.username.error")->isVisible());
  // New user: the same name, a short password and a bad address are refused.
  tap("member.mode.new", dialog);
  // "Short1a" has 7 characters, below the minimum of 10.
  typeText("member.password", "Short1a", dialog);
  typeText("member.email", "not-an-address", dialog);
  pickInCombo(find<QComboBox>("member.role", dialog), "Cashier");
  tap("member.submit", dialog);
  // The name typed before the switch is still in the field, and the rules for a new user now
  // refuse it.
  EXPECT_TRUE(find("member.username.error", dialog)->isVisible());
  EXPECT_TRUE(find("member.fullName.error", dialog)->isVisible());
  EXPECT_TRUE(find("member.email.error", dialog)->isVisible());
  EXPECT_EQ(textOf("member.password.error", dialog), "Password must be at least 10 characters");
  // Gives a request sent by mistake the chance to go out before the count is read.
  pump();
  EXPECT_EQ(posts(), 0u);
  pressKey(find("member.username", dialog), Qt::Key_Escape);
  pump();
  EXPECT_FALSE(exists("addMemberDialog"));
}

TEST_F(MembersScreenTest, OnlyAnOwnerGivesOrChangesTheOwnerRole) {
  open("Admin");
  QDialog* dialog = openAdd();
  // An admin may manage members but is not offered the Owner role, although the server lists it.
  EXPECT_EQ(roleItems(find<QComboBox>("member.role", dialog)),
            (QStringList{"Cashier", "Counter staff"}));
  // The dialog is closed, and its queued events are run, before the next one is opened.
  dialog->reject();
  pump();

  tap("member.second.owner");
  QDialog* edit = find<QDialog>("editMemberDialog");
  ASSERT_NE(edit, nullptr);
  // The dialog still opens for an owner, but shows a notice in place of the role and save
  // controls.
  EXPECT_EQ(textOf("member.ownerOnly", edit), "Only an owner can do this");
  EXPECT_FALSE(exists("member.save", edit));
  EXPECT_FALSE(exists("member.role", edit));
  edit->reject();
  pump();

  // Another member can be changed; the request is sent as chosen.
  tap("member.idle");
  edit = find<QDialog>("editMemberDialog");
  ASSERT_TRUE(waitUntil([&] { return edit->findChild<QComboBox*>("member.role")->count() > 0; }));
  EXPECT_EQ(textOf("member.role", edit), "Cashier");
  // The member starts out inactive, so one tap switches them on and the request below carries
  // isActive true with the role unchanged.
  tap("member.active", edit);
  tap("member.save", edit);
  ASSERT_TRUE(waitUntil([&] { return !exists("editMemberDialog"); }));
  EXPECT_EQ(server_.requests("PUT", "/api/v1/businesses/b-1/members/user-3").at(0).json().dump(),
            R"({"roleId":"r-cash","isActive":true})");
  ASSERT_TRUE(waitUntil([&] { return chipsOf(find("member.idle")).isEmpty(); }));
}

TEST_F(MembersScreenTest, AnOwnerIsOfferedTheOwnerRoleAndEditsAnotherOwner) {
  open("Owner");
  QDialog* dialog = openAdd();
  EXPECT_EQ(roleItems(find<QComboBox>("member.role", dialog)),
            (QStringList{"Owner", "Cashier", "Counter staff"}));
  pickInCombo(find<QComboBox>("member.role", dialog), "Cashier");
  // The fixture's Cashier holds transactions.write and transactions.post, which the text sums up
  // as recording sales and expenses. The remaining abilities are named as missing.
  EXPECT_TRUE(
      textsIn(dialog).contains("Can record sales and expenses. Cannot take and make "
                               "payments, add and edit customers and suppliers, see "
                               "reports and profit, reverse entries, manage users, change "
                               "business settings."));
  dialog->reject();
  pump();
  tap("member.second.owner");
  QDialog* edit = find<QDialog>("editMemberDialog");
  // The counterpart of the admin's case: for the same member, an owner gets the save button and no
  // notice.
  EXPECT_TRUE(exists("member.save", edit));
  EXPECT_FALSE(exists("member.ownerOnly", edit));
}

}  // namespace
}  // namespace quenvar
