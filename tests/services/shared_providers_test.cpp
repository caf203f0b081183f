// The server address, the server client and what the settings recompute among the shared providers.
#include "services/shared_providers_fixture.h"

#include <gtest/gtest.h>

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::shared_providers_test {

TEST_F(SharedProvidersTest, ServerUrlFollowsTheSettingAndTheBuiltInDefault) {
  struct Case {
    NullableText setting;
    std::optional<std::string> expected;
  };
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
  Json answer = runToCompletion(container.read(apiClientProvider).get("/ping"));
  EXPECT_EQ(answer["ok"], true);
}

TEST_F(SharedProvidersTest, OnlyTheirOwnSettingsRecomputeTheServerAndRouterProviders) {
  auto& container = make(AppSettings().withSelectedBusinessId("b-1"));
  int clients = 0;
  int routerRuns = 0;
  int repositories = 0;
  auto a = container.listen(apiClientProvider, [&clients](const ApiClient&) { ++clients; });
  auto b = container.listen(routerRefreshInputsProvider,
                            [&routerRuns](const RouterRefreshInputs&) { ++routerRuns; });
  auto c = container.listen(
      settingsRepositoryProvider,
      [&repositories](const std::shared_ptr<SettingsRepository>&) { ++repositories; });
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

  change({.selectedBusinessId = [] { return NullableText("b-2"); }});
  EXPECT_EQ(routerRuns, 1);
  change({.deviceOwnerName = [] { return NullableText("Owner"); }});
  EXPECT_EQ(routerRuns, 2);
  EXPECT_EQ(clients, 0);

  change({.serverUrl = [] { return NullableText("https://other.example.com"); }});
  EXPECT_EQ(clients, 1);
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

}  // namespace quenvar::shared_providers_test
