/*
 * Checks what the shared providers answer and, just as much, when they recompute. The fixture's
 * make() builds a container with the database, the first settings, the channels and the
 * configuration overridden; a test then reads or listens to providers and sends changes through
 * the settings controller. The server setting and the built-in default give one normalised
 * address, which the API client and the router inputs follow. Secure storage, device identity and
 * connectivity go through the channel registry, the business list through the database. Containers
 * given only the database show what holds when the application's root has set nothing up.
 */
#include "app/shared_providers.h"

#include "core/api_exception.h"
#include "core/device_identity.h"
#include "core/secure_store.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "settings/settings_repository.h"
#include "support/in_memory_secure_storage.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::shared_providers_test {

using Json = nlohmann::ordered_json;

constexpr const char* kDefaultServer = "https://default.example.com";

AppSettings::Change themeChange(ThemeMode mode) { return {.themeMode = mode}; }

class SharedProvidersTest : public ::testing::Test {
 protected:
  // The order matters: the storage registers itself in channels_, so the registry has to exist
  // first. An unusable temporary directory ends the set-up before a database is opened in it.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = std::make_shared<AppDatabase>(dir_.filePath("quenvar.sqlite").toStdString());
    channels_ = std::make_shared<ChannelRegistry>();
    storage_ = testing::InMemorySecureStorage::install(*channels_);
  }
  void TearDown() override { container_.reset(); }

  // Only the newest container is kept in container_; a test that calls this in a loop must take
  // the new reference each time. The database, channels and storage are shared by all containers
  // of one test, so what one stored the next can read.
  StateContainer& make(AppSettings initial = AppSettings(), std::vector<Override> more = {},
                       AppConfig config = AppConfig{std::string(kDefaultServer)}) {
    std::vector<Override> overrides = {
        databaseProvider.overrideWithValue(db_),
        initialSettingsProvider.overrideWithValue(std::move(initial)),
        channelRegistryProvider.overrideWithValue(channels_),
        configProvider.overrideWithValue(std::move(config)),
    };
    for (auto& o : more) overrides.push_back(std::move(o));
    container_ = std::make_unique<StateContainer>(std::move(overrides));
    return *container_;
  }
  // Only the fields named in the change are meant to move; the others come from the settings as
  // they are when the controller runs the function.
  void change(const AppSettings::Change& c) {
    auto controller = container_->read(settingsProvider.notifier());
    runToCompletion(controller->update([c](const AppSettings& s) { return s.copyWith(c); }));
  }
  // The base currency is AFN for each business, and `mode` decides whether the row counts as one
  // of this device ("local").
  void insertBusiness(std::string id, std::string name, std::string mode) {
    runToCompletion(db_->run([id, name, mode](Sql& sql) {
      LedgerBusinesses table;
      auto values = LedgerBusinessesCompanion::insert(id, name, "AFN", DateTime());
      values.mode = mode;
      table.insert(sql, values);
    }));
  }

  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<ChannelRegistry> channels_;
  std::shared_ptr<testing::InMemorySecureStorage> storage_;
  std::unique_ptr<StateContainer> container_;
};

