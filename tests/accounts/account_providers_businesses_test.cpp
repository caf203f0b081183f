// The business list of the account providers: device and server businesses, selection, hiding,
// device-mode creation and logos.
#include "accounts/account_providers_fixture.h"

#include <gtest/gtest.h>

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::account_providers_test {

// ---- businesses -------------------------------------------------------------------------------

TEST_F(AccountProvidersTest, DeviceBusinessesComeFirstAndWinOverTheSameServerId) {
  // Inserted in reverse order of name, to show that device businesses are sorted: Amin Shop comes
  // out before Zarif Traders. The id "shared" exists on both sides.
  insertBusiness("local-z", "Zarif Traders", "local");
  insertBusiness("shared", "Amin Shop", "local");
  accounts_.setBusinesses({FakeAccountsServer::business("cloud-2", "Second", "USD"),
                           FakeAccountsServer::business("shared", "Moved Shop", "AFN"),
                           FakeAccountsServer::business("cloud-1", "First", "USD")});
  // The session is stored for the server's address before the container is made, so that the list
  // is read as a signed-in user.
  storeSession(server_.url());
  makeOnServer();

  BusinessList merged = list();
  // The id "shared" appears once, under its device name, and the server's remaining businesses
  // follow in the order in which the server sent them.
  EXPECT_EQ(idsOf(merged.items),
            (std::vector<std::string>{"shared", "local-z", "cloud-2", "cloud-1"}));
  EXPECT_TRUE(merged.items[0].isLocal);
  EXPECT_EQ(merged.items[0].name, "Amin Shop");
  EXPECT_FALSE(merged.fromCache);

  // The server away: the cached server businesses, marked.
  server_.reply("GET", "/api/v1/businesses", Reply::dropped());
  container_->invalidate(businessListProvider);
  BusinessList cached = list();
  EXPECT_TRUE(cached.fromCache);
  // The cached businesses come back as cloud-1, cloud-2, not in the order of the server's answer.
  EXPECT_EQ(idsOf(cached.items),
            (std::vector<std::string>{"shared", "local-z", "cloud-1", "cloud-2"}));

  // A refusal fails the whole list.
  server_.reply("GET", "/api/v1/businesses", Reply::error(500, "server_error"));
  container_->invalidate(businessListProvider);
  // The cache steps in for a lost connection, not for an error answer: the 500 reaches the caller
  // although cached businesses exist.
  EXPECT_EQ(apiFailure(container_->read(businessListProvider.future())).status(), 500);
}

TEST_F(AccountProvidersTest, SelectionAndHidingFollowTheListWithoutReloadingIt) {
  insertBusiness("b-1", "Amin Shop", "local");
  insertBusiness("b-2", "Baran", "local");
  insertBusiness("b-3", "Carpet House", "local");
  // The selected id belongs to none of the three businesses, so the selection starts out empty
  // even though the settings name one.
  auto& container = make(AppSettings().withServerUrl("").withSelectedBusinessId("b-9"));
  list();
  EXPECT_EQ(container.read(selectedBusinessProvider), std::nullopt);  // not in the list

  change({.selectedBusinessId = [] { return NullableText("b-2"); }});
  ASSERT_TRUE(container.read(selectedBusinessProvider));
  EXPECT_EQ(container.read(selectedBusinessProvider)->name, "Baran");

  int listBuilds = 0;
  // Kept in a variable so that listening lasts until the end of the test. From here on each change
  // of the list would be counted.
  auto subscription = container.listen(businessListProvider,
                                       [&](const AsyncValue<BusinessList>&) { ++listBuilds; });
  runToCompletion(container.read(settingsProvider.notifier())->hideBusiness("b-2"));
  EXPECT_EQ(idsOf(container.read(visibleBusinessesProvider)),
            (std::vector<std::string>{"b-1", "b-3"}));
  EXPECT_EQ(idsOf(container.read(hiddenBusinessesProvider)), (std::vector<std::string>{"b-2"}));
  // The selected business was the one hidden, and hiding it also ends the selection.
  EXPECT_EQ(container.read(selectedBusinessProvider), std::nullopt);
  // Visible, hidden and selected businesses are all worked out from the list already loaded, so
  // hiding one does not rebuild it.
  EXPECT_EQ(listBuilds, 0);
}

TEST_F(AccountProvidersTest, CreatedDeviceBusinessIsInTheListWhenTheCallReturns) {
  auto& container = make(AppSettings().withServerUrl(""));
  // Loads the empty list first, so that the creation has an outdated list to bring up to date.
  list();
  std::string id = runToCompletion(createLocalBusiness(container, "AFN", 1, "New Shop", "fa"));
  // Read without waiting: the new business must already be there, with no reload still under way.
  const AsyncValue<BusinessList>& now = container.read(businessListProvider);
  ASSERT_TRUE(now.hasValue());
  EXPECT_FALSE(now.isLoading());
  EXPECT_EQ(idsOf(now.value()->items), (std::vector<std::string>{id}));
  EXPECT_EQ(container.read(localBusinessesRevisionProvider), 1);

  try {
    // A name of blanks counts as missing. The creation fails before the revision moves, so it
    // still reads 1 at the end.
    runToCompletion(createLocalBusiness(container, "AFN", 1, "  "));
    FAIL() << "no failure";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "validation_failed");
    EXPECT_EQ(e.message(), "Enter the business name.");
  }
  EXPECT_EQ(container.read(localBusinessesRevisionProvider), 1);
}

