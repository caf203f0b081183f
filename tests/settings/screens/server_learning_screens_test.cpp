// The server and learning screens in the started application against the loopback server.
#include "administration/screens/admin_screen_fixture.h"
#include "app/screens/quenvar_app.h"
#include "platform/async.h"
#include "services/settings_repository.h"
#include "services/shared_providers.h"
#include "settings/screens/server_screen.h"
#include "support/screens/server_app.h"
#include "support/test_server.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using Json = nlohmann::ordered_json;

// The fixture owns the data directory, the loopback server and the running application. A test
// sets up the server's answers, then calls start, and only then uses the helpers below it: they
// reach through app_.view and app_.root, which start fills in.
class SignedOutScreenTest : public ::testing::Test {
 protected:
  // No address and an empty address are stored alike, as an empty string, which the screens treat
  // as working without a server.
  void start(std::optional<std::string> serverUrl, AppLanguage language = AppLanguage::english) {
    app_ = startServerApp(dir_.filePath("quenvar.sqlite").toStdString(),
                          AppSettings()
                              .withLanguage(language)
                              .withDeviceOwnerName(std::string("Owner"))
                              .withServerUrl(serverUrl.value_or(std::string())),
                          {1000, 760});
    // The application begins at an empty location or "/" and is then redirected. Waiting for that
    // first move keeps it from overriding a later goTo.
    waitUntil([&] { return !router().currentLocation().isEmpty() && router().currentLocation() != "/"; });
  }
  // A device-mode business, selected (pages outside "/businesses" need one).
  void selectDeviceBusiness() {
    const std::string id =
        runToCompletion(createAppLocalBusiness(container(), "AFN", 1, "Home Shop"));
    // The selection is written through the application's own settings update, so the running
    // container takes part in it. The pump afterwards lets the screens react before the test
    // navigates.
    runToCompletion(updateAppSettings(
        container(), [id](const AppSettings& s) { return s.withSelectedBusinessId(id); }));
    pump();
  }
  // The window goes first because its widgets work with the container and router of the running
  // application; the root that owns the container must outlive them.
  void TearDown() override {
    app_.window.reset();
    app_.root.reset();
  }
  Router& router() { return *app_.view->app()->router(); }
  StateContainer& container() { return *app_.root->container(); }
  QWidget* page() { return router().currentPage(); }
  void goTo(const QString& location) {
    router().go(location);
    pump();
  }
  // Looks below the current page only, so a widget in the surrounding shell or in a dialog does
  // not count. Such widgets are looked up without page().
  bool shown(const QString& key) { return !findAllByKey(key, page()).isEmpty(); }
  // What the settings file holds (the test's own copies of the providers are not the library's,
  // so the stored row is read rather than a provider).
  std::optional<std::string> storedServer() {
    return runToCompletion(SettingsRepository(app_.root->database()).load()).serverUrl();
  }
  // Whether the library's container has a server address in use.
  bool serverInUse() { return redirectInputOf(container(), "/").serverConfigured; }

  QTemporaryDir dir_;
  TestServer server_;
  ServerApp app_;
};

using ServerScreenTest = SignedOutScreenTest;

// One page instance is used throughout, so the hint and the error have to follow each edit and not
// just the state in which the page opened.
TEST_F(ServerScreenTest, WithoutAServerTheFieldStartsWithHttpsAndTheHintFollowsTheTyping) {
  start(std::nullopt);
  goTo("/server");
  ASSERT_NE(qobject_cast<ServerScreen*>(page()), nullptr);
  EXPECT_EQ(textOf("server.url", page()), "https://");
  EXPECT_TRUE(textsIn(find<QWidget>("server.current", page())).contains("Offline only (no server)"));
  EXPECT_FALSE(shown("server.disconnect")) << "offered only while a server is in use";
  EXPECT_FALSE(shown("server.signOutFirst"));

  const struct {
    const char* typed;
    bool hint;
  } hints[] = {
      {"http://192.168.1.5:8080", true}, {"http://books.lan", true},
      {"http://localhost:5000", false},  {"http://127.0.0.1", false},
      {"http://[::1]:8080", false},      {"https://books.example.com", false},
  };
  // The order matters a little: the second row shows the hint and the third must take it away
  // again in the same field.
  for (const auto& c : hints) {
    typeText(find<QLineEdit>("server.url", page()), c.typed);
    EXPECT_EQ(shown("server.httpsHint"), c.hint) << c.typed;
  }
  // The first address has a scheme that is not accepted; the second has an accepted scheme but no
  // host, and is also the text the untouched field starts with. Both end at the field's own error,
  // without a success or failure result.
  for (const char* refused : {"ftp://books.example.com", "https://"}) {
    typeText(find<QLineEdit>("server.url", page()), refused);
    tap("server.test", page());
    EXPECT_EQ(textOf("server.url.error", page()),
              "Enter an address that starts with https:// or http://")
        << refused;
    EXPECT_FALSE(shown("server.ok") || shown("server.failed")) << refused;
  }
  // The optional must hold an empty string, the value start stored; nullopt would fail this
  // comparison.
  EXPECT_EQ(storedServer(), std::string()) << "nothing is stored by a test";
}

