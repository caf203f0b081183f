// The sign-in, registration, password-change and account-deletion screens, driven like a user
// would against the account endpoints on a loopback server and a real database file.
#include "authentication/screens/delete_account_screen.h"
#include "support/screens/account_app_test.h"
#include "ui/forms/form_field.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;

// Adds the account of "sara" and a request count to the application fixture. Tests add the account
// before start(), so that the server knows it by the time the screens ask.
class AccountScreensTest : public AccountAppTest {
 protected:
  // With mustChange set, signing in leads to the forced password change instead of the list. The
  // names in owned are businesses that block the deletion of the account until the user agrees to
  // lose them.
  void addSara(bool mustChange = false, std::vector<std::string> owned = {}) {
    accounts_.addAccount({.id = "user-1",
                          .userName = "sara",
                          .fullName = "Sara Ahmadi",
                          .email = std::nullopt,
                          .preferredLanguage = "en",
                          .mustChangePassword = mustChange},
                         "Secret-Pass-1", std::move(owned));
  }
  // Counts what reached the server. A count of 0 after a submit shows that the form itself stopped
  // the request.
  std::size_t posts(const char* path) { return server_.count("POST", path); }
  bool visible(const char* key) { return exists(key); }
};

TEST_F(AccountScreensTest, SignInRefusesBlankFieldsShowsAWrongPasswordInItsErrorLineThenSignsIn) {
  addSara();
  start(english());
  EXPECT_EQ(location(), "/login");
  // The pointer is used through to the last sign-in, which works because refused attempts leave
  // the same page in place.
  QLineEdit* name = find<QLineEdit>("login.username");
  ASSERT_NE(name, nullptr);
  // The window's activation arrives as a queued event on a loaded machine.
  EXPECT_TRUE(waitUntil([&] { return name->hasFocus(); }));
  EXPECT_EQ(textOf("login.server.address"), QString::fromStdString(server_.url()));

  // Blank fields (spaces count as blank): the rule under each field, nothing sent.
  typeText("login.password", "   ");
  tap("login.submit");
  EXPECT_EQ(textOf("login.username.error"), "This field is required");
  EXPECT_EQ(textOf("login.password.error"), "This field is required");
  EXPECT_EQ(posts("/api/v1/auth/login"), 0u);

  // The eye shows and hides the password without losing it.
  QLineEdit* password = find<QLineEdit>("login.password");
  typeText(password, "wrong-pass");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // The eye is an action inside the line edit, so it is looked up among the children of that
  // field.
  QAction* eye = password->findChild<QAction*>("login.password.toggle");
  ASSERT_NE(eye, nullptr);
  eye->trigger();
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  eye->trigger();
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->text(), "wrong-pass");

  // A wrong password: the error line, no message bar, the texts stay; Enter submits.
  typeText(name, "sara");
  pressKey(password, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return exists("login.error"); }));
  EXPECT_EQ(textOf("login.error"), "Incorrect username or password");
  // The message bar stays empty, since the failure is already described in the form.
  EXPECT_EQ(message(), QString());
  EXPECT_EQ(textOf("login.username"), "sara");
  // The button has to be usable again after a refusal, or the user could not try another password.
  EXPECT_EQ(find<QPushButton>("login.submit")->isEnabled(), true);
  EXPECT_EQ(location(), "/login");

  // The right one (the user name trimmed by the repository): the router leaves for the list.
  typeText(name, " sara ");
  typeText(password, "Secret-Pass-1");
  tap("login.submit");
  ASSERT_TRUE(waitUntil([&] { return signedIn(); }));
  // The session is there before the router has moved on. Handling the waiting events first lets
  // the page change happen before the location is read.
  pump();
  EXPECT_EQ(location(), "/businesses");
  // The wrong attempt was recorded first, so back() picks the successful one, where " sara " went
  // out as "sara".
  EXPECT_EQ(server_.requests("POST", "/api/v1/auth/login").back().json().at("userName"), "sara");
}