TEST_F(AccountProvidersTest, DeviceStartStoresTheOwnerNameInTheSettings) {
  auto& container = makeOnServer();
  std::vector<std::string> visited;
  int asked = 0;
  // Stands in for the question to the user. It counts its calls and answers at once, with spaces
  // that must be trimmed before the name is stored.
  auto ask = [&asked]() -> QCoro::Task<std::optional<std::string>> {
    ++asked;
    return detail::readyTask(std::optional<std::string>("  Sara "));
  };
  auto go = [&visited](std::string location) { visited.push_back(location); };
  runToCompletion(startDeviceMode(deviceStartSteps(container, ask, go)));
  EXPECT_EQ(container.read(settingsProvider).deviceOwnerName(), "Sara");
  runToCompletion(startDeviceMode(deviceStartSteps(container, ask, go)));
  // The second start finds the stored name and does not ask again, but it still goes on to the
  // businesses page.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(visited, (std::vector<std::string>{"/businesses", "/businesses"}));
}

TEST_F(AccountProvidersTest, LogoIsFetchedOnlyWhenTheDetailsSayThereIsOne) {
  auto& container = makeOnServer();
  Json details = FakeAccountsServer::business("b-1", "Shop", "AFN");
  details["hasLogo"] = false;
  server_.reply("GET", "/api/v1/businesses/b-1", Reply::json(details));
  // The logo is on offer even while the details deny it, so a needless fetch would show up in the
  // count below.
  server_.reply("GET", "/api/v1/businesses/b-1/logo", Reply::text(200, "PNG", "image/png"));
  EXPECT_EQ(runToCompletion(container.read(businessLogoProvider("b-1").future())), std::nullopt);
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/logo"), 0u);

  details["hasLogo"] = true;
  server_.reply("GET", "/api/v1/businesses/b-1", Reply::json(details));
  // Invalidating the details is enough: the logo depends on them and is built again with the new
  // hasLogo.
  container.invalidate(businessDetailsProvider("b-1"));
  EXPECT_EQ(runToCompletion(container.read(businessLogoProvider("b-1").future())),
            std::optional<QByteArray>(QByteArray("PNG")));
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/logo"), 1u);

  // After an upload the details and the logo are invalidated one after the other: the logo is
  // fetched once, not once more by the build the second invalidation replaced.
  server_.reply("GET", "/api/v1/businesses/b-1/logo", Reply::text(200, "PNG2", "image/png"));
  container.invalidate(businessDetailsProvider("b-1"));
  container.invalidate(businessLogoProvider("b-1"));
  EXPECT_EQ(runToCompletion(container.read(businessLogoProvider("b-1").future())),
            std::optional<QByteArray>(QByteArray("PNG2")));
  // One fetch from before and one for both invalidations together; a build that was replaced but
  // still fetched would make it three.
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/logo"), 2u);
}

}  // namespace quenvar::account_providers_test