TEST_F(ServerScreenTest, TestsTheAddressSavesItAndGoesToSignIn) {
  start(std::nullopt);
  goTo("/server");
  // The replies are used in order. The first test gets 204 and fails although the text is right,
  // the second gets 200 with a line break and passes, and the third reply is still there when Save
  // is tapped.
  server_.script("GET", "/health", {Reply::text(204, "Healthy"), Reply::text(200, "Healthy\n"),
                                   Reply::text(200, "Healthy")});
  typeText(find<QLineEdit>("server.url", page()), QString::fromStdString(server_.url()));
  tap("server.test", page());
  ASSERT_TRUE(waitUntil([&] { return shown("server.failed"); }));
  EXPECT_EQ(textOf("server.failed", page()),
            "No Tolumbra server answered at this address. Check the address and the connection.");
  tap("server.test", page());
  ASSERT_TRUE(waitUntil([&] { return shown("server.ok"); }));
  EXPECT_FALSE(shown("server.failed"));
  // The same address is typed again, so it is the edit itself that clears the result, not a
  // different address.
  typeText(find<QLineEdit>("server.url", page()), QString::fromStdString(server_.url()));
  EXPECT_FALSE(shown("server.ok")) << "typing clears the result";

  tap("server.save", page());
  ASSERT_TRUE(waitUntil([&] { return router().currentLocation() == "/login"; }));
  // Two separate effects of saving: the stored row is what a later start would read, and the
  // container is what the running application uses now.
  EXPECT_EQ(storedServer(), server_.url());
  EXPECT_TRUE(serverInUse());
}

TEST_F(ServerScreenTest, WorkingOfflineAsksFirstAndStoresTheEmptyAddress) {
  start(server_.url());
  goTo("/server");
  EXPECT_EQ(textOf("server.url", page()).toStdString(), server_.url());
  EXPECT_TRUE(textsIn(find<QWidget>("server.current", page()))
                  .contains(QString::fromStdString(server_.url())));
  tap("server.disconnect", page());
  // The dialog is looked up without page() as the root, so it need not be part of the page.
  ASSERT_TRUE(waitUntil([] { return !findAllByKey("server.disconnectConfirm").isEmpty(); }));
  tap("confirmAction.cancel");
  // Cancelling must leave the address alone, and the next tap shows that the button can open the
  // dialog again.
  EXPECT_EQ(storedServer(), server_.url());
  tap("server.disconnect", page());
  ASSERT_TRUE(waitUntil([] { return !findAllByKey("server.disconnectConfirm").isEmpty(); }));
  tap("server.disconnectConfirm");
  // Storing finishes some time after the tap, hence the wait. An empty string must be stored, not
  // a missing value.
  ASSERT_TRUE(waitUntil([&] { return storedServer() == std::string(); }));
  EXPECT_FALSE(serverInUse()) << "the built-in server is not used either";
}

using SignedInServerScreenTest = AdminScreenTest;

TEST_F(SignedInServerScreenTest, ASignedInUserSeesTheServerButCannotChangeIt) {
  start("Owner", {"business.read"});
  goTo("/server");
  // Waiting for this text first proves the page is built; otherwise the two checks for absent
  // widgets could pass on an empty page.
  ASSERT_TRUE(waitFor("server.signOutFirst"));
  EXPECT_EQ(textOf("server.signOutFirst", page()), "Sign out to change the server.");
  EXPECT_TRUE(findAllByKey("server.url", page()).isEmpty());
  EXPECT_TRUE(findAllByKey("server.disconnect", page()).isEmpty());
}

using LearningScreenTest = SignedOutScreenTest;

// The answer is shaped for the checks: topics come as A, B, A and none, so grouping has to reorder
// the videos to 1, 3, 2, 4. Sales has a null Pashto title, and the YouTube address has a scheme
// that must not be opened.
Json appInfo() {
  return Json{{"websiteUrl", "https://tolumbra.example/start"},
              {"youTubeUrl", "javascript:alert(1)"},
              {"privacyUrl", "https://tolumbra.example/privacy"},
              {"deleteAccountUrl", "https://tolumbra.example/delete"},
              {"contactEmail", "help@tolumbra.example"},
              {"videos", Json::array({
                             Json{{"url", "https://v.example/1"}, {"title", "Sales"},
                                  {"titleFa", "فروش"}, {"titlePs", nullptr}, {"topic", "A"}},
                             Json{{"url", "https://v.example/2"}, {"title", "Rates"}, {"topic", "B"}},
                             Json{{"url", "https://v.example/3"}, {"title", "Debts"}, {"topic", "A"}},
                             Json{{"url", "https://v.example/4"}, {"title", "Start"}},
                         })}};
}