TEST_F(AccountScreensTest, WhileSigningInTheButtonSaysSoAndASecondSubmitSendsNothing) {
  addSara();
  // The delay of 400 ms keeps the form busy long enough to look at it. Answering with a refusal
  // keeps the page open, so the button pointer taken below stays usable to the end.
  server_.reply("POST", "/api/v1/auth/login",
                Reply::error(401, "invalid_credentials").delayedBy(400ms));
  start(english());
  typeText("login.username", "sara");
  typeText("login.password", "Secret-Pass-1");
  tap("login.submit");
  auto* submit = find<BusyButton>("login.submit");
  EXPECT_TRUE(submit->busy());
  EXPECT_FALSE(submit->isEnabled());
  EXPECT_EQ(submit->busyText(), "Signing in…");
  // Everything that would lead away from the page is disabled while the request runs, but the text
  // fields are not.
  EXPECT_FALSE(find<QPushButton>("login.register")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("login.device")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("login.server.change")->isEnabled());
  EXPECT_TRUE(find<QLineEdit>("login.username")->isEnabled());
  // Enter in the field does not go through the disabled button, so the form itself has to ignore a
  // second submit. The count of 1 below proves it did.
  pressKey(find<QLineEdit>("login.password"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !submit->busy(); }));
  EXPECT_EQ(server_.count("POST", "/api/v1/auth/login"), 1u);
  EXPECT_EQ(textOf("login.error"), "Incorrect username or password");
}

TEST_F(AccountScreensTest, RegisterChecksItsFieldsThenCreatesTheAccountAndSignsIn) {
  start(english());
  tap("login.register");
  EXPECT_EQ(location(), "/register");
  // Apart from the full name each field breaks one rule: a space in the user name, an email domain
  // without a dot, 5 characters where 10 are needed, and a repeat that differs. All four errors
  // appear after a single submit.
  typeText("register.fullName", "Omid Karimi");
  typeText("register.username", "omid karimi");
  typeText("register.email", "omid@example");
  typeText("register.password", "short");
  typeText("register.confirm", "other");
  tap("register.submit");
  EXPECT_EQ(textOf("register.username.error"),
            "Username may contain only English letters, digits and . _ -");
  EXPECT_EQ(textOf("register.email.error"), "Enter a valid email address");
  EXPECT_EQ(textOf("register.password.error"), "Password must be at least 10 characters");
  EXPECT_EQ(textOf("register.confirm.error"), "Passwords do not match");
  EXPECT_EQ(posts("/api/v1/auth/register"), 0u);

  typeText("register.username", "omid");
  // The email is optional, so it is emptied and not corrected. It then goes out as null.
  find<QLineEdit>("register.email")->clear();
  typeText("register.password", "Strong-Pass-9");
  typeText("register.confirm", "Strong-Pass-9");
  pressKey(find<QLineEdit>("register.confirm"), Qt::Key_Return);
  // If the sign-in does not happen, the texts on the page are printed, which shows what the form
  // complained about.
  ASSERT_TRUE(waitUntil([&] { return signedIn(); }))
      << textsIn(find("register")).join(" | ").toStdString();
  pump();
  EXPECT_EQ(location(), "/businesses");
  const auto body = server_.requests("POST", "/api/v1/auth/register").back().json();
  EXPECT_EQ(body.at("userName"), "omid");
  EXPECT_EQ(body.at("fullName"), "Omid Karimi");
  EXPECT_TRUE(body.at("email").is_null());
  // The form has no part in this test's language choice: the application was started in English,
  // and the account is created with that language.
  EXPECT_EQ(body.at("preferredLanguage"), "en");
  EXPECT_TRUE(accounts_.hasAccount("omid"));
}

TEST_F(AccountScreensTest, ATakenUserNameIsDescribedAndTheBackArrowReturnsToTheSignIn) {
  addSara();
  start(english());
  go("/register");
  EXPECT_EQ(textOf("page.title"), "Create a business owner account");
  typeText("register.fullName", "Sara");
  typeText("register.username", "sara");
  typeText("register.password", "Strong-Pass-9");
  typeText("register.confirm", "Strong-Pass-9");
  tap("register.submit");
  // The name passes the checks of the form, so the refusal can come only from the server and
  // appears in the line for the whole form, not under the field.
  ASSERT_TRUE(waitUntil([&] { return exists("register.error"); }));
  EXPECT_EQ(textOf("register.error"), "This username is already registered");
  EXPECT_FALSE(signedIn());
  tap("page.back");
  pump();
  EXPECT_EQ(location(), "/login");
}

