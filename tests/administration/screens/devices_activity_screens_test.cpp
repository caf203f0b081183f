// The devices and activity screens against the loopback server.
#include "administration/screens/activity_screen.h"
#include "administration/screens/admin_screen_fixture.h"
#include "administration/screens/devices_screen.h"
#include "core/date_display.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/page_frame.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

// What the screens show for a time of the fake server's log and devices, in local time.
QString shownTime(int hour, int minute) {
  // The instant is built in UTC and then formatted with the system clock, so the expected text
  // follows the time zone of the machine running the test. A fixed "10:30" would fail wherever
  // local time differs from UTC.
  return QString::fromStdString(formatDateTime(
      DisplayOptions{.language = AppLanguage::english},
      DateTime::utcFromParts(2025, 3, 1, hour, minute).timePoint(), SystemClock::instance()));
}

using DevicesScreenTest = AdminScreenTest;

TEST_F(DevicesScreenTest, RevokesAnotherDeviceAfterAskingAndSignsOutForThisOne) {
  // The two flags are revoked and current: d-1 is the device in use, d-2 is an ordinary one and
  // d-3 has already been revoked.
  admin_.setDevices({FakeAdminServer::device("d-1", "Tolumbra Linux", "Linux", false, true),
                     FakeAdminServer::device("d-2", "Office phone", "Android"),
                     FakeAdminServer::device("d-3", "Old laptop", "Windows", true)});
  start("Owner", {"business.read"});
  goTo("/settings/devices");
  ASSERT_TRUE(waitFor("device.d-1"));
  EXPECT_EQ(chipsOf(find("device.d-1")), QStringList{"This device"});
  EXPECT_EQ(chipsOf(find("device.d-3")), QStringList{"Revoked"});
  // A revoked device offers no button, so it cannot be revoked a second time.
  EXPECT_FALSE(exists("device.d-3.revoke"));
  EXPECT_TRUE(textsIn(find("device.d-2")).contains("Last active: " + shownTime(10, 30)));

  // Cancelled: nothing is sent.
  tap("device.d-2.revoke");
  EXPECT_EQ(textOf("confirmAction.message"),
            "This device will be signed out and will not be able to sign in again. Continue?");
  tap("confirmAction.cancel");
  // Lets queued events run before the count is read. Without it, a request sent by mistake could
  // still be pending and the zero would prove little.
  pump();
  EXPECT_EQ(server_.count("POST", "/api/v1/devices/d-2/revoke"), 0u);

  tap("device.d-2.revoke");
  tap("confirmAction.confirm");
  ASSERT_TRUE(waitUntil([&] { return chipsOf(find("device.d-2")) == QStringList{"Revoked"}; }));
  EXPECT_EQ(server_.count("POST", "/api/v1/devices/d-2/revoke"), 1u);
  EXPECT_FALSE(exists("device.d-2.revoke"));
  // Revoking another device leaves the user where they are, in contrast to revoking the device in
  // use below.
  EXPECT_EQ(router().currentLocation(), "/settings/devices");

  // The device in use: revoked, then signed out.
  tap("device.d-1.revoke");
  tap("confirmAction.confirm");
  ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/login"; }));
  EXPECT_EQ(server_.count("POST", "/api/v1/devices/d-1/revoke"), 1u);
  // Reaching the login page is not enough: the stored session must be gone too, or it would
  // outlive the sign-out.
  EXPECT_EQ(storage_->values.count(AuthRepository::kSessionKey), 0u);
}

TEST_F(DevicesScreenTest, AFailedRevocationIsShownAndChangesNothing) {
  admin_.setDevices({FakeAdminServer::device("d-2", "Office phone", "Android")});
  // Drops the connection instead of answering, which is why the message expected below speaks of
  // the connection and not of a refusal.
  server_.reply("POST", "/api/v1/devices/d-2/revoke", Reply::dropped());
  start("Owner", {"business.read"});
  goTo("/settings/devices");
  ASSERT_TRUE(waitFor("device.d-2"));
  tap("device.d-2.revoke");
  tap("confirmAction.confirm");
  ASSERT_TRUE(waitUntil([&] { return currentSnackBar(page()) != nullptr; }));
  EXPECT_EQ(currentSnackBar(page())->message(),
            "Cannot reach the server. Check your internet connection.");
  EXPECT_TRUE(currentSnackBar(page())->isError());
  // The button is still there, so the card was not marked as revoked before the server had agreed.
  EXPECT_TRUE(exists("device.d-2.revoke"));
}

// Case matters: "Windows" gets the computer, while "windows" falls back to the general devices
// glyph, as do an unknown name and an empty one.
TEST(DevicePlatformGlyph, ComparesThePlatformExactly) {
  const struct {
    const char* platform;
    LineGlyph glyph;
  } cases[] = {{"Windows", LineGlyph::computer}, {"MacOS", LineGlyph::computer},
               {"Linux", LineGlyph::computer},   {"Android", LineGlyph::smartphone},
               {"IOS", LineGlyph::smartphone},   {"Web", LineGlyph::globe},
               {"windows", LineGlyph::devices},  {"ios", LineGlyph::devices},
               {"Toaster", LineGlyph::devices},  {"", LineGlyph::devices}};
  for (const auto& c : cases) EXPECT_EQ(devicePlatformGlyph(c.platform), c.glyph) << c.platform;
}

// ---- activity -----------------------------------------------------------------------------------