TEST_F(LearningScreenTest, GroupsVideosByTopicAndOpensOnlyWebAndMailAddresses) {
  server_.reply("GET", "/api/v1/app-info", Reply::json(appInfo()));
  start(server_.url(), AppLanguage::pashto);
  selectDeviceBusiness();
  goTo("/settings/learning");
  // Video keys count from 0 across all topics, so key 3 belongs to the last of the four videos and
  // the list is complete once it shows.
  ASSERT_TRUE(waitUntil([&] { return shown("learning.video.3"); }));

  // Topics A (two videos), B, then the videos without a topic; Pashto falls back to the title.
  const QList<QWidget*> topics = findAllByKey("learning.topic", page());
  ASSERT_EQ(topics.size(), 3);
  EXPECT_EQ(findAllByKeyPrefix("learning.video.", topics[0]).size(), 2);
  EXPECT_EQ(textOf("learning.topic.title", topics[1]), "B");
  // The group without a topic has no title widget at all, rather than an empty one.
  EXPECT_TRUE(findAllByKey("learning.topic.title", topics[2]).isEmpty());
  // The Dari title is present in the answer but is not used in place of the missing Pashto one.
  EXPECT_EQ(textOf("learning.video.0", page()), "Sales");

  tap("learning.privacy", page());
  tap("learning.website", page());
  tap("learning.contact", page());
  tap("learning.youtube", page());  // "javascript:" is never handed to the system
  tap("learning.video.1", page());  // the second video of topic A
  // Five taps give four launches, in the order of the taps. The privacy address gains the
  // interface language, the website address stays as it is, and the contact becomes a mailto
  // address. Video key 1 opens address 3, since Debts follows Sales in topic A.
  EXPECT_EQ(*app_.launched, (std::vector<std::string>{
                                "launch https://tolumbra.example/privacy?lang=ps",
                                "launch https://tolumbra.example/start",
                                "launch mailto:help@tolumbra.example",
                                "launch https://v.example/3",
                            }));
}

TEST_F(LearningScreenTest, AMalformedAnswerShowsTheFailureAndRetryLoadsAgain) {
  // One missing required address makes the whole answer count as a failure, although its videos
  // are complete.
  Json broken = appInfo();
  broken.erase("deleteAccountUrl");
  // This answer lacks the website, YouTube and contact entries and has null videos, yet it is
  // accepted: those are optional.
  Json plain{{"privacyUrl", "https://tolumbra.example/privacy"},
             {"deleteAccountUrl", "https://tolumbra.example/delete"},
             {"videos", nullptr}};
  // The first load takes the broken answer and the retry takes the plain one.
  server_.script("GET", "/api/v1/app-info", {Reply::json(broken), Reply::json(plain)});
  start(server_.url());
  selectDeviceBusiness();
  goTo("/settings/learning");
  ASSERT_TRUE(waitUntil([&] { return shown("learning.retry"); }));
  EXPECT_EQ(textOf("learning.offline", page()),
            "Connect to the internet to see the learning videos.");

  tap("learning.retry", page());
  ASSERT_TRUE(waitUntil([&] { return shown("learning.comingSoon"); }));
  EXPECT_TRUE(shown("learning.privacy"));
  // Entries without an address are left out of the page, while the privacy row remains.
  EXPECT_FALSE(shown("learning.youtube") || shown("learning.website") ||
               shown("learning.contact"));
}

// A device book on a device without a server: the header, the sync issues page and the learning
// page each say what is true for it, in place of "Online", "Everything is synchronized." and
// "Connect to the internet".
TEST_F(LearningScreenTest, ADeviceBookWithoutAServerIsToldWhatIsTrueOfIt) {
  start(std::nullopt);
  selectDeviceBusiness();
  goTo("/dashboard");
  // The connectivity label is sought everywhere, not just below the current page.
  ASSERT_TRUE(waitUntil([&] { return exists("shell.connectivity"); }));
  EXPECT_EQ(textOf("shell.connectivity"), "On this device");

  goTo("/settings/sync-issues");
  ASSERT_TRUE(waitUntil([&] { return shown("sync.issues.deviceBook"); }));
  EXPECT_FALSE(shown("sync.issues.empty"));
  EXPECT_EQ(textOf("sync.issues.deviceBook", page()),
            "This business's book is kept on this device only. Nothing is sent to a server, so "
            "there is nothing to synchronize.");

  goTo("/settings/learning");
  ASSERT_TRUE(waitUntil([&] { return shown("learning.noServer"); }));
  // Without a server there is nothing to reach by trying again, so neither the offline text nor
  // the retry button belongs here.
  EXPECT_FALSE(shown("learning.offline"));
  EXPECT_FALSE(shown("learning.retry"));
  EXPECT_FALSE(showsText("No server is set up on this device. Connect one in Settings → Server."));
}

}  // namespace
}  // namespace quenvar