TEST_F(AccountScreensTest, AForcedPasswordChangeHasSignOutAndNoBackArrowAndLeadsOnOnceChanged) {
  addSara(true);
  start(english());
  signIn("sara", "Secret-Pass-1");
  // The user is signed in but held on this page, and without a back arrow signing out is the other
  // way to leave it.
  EXPECT_EQ(location(), "/change-password");
  EXPECT_FALSE(exists("page.back"));
  EXPECT_TRUE(exists("password.signOut"));
  EXPECT_EQ(textOf("password.notice"),
            "Your account was created with a temporary password. Choose a new password to "
            "continue.");

  typeText("password.current", "not-it");
  typeText("password.new", "Brand-New-Pass-2");
  typeText("password.confirm", "Brand-New-Pass-2");
  tap("password.submit");
  ASSERT_TRUE(waitUntil([&] { return exists("password.error"); }));
  EXPECT_EQ(textOf("password.error"), "The current password is incorrect");
  // After a refusal the new password is still in its field, so correcting the current one is
  // enough to submit again.
  EXPECT_EQ(textOf("password.new"), "Brand-New-Pass-2");

  typeText("password.current", "Secret-Pass-1");
  pressKey(find<QLineEdit>("password.confirm"), Qt::Key_Return);
  // Waits for the location and not for signedIn(), which is already true before the password is
  // changed.
  ASSERT_TRUE(waitUntil([&] { return location() == "/businesses"; }));
  EXPECT_EQ(message(), "Password changed. Your other devices have been signed out.");
  EXPECT_EQ(accounts_.passwordOf("sara"), "Brand-New-Pass-2");
  EXPECT_TRUE(signedIn());
}

TEST_F(AccountScreensTest, SignOutLeavesTheForcedPasswordChangeForTheSignIn) {
  addSara(true);
  start(english());
  signIn("sara", "Secret-Pass-1");
  ASSERT_EQ(location(), "/change-password");
  // Signing out must work while the change is still due, otherwise someone who does not know the
  // temporary password would be stuck here.
  tap("password.signOut");
  ASSERT_TRUE(waitUntil([&] { return !signedIn(); }));
  pump();
  EXPECT_EQ(location(), "/login");
}

// Starts from a user who is already signed in and has a business selected, which the pages under
// /settings need.
class SignedInAccountTest : public AccountScreensTest {
 protected:
  // Signed in with a server business selected, so the settings pages can be shown.
  void startSignedIn(std::vector<std::string> owned = {}) {
    addSara(false, std::move(owned));
    profiles_.add(FakeAccountsServer::business("b-1", "Kabul Store", "AFN"));
    start(english());
    signIn("sara", "Secret-Pass-1");
    // The id has to match the business added to the server above, and it is selected once the user
    // is signed in.
    update([](const AppSettings& s) { return s.withSelectedBusinessId(std::string("b-1")); });
  }
};

TEST_F(SignedInAccountTest, APasswordChangeFromTheSettingsHasABackArrowAndReturnsToTheSettings) {
  startSignedIn();
  go("/settings/password");
  EXPECT_EQ(location(), "/settings/password");
  // Inside the shell the back arrow is the shell's.
  EXPECT_TRUE(exists("shell.back"));
  EXPECT_FALSE(exists("page.back"));
  EXPECT_FALSE(exists("password.signOut"));
  EXPECT_FALSE(exists("password.notice"));
  EXPECT_TRUE(textsIn(find("changePassword")).contains("Current password"));
  typeText("password.current", "Secret-Pass-1");
  typeText("password.new", "Brand-New-Pass-2");
  // Differs from the new password in its last digit, 3 against 2, so the form refuses it.
  // Correcting this one field is then enough.
  typeText("password.confirm", "Brand-New-Pass-3");
  tap("password.submit");
  EXPECT_EQ(textOf("password.confirm.error"), "Passwords do not match");
  typeText("password.confirm", "Brand-New-Pass-2");
  tap("password.submit");
  // On a timeout the location, the error line and the message are printed, which tells a refused
  // change from one that succeeded but did not navigate.
  ASSERT_TRUE(waitUntil([&] { return location() == "/settings"; }))
      << "at " << location().toStdString() << "; error line \""
      << textOf("password.error").toStdString() << "\"; message \"" << message().toStdString()
      << "\"";
  EXPECT_EQ(message(), "Password changed. Your other devices have been signed out.");
}

TEST_F(SignedInAccountTest, DeletingNeedsTheUnderstoodBoxAndNamesTheDeletedBusinesses) {
  startSignedIn({"Kabul Store", "Herat Shop"});
  go("/settings/delete-account");
  ASSERT_EQ(location(), "/settings/delete-account");
  EXPECT_EQ(textOf("deleteAccount.user.name"), "Sara Ahmadi");
  EXPECT_TRUE(textOf("deleteAccount.user.userName").contains("sara"));
  auto* submit = find<QPushButton>("deleteAccount.submit");
  typeText("deleteAccount.password", "Secret-Pass-1");
  // The right password alone does not enable the button. The box that says the user has understood
  // must be ticked as well.
  EXPECT_FALSE(submit->isEnabled());
  tap("deleteAccount.understood");
  EXPECT_TRUE(submit->isEnabled());

  // Businesses only this user owns refuse the deletion until the box asks to delete them too.
  tap(submit);
  ASSERT_TRUE(waitUntil([&] { return exists("deleteAccount.error"); }));
  EXPECT_EQ(textOf("deleteAccount.error"),
            "This user is the only owner of a business. Choose to delete those businesses too, "
            "or make another member the owner first.");
  // A refusal empties the password field but leaves the box ticked, so the password has to be
  // typed again before the second attempt.
  EXPECT_EQ(textOf("deleteAccount.password"), "");
  EXPECT_TRUE(find<QCheckBox>("deleteAccount.understood")->isChecked());

  tap("deleteAccount.owned");
  typeText("deleteAccount.password", "Secret-Pass-1");
  tap(submit);
  ASSERT_TRUE(waitUntil([&] { return !signedIn(); }));
  pump();
  // The names come from the server's answer and are joined with the Arabic comma, in English too.
  EXPECT_EQ(message(),
            "Your account has been deleted. Deleted with it: Kabul Store، Herat Shop");
  EXPECT_EQ(location(), "/login");
  EXPECT_FALSE(accounts_.hasAccount("sara"));
}