class ActivityScreenTest : public AdminScreenTest {
 protected:
  // Fills the log with the given number of entries, opens the screen and returns once the first
  // page has loaded. The log has to be set before start(), and the screen is looked up afresh on
  // each poll.
  void open(int total) {
    std::vector<Json> entries;
    for (int i = 0; i < total; ++i) entries.push_back(FakeAdminServer::auditEntry(i));
    admin_.setAuditEntries(entries);
    start("Owner", {"audit.view"});
    goTo("/settings/activity");
    ASSERT_TRUE(waitUntil([&] { return !screenOrPage()->loading(); }));
  }
  ActivityScreen* screen() { return page()->findChild<ActivityScreen*>(); }
  // The page may be the screen itself or merely contain it. findChild() does not test the object
  // it is called on, so the cast comes first and screen() is the fallback.
  ActivityScreen* screenOrPage() {
    auto* self = qobject_cast<ActivityScreen*>(page());
    return self != nullptr ? self : screen();
  }
  std::size_t asked() { return server_.count("GET", "/api/v1/businesses/b-1/audit-logs"); }
};

TEST_F(ActivityScreenTest, FiftyEntriesAreOnePageAndTheFiftyFirstIsLoadedOnDemand) {
  open(50);
  EXPECT_EQ(screenOrPage()->entryCount(), 50u);
  // With exactly 50 entries there is nothing more to fetch, and the screen knows it after one
  // request, without asking for an empty second page.
  EXPECT_FALSE(page()->findChild<QWidget*>("activity.loadMore")->isVisible());
  EXPECT_EQ(asked(), 1u);

  // The session is ended and the request log emptied, so that asked() counts the second run from
  // zero.
  stop();
  server_.clearRequests();
  open(51);
  EXPECT_EQ(screenOrPage()->entryCount(), 50u);
  QWidget* more = page()->findChild<QWidget*>("activity.loadMore");
  ASSERT_TRUE(more->isVisible());
  tap(more);
  EXPECT_FALSE(more->isVisible());  // hidden while the page loads: no second request
  ASSERT_TRUE(waitUntil([&] { return screenOrPage()->entryCount() == 51u; }));
  pump();
  EXPECT_EQ(asked(), 2u);
  // Index 1 is the request caused by the tap; index 0 was the first page, loaded on opening.
  EXPECT_EQ(server_.requests("GET", "/api/v1/businesses/b-1/audit-logs").at(1).queryValue("page"),
            "2");
  EXPECT_FALSE(page()->findChild<QWidget*>("activity.loadMore")->isVisible());
}

TEST_F(ActivityScreenTest, ValuesAndAddressesAreShownAsPlainTextExactlyAsSent) {
  Json entry = FakeAdminServer::auditEntry(1);
  entry["action"] = "approve";
  entry["userName"] = nullptr;
  entry["userFullName"] = nullptr;
  // The old values are one string that happens to hold JSON, not a nested object, so the screen
  // has to show it character for character.
  entry["oldValues"] = R"({"name":"<b>Bold</b> & <img src=x>"})";
  entry["newValues"] = nullptr;
  entry["ipAddress"] = "<i>10.0.0.1</i>";
  admin_.setAuditEntries({entry});
  start("Owner", {"audit.view"});
  goTo("/settings/activity");
  ASSERT_TRUE(waitFor("activity.entry"));
  QWidget* card = find("activity.entry");
  EXPECT_TRUE(textsIn(card).contains("approve · Party"));
  // With both names null, a dash takes the place of the user.
  EXPECT_TRUE(textsIn(card).contains("— · " + shownTime(10, 0)));
  tap(card);
  auto* old = find<QPlainTextEdit>("activity.oldValues", card);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->toPlainText(), R"({"name":"<b>Bold</b> & <img src=x>"})");
  EXPECT_TRUE(old->isReadOnly());
  // Read-only but still selectable, so the value can be copied and not altered.
  EXPECT_TRUE(old->textInteractionFlags() & Qt::TextSelectableByMouse);
  // Null new values produce no box at all, not an empty one.
  EXPECT_FALSE(exists("activity.newValues", card));
  auto* ip = find<QLabel>("activity.ip", card);
  // A QLabel left at its default, Qt::AutoText, would guess that this text is markup and show it
  // in italics without the tags. The loop below asks the same of the card's other labels.
  EXPECT_EQ(ip->textFormat(), Qt::PlainText);
  EXPECT_EQ(ip->text(), "IP: <i>10.0.0.1</i>");
  for (QLabel* label : findAllOfType<QLabel>(card)) {
    if (label->text().isEmpty()) continue;  // an icon
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
}

TEST_F(ActivityScreenTest, AnEmptyLogSaysSoAndAFailedFirstPageOffersRetry) {
  // The replies are used in order: opening the screen meets the dropped connection, and the retry
  // gets a valid page with no entries. The notice for an empty log must therefore come from a
  // successful answer and not from the failure.
  server_.script(
      "GET", "/api/v1/businesses/b-1/audit-logs",
      {Reply::dropped(),
       Reply::json(
           Json{{"items", Json::array()}, {"page", 1}, {"pageSize", 50}, {"totalCount", 0}})});
  start("Owner", {"audit.view"});
  goTo("/settings/activity");
  ASSERT_TRUE(waitFor("errorRetry.message"));
  EXPECT_EQ(textOf("errorRetry.message"),
            "Cannot reach the server. Check your internet connection.");
  tap("errorRetry.retry");
  ASSERT_TRUE(
      waitUntil([&] { return page()->findChild<QWidget*>("activity.empty")->isVisible(); }));
  EXPECT_EQ(textOf("activity.empty"), "No activity yet");
}

}  // namespace
}  // namespace quenvar