TEST_F(SharedProvidersTest, ServerUrlFollowsTheSettingAndTheBuiltInDefault) {
  struct Case {
    NullableText setting;
    std::optional<std::string> expected;
  };
  // A missing setting takes the built-in default, while a stored text without a usable address
  // gives no server and does not fall back to it. The fourth case shows the normalising: outer
  // spaces, the default port 443 and the last slash go, scheme and host become lower case, the
  // path /api stays.
  const std::vector<Case> cases = {
      {std::nullopt, std::string(kDefaultServer)},
      {"", std::nullopt},
      {"https://books.example.com", "https://books.example.com"},
      {"  HTTPS://Books.Example.com:443/api/ ", "https://books.example.com/api"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      // A stored text that is no acceptable address counts as no server.
      {"books.example.com", std::nullopt},
      {"ftp://books.example.com", std::nullopt},
      {"https://user:pw@books.example.com", std::nullopt},
      {"https://books.example.com/?x=1", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) {
    auto& container = make(AppSettings().withServerUrl(c.setting));
    EXPECT_EQ(container.read(serverUrlProvider), c.expected) << c.setting.value_or("<none>");
    // The client can be read without a server too; isConfigured() tells the two apart, so its
    // address is compared only where one is expected.
    ApiClient client = container.read(apiClientProvider);
    EXPECT_EQ(client.isConfigured(), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(client.serverUrl(), *c.expected);
    }
  }

  // Without a built-in address, a missing setting means no server either.
  make(AppSettings(), {}, AppConfig{});
  EXPECT_EQ(container_->read(serverUrlProvider), std::nullopt);
}

TEST_F(SharedProvidersTest, WithoutAServerEveryRequestFailsNoServer) {
  testing::TestServer server;
  auto& container = make(AppSettings().withServerUrl(""));
  ApiClient client = container.read(apiClientProvider);
  // Caught by hand and not with EXPECT_THROW, because the exception's code has to be checked as
  // well.
  try {
    runToCompletion(client.get("/businesses"));
    FAIL() << "no failure";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "no_server");
  }

  // Setting an address makes a client of that server.
  change({.serverUrl = [&server] { return NullableText(server.url()); }});
  server.on("GET", "/api/v1/ping", [](const testing::RecordedRequest&) {
    return testing::Reply::json({{"ok", true}});
  });
  // The client is read again, since the one above was made while no server was set. Its path
  // "/ping" reaches the server as "/api/v1/ping".
  Json answer = runToCompletion(container.read(apiClientProvider).get("/ping"));
  EXPECT_EQ(answer["ok"], true);
}

TEST_F(SharedProvidersTest, OnlyTheirOwnSettingsRecomputeTheServerAndRouterProviders) {
  auto& container = make(AppSettings().withSelectedBusinessId("b-1"));
  // The listeners count changes only: the values present when listening begins are not reported,
  // so the counters stay at 0 until something recomputes.
  int clients = 0;
  int routerRuns = 0;
  int repositories = 0;
  auto a = container.listen(apiClientProvider, [&clients](const ApiClient&) { ++clients; });
  auto b = container.listen(routerRefreshInputsProvider,
                            [&routerRuns](const RouterRefreshInputs&) { ++routerRuns; });
  auto c = container.listen(
      settingsRepositoryProvider,
      [&repositories](const std::shared_ptr<SettingsRepository>&) { ++repositories; });
  // Kept to compare with a later read: the same object again means the provider was not run anew.
  auto store = container.read(secureStoreProvider);
  auto identity = container.read(deviceIdentityProvider);

  // None of these touch the server address, the selection or the owner name.
  change(themeChange(ThemeMode::dark));
  change({.language = AppLanguage::english, .reportLanguage = AppLanguage::pashto});
  change({.calendar = AppCalendar::gregorian, .latinDigits = true, .textSize = TextSize::large});
  change({.hiddenBusinessIds = std::vector<std::string>{"b-2"}});
  EXPECT_EQ(clients, 0);
  EXPECT_EQ(routerRuns, 0);
  EXPECT_EQ(repositories, 0);
  EXPECT_EQ(container.read(secureStoreProvider), store);
  EXPECT_EQ(container.read(deviceIdentityProvider), identity);

  // Nullable settings are given as functions, so that leaving one out (no change) differs from
  // setting it to nothing, as the last step of this test does.
  change({.selectedBusinessId = [] { return NullableText("b-2"); }});
  EXPECT_EQ(routerRuns, 1);
  change({.deviceOwnerName = [] { return NullableText("Owner"); }});
  EXPECT_EQ(routerRuns, 2);
  EXPECT_EQ(clients, 0);

  change({.serverUrl = [] { return NullableText("https://other.example.com"); }});
  EXPECT_EQ(clients, 1);
  // The third run, after the selection and the owner name: the server address is part of the
  // router's inputs too.
  EXPECT_EQ(routerRuns, 3);
  EXPECT_EQ(container.read(routerRefreshInputsProvider),
            (RouterRefreshInputs{"b-2", "Owner", "https://other.example.com"}));

  // The setting changes its text but not the address: nothing downstream follows.
  change({.serverUrl = [] { return NullableText("https://OTHER.example.com/"); }});
  EXPECT_EQ(clients, 1);
  EXPECT_EQ(routerRuns, 3);

  // Back to the built-in default.
  change({.serverUrl = [] { return NullableText(); }});
  EXPECT_EQ(clients, 2);
  EXPECT_EQ(container.read(serverUrlProvider), std::optional<std::string>(kDefaultServer));
}

TEST_F(SharedProvidersTest, SecureStoreAndDeviceIdentityUseTheChannelRegistry) {
  auto& container = make();
  auto identity = container.read(deviceIdentityProvider);
  std::string id = runToCompletion(identity->installationId());
  // The id is found in the in-memory storage under its key, which shows that the identity was
  // stored through the registry's channel.
  EXPECT_EQ(storage_->values.at(DeviceIdentity::kInstallationIdKey), id);

  auto store = container.read(secureStoreProvider);
  runToCompletion(store->write("auth.session", "s"));
  EXPECT_EQ(storage_->values.at("auth.session"), "s");

  // Without the root, the registry is empty: the store fails instead of falling back.
  StateContainer bare({databaseProvider.overrideWithValue(db_)});
  auto bareStore = bare.read(secureStoreProvider);
  // Making the store succeeds even here; the missing channel shows when something is read.
  EXPECT_THROW(runToCompletion(bareStore->read("auth.session")), ChannelException);
}

TEST_F(SharedProvidersTest, LocalBusinessListReadsDeviceBusinessesByName) {
  // Inserted out of name order and with one cloud business between them: the list has to sort the
  // rows and leave that one out.
  insertBusiness("b-3", "Zarif Traders", "local");
  insertBusiness("b-1", "Amin Shop", "local");
  insertBusiness("b-2", "Cloud Co", "cloud");
  auto& container = make();
  auto list = runToCompletion(container.read(localBusinessListProvider.future()));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "b-1");
  EXPECT_EQ(list[0].name, "Amin Shop");
  EXPECT_EQ(list[0].baseCurrencyCode, "AFN");
  // insertBusiness sets neither role nor permissions; the list gives a device business the owner's
  // role with 14 permissions.
  EXPECT_EQ(list[0].roleName, "Owner");
  EXPECT_TRUE(list[0].isLocal);
  EXPECT_EQ(list[0].permissions.size(), 14u);
  EXPECT_EQ(list[1].id, "b-3");

  // A new device business shows after the revision is raised, not before.
  insertBusiness("b-4", "Baran", "local");
  EXPECT_EQ(container.read(localBusinessListProvider).requireValue().size(), 2u);
  // The revision is what the list follows, since a write to the table alone does not reach it. Any
  // new number will do.
  container.read(localBusinessesRevisionProvider.notifier())->update([](int v) { return v + 1; });
  list = runToCompletion(container.read(localBusinessListProvider.future()));
  ASSERT_EQ(list.size(), 3u);
  // Baran has the last id and was inserted last, yet comes second: only sorting by name gives
  // that.
  EXPECT_EQ(list[1].name, "Baran");

  // A theme change reads nothing again.
  change(themeChange(ThemeMode::dark));
  // The list is read asynchronously, so a recomputation would show as loading right after the
  // change.
  EXPECT_FALSE(container.read(localBusinessListProvider).isLoading());
}

