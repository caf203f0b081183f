// The currencies and administration lists of the account providers.
#include "accounts/account_providers_fixture.h"

#include <gtest/gtest.h>

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::account_providers_test {

// ---- currencies and administration ------------------------------------------------------------

TEST_F(AccountProvidersTest, BusinessCurrenciesOfTheSelectedBusinessFollowItsMode) {
  // One business lives on the device and the other is known to the server alone, so the two reads
  // below take different routes to their currencies.
  insertBusiness("local-a", "Home Shop", "local");
  server_.reply("GET", "/api/v1/businesses/cloud-1/currencies",
                Reply::json(Json::array({Json{{"code", "USD"},
                                              {"name", "US Dollar"},
                                              {"symbol", "$"},
                                              {"decimalPlaces", 2},
                                              {"isBase", true},
                                              {"isActive", true}}})));
  auto& container = makeOnServer(AppSettings().withSelectedBusinessId("local-a"));
  // The list has to be loaded first: selectedBusinessProvider, dereferenced further down, finds
  // its business in it.
  list();

  auto local = runToCompletion(container.read(businessCurrenciesProvider("local-a").future()));
  EXPECT_EQ(local.size(), 4u);  // the device catalogue, base AFN first
  EXPECT_EQ(local[0].code, "AFN");
  EXPECT_TRUE(local[0].isBase);
  auto other = runToCompletion(container.read(businessCurrenciesProvider("cloud-1").future()));
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].code, "USD");

  // A change made through currencyAccessProvider shows once the entry is invalidated.
  auto access = container.read(currencyAccessProvider);
  runToCompletion(access->setActive(*container.read(selectedBusinessProvider), "USD", false));
  // The entry holds the list it read earlier, so without this the next read would still show USD
  // as active.
  container.invalidate(businessCurrenciesProvider("local-a"));
  local = runToCompletion(container.read(businessCurrenciesProvider("local-a").future()));
  // A currency that is switched off stays in the list, at its old position, with its flag cleared.
  EXPECT_FALSE(local[3].isActive);
  EXPECT_EQ(local[3].code, "USD");
}

TEST_F(AccountProvidersTest, AdministrationListsAreKeptUntilInvalidated) {
  auto& container = makeOnServer();
  server_.reply("GET", "/api/v1/permissions", Reply::json(Json::array({Json{{"code", "a.b"}}})));
  server_.reply("GET", "/api/v1/devices", Reply::json(Json::array()));
  server_.reply("GET", "/api/v1/businesses/b-1/roles", Reply::json(Json::array()));
  server_.reply("GET", "/api/v1/businesses/b-1/members", Reply::json(Json::array()));

  // The server sends objects, and the provider reduces them to their plain codes.
  EXPECT_EQ(runToCompletion(container.read(permissionCodesProvider.future())),
            std::vector<std::string>{"a.b"});
  runToCompletion(container.read(devicesProvider.future()));
  runToCompletion(container.read(rolesProvider("b-1").future()));
  runToCompletion(container.read(membersProvider("b-1").future()));
  // The second read is answered from the kept value, which is why one request is counted.
  runToCompletion(container.read(membersProvider("b-1").future()));
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/members"), 1u);

  // Drops the members of b-1 and nothing else; the roles and permissions below still stand at one
  // request each.
  container.invalidate(membersProvider("b-1"));
  runToCompletion(container.read(membersProvider("b-1").future()));
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/members"), 2u);
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/roles"), 1u);
  EXPECT_EQ(server_.count("GET", "/api/v1/permissions"), 1u);
}

}  // namespace quenvar::account_providers_test