TEST_F(SignedInAccountTest, AWrongPasswordAndTheServersOwnMessageAreShownAsPlainText) {
  startSignedIn();
  go("/settings/delete-account");
  tap("deleteAccount.understood");
  // Blanks are a password here: sent as typed, refused by the server.
  typeText("deleteAccount.password", "   ");
  tap("deleteAccount.submit");
  ASSERT_TRUE(waitUntil([&] { return exists("deleteAccount.error"); }));
  // The fake server's own wording is shown here, where the password change screen has a sentence
  // of its own for the same mistake.
  EXPECT_EQ(textOf("deleteAccount.error"), "The password is wrong.");
  EXPECT_EQ(server_.requests("POST", "/api/v1/auth/delete-account").back().json().at("password"),
            "   ");
  EXPECT_EQ(textOf("deleteAccount.password"), "");

  // The message contains markup on purpose, to see whether the label would show it as bold text.
  server_.reply("POST", "/api/v1/auth/delete-account",
                Reply::error(409, "business_has_members", "<b>Kabul Store</b> has 2 members"));
  typeText("deleteAccount.password", "Secret-Pass-1");
  tap("deleteAccount.submit");
  // The error line of the first refusal may still be on the page, so waiting for it to exist could
  // succeed too early. Looking for "<b>" waits for the second answer.
  ASSERT_TRUE(waitUntil(
      [&] { return exists("deleteAccount.error") && textOf("deleteAccount.error").contains("<b>"); },
      5s));
  auto* error = find<QLabel>("deleteAccount.error");
  // A QLabel left on its default format guesses whether text is rich, and would draw this message
  // as bold without its tags.
  EXPECT_EQ(error->textFormat(), Qt::PlainText);
  // The application's own sentence comes first, and the server's message follows on a line of its
  // own with its tags visible.
  EXPECT_EQ(error->text(),
            "Other people work in a business you own. Make one of them an owner first.\n"
            "<b>Kabul Store</b> has 2 members");
  EXPECT_TRUE(signedIn());
}

TEST_F(SignedInAccountTest, ThePrivacyLinkOpensTheServersPageInTheAppLanguage) {
  startSignedIn();
  go("/settings/delete-account");
  tap("deleteAccount.privacy");
  // The test application records the address in a list, so the test can read what would have been
  // opened.
  ASSERT_EQ(app_.launched->size(), 1u);
  EXPECT_EQ(app_.launched->back(), "launch " + server_.url() + "/privacy?lang=en");
  // Only web addresses leave the application.
  EXPECT_EQ(privacyPolicyUrl("file:///etc", AppLanguage::dari), std::nullopt);
  // Anything but a web address gives no link at all, instead of a link with the path added to it.
  EXPECT_EQ(privacyPolicyUrl("javascript:alert(1)", AppLanguage::dari), std::nullopt);
  EXPECT_EQ(privacyPolicyUrl("https://books.example.af", AppLanguage::pashto),
            QStringLiteral("https://books.example.af/privacy?lang=ps"));
}

TEST(AccountDeletedMessage, JoinsTheNamesWithTheArabicCommaInEveryLanguage) {
  // Without names the second sentence is left out altogether, so there is no dangling "Deleted
  // with it:".
  EXPECT_EQ(accountDeletedMessage(AppLanguage::english, {}), "Your account has been deleted.");
  EXPECT_EQ(accountDeletedMessage(AppLanguage::english, {"A", "B"}),
            "Your account has been deleted. Deleted with it: A، B");
  // Checks just the ending, so the test does not depend on the wording of the Dari sentence.
  EXPECT_TRUE(accountDeletedMessage(AppLanguage::dari, {"A", "B"}).endsWith("A، B"));
}

}  // namespace
}  // namespace quenvar