TEST(ConnectivityReportTest, OnlineRule) {
  struct Case {
    const char* report;
    bool online;
  };
  // Offline needs a clear statement: a "kinds" list naming nothing but "none", or the status
  // "none". One real kind is enough for online, and a report that says nothing usable counts as
  // online too.
  const std::vector<Case> cases = {
      {R"({"kinds": ["none"]})", false},
      {R"({"kinds": []})", false},
      {R"({"kinds": ["wifi", "none"]})", true},
      {R"({"kinds": ["ethernet"]})", true},
      {R"({"status": "none"})", false},
      {R"({"status": "online"})", true},
      {R"({"status": "unknown"})", true},
      {R"({})", true},
      {R"([1])", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(onlineFromConnectivityReport(Json::parse(c.report)), c.online) << c.report;
  }
}

TEST_F(SharedProvidersTest, ConnectivityAsksOnceThenFollowsChanges) {
  // Shared pointers, because the handler holding them stays in channels_, which outlives this
  // test's local variables.
  auto answer = std::make_shared<std::string>("none");
  auto calls = std::make_shared<int>(0);
  channels_->registerChannel(channels::kConnectivity,
                             [answer, calls](const std::string& method, const Json&) {
                               ++*calls;
                               if (method != "check") throw ChannelException("bad", method);
                               return Json{{"status", *answer}};
                             });
  auto& container =
      make(AppSettings(), {connectivityCheckIntervalProvider.overrideWithValue(10ms)});
  std::vector<bool> seen;
  auto subscription = container.listen(connectivityProvider,
                                       [&seen](const AsyncValue<bool>& v) {
                                         if (v.hasValue()) seen.push_back(*v.value());
                                       },
                                       {.fireImmediately = true, .onError = {}});
  // No waiting here: the first answer is already there when listen() returns.
  EXPECT_EQ(seen, std::vector<bool>{false});
  *answer = "online";
  // Checks run every 10 ms, but an unchanged answer must add nothing; if each were reported, the
  // list would soon grow past the size waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 2000));
  EXPECT_TRUE(seen.back());
  *answer = "none";
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, 2000));
  EXPECT_FALSE(seen.back());

  // Without a connectivity plug-in the hint is online.
  StateContainer bare({databaseProvider.overrideWithValue(db_)});
  EXPECT_EQ(bare.read(connectivityProvider).value(), std::optional<bool>(true));

  // The checks stop with the container.
  container_.reset();
  const int before = *calls;
  // 50 ms would leave room for about five more checks at the 10 ms interval.
  QTest::qWait(50);
  EXPECT_EQ(*calls, before);
}

TEST_F(SharedProvidersTest, RootProvidersWithoutTheRoot) {
  StateContainer bare({databaseProvider.overrideWithValue(db_)});
  EXPECT_EQ(bare.read(appVersionProvider), "1.0.0");
  EXPECT_EQ(bare.read(initialSettingsProvider), AppSettings());
  // The provider gives a function even without the root; the refusal comes only when it is used.
  RestoreDatabase restore = bare.read(restoreDatabaseProvider);
  try {
    runToCompletion(restore(QByteArray("x")));
    FAIL() << "restored";
  } catch (const UnsupportedOperationError& e) {
    EXPECT_STREQ(e.what(), "Restore is not available here.");
  }
}

}  // namespace quenvar::shared_providers_test
