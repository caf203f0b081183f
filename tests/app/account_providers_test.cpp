/*
 * These tests run the session, business list, currency and administration providers in a
 * StateContainer over a SQLite file in a temporary folder, an in-memory secure storage and a local
 * test server. A test first seeds rows, a stored session or server replies, then builds the
 * container with make or makeOnServer, and reads state through helpers that wait for the
 * provider's future. Settings drive much of the flow: changing the server address or the selected
 * business makes dependent providers give new answers without a new container. Loaded lists keep
 * their value, so tests that change data behind a provider invalidate it before reading again.
 * Request counts on the server show what was fetched and what came from kept state.
 */
#include "app/account_providers.h"

#include "core/api_exception.h"
#include "core/secure_store.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "support/api_failure.h"
#include "support/fake_accounts_server.h"
#include "support/in_memory_secure_storage.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::account_providers_test {

using Json = nlohmann::ordered_json;
using testing::apiFailure;
using testing::FakeAccountsServer;
using testing::RecordedRequest;
using testing::Reply;
using testing::TestServer;

// SetUp registers the account with this password, so a sign-in with any other text is refused as
// invalid_credentials.
constexpr const char* kPassword = "Secret-Pass-1";

// Stands in for the posting engine's business creation: the ledger row and the name check.
class BusinessMaker : public DeviceLedger {
 public:
  explicit BusinessMaker(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}
  // The refusal is thrown inside the coroutine, so it reaches the caller when the task is awaited.
  // The currency's neighbours, the int and the optional text, are ignored here.
  QCoro::Task<std::string> createBusiness(std::string baseCurrencyCode, int,
                                          std::optional<std::string>, std::string name) override {
    // True for an empty name as well as for one made of spaces: "  " has no other character, so
    // the search gives npos. The check comes before the counter moves, so a refused name uses up
    // no id.
    if (name.find_first_not_of(' ') == std::string::npos) {
      throw DeviceLedgerRefusal("validation_failed", "Enter the business name.", "name");
    }
    // The counter is raised before use: the first business is "local-1", the second "local-2".
    const std::string id = "local-" + std::to_string(++made);
    AppDatabase* db = db_.get();
    // The job holds copies of the texts and a plain pointer to the database, which db_ keeps alive
    // while this object exists.
    auto writing = db->run([db, id, name, baseCurrencyCode](Sql& sql) {
      db->ledgerBusinesses().insert(
          sql, LedgerBusinessesCompanion::insert(id, name, baseCurrencyCode, DateTime()));
    });
    // The id is handed out after the row is written, so a list rebuilt on the strength of the
    // returned id finds the business.
    co_await std::move(writing);
    co_return id;
  }
  // Does nothing but finish; the co_return is what makes the body a coroutine and gives the caller
  // a task to await.
  QCoro::Task<void> setRate(std::string, std::string, std::chrono::year_month_day,
                            Decimal) override {
    co_return;
  }
  int made = 0;

 private:
  std::shared_ptr<AppDatabase> db_;
};

// Keeps the order of the list, so comparing the result with expected ids checks the sorting and
// merging too.
std::vector<std::string> idsOf(const std::vector<BusinessSummary>& businesses) {
  std::vector<std::string> ids;
  for (const auto& business : businesses) ids.push_back(business.id);
  return ids;
}

// Member order matters: accounts_ is built from server_, so server_ is declared first, and dir_
// precedes db_ so that the folder is removed after the fixture has let go of the database.
class AccountProvidersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = std::make_shared<AppDatabase>(dir_.filePath("quenvar.sqlite").toStdString());
    channels_ = std::make_shared<ChannelRegistry>();
    // Needs the registry made just above, and must come before a container is built, since the
    // secure store is reached through these channels.
    storage_ = testing::InMemorySecureStorage::install(*channels_);
    clock_ = std::make_shared<FakeClock>(DateTime::utcFromParts(2025, 3, 1, 12).timePoint());
    ledger_ = std::make_shared<BusinessMaker>(db_);
    // The closing list names the businesses this user owns alone; deleting the account is refused
    // because of them until the caller confirms, and then returns these names.
    accounts_.addAccount({"user-1", "tester", "Test User", std::nullopt, "en", false}, kPassword,
                         {"Cloud Shop"});
  }
  // The providers go while the database, channels and server they were given still exist.
  void TearDown() override { container_.reset(); }

  // Builds the container with its outside dependencies replaced. The settings come from the
  // argument, not from the database, so a test states its starting point in the call.
  StateContainer& make(AppSettings initial) {
    // The configured default address lies in the reserved .invalid domain, which does not resolve,
    // so falling back to it cannot reach a real host.
    container_ = std::make_unique<StateContainer>(std::vector<Override>{
        databaseProvider.overrideWithValue(db_),
        initialSettingsProvider.overrideWithValue(std::move(initial)),
        channelRegistryProvider.overrideWithValue(channels_),
        configProvider.overrideWithValue(AppConfig{std::string("https://default.invalid")}),
        clockProvider.overrideWithValue(clock_),
        deviceLedgerProvider.overrideWithValue(ledger_),
    });
    return *container_;
  }
  // The test server's address replaces the one in the given settings; the other settings stay as
  // passed.
  StateContainer& makeOnServer(AppSettings initial = AppSettings()) {
    return make(initial.withServerUrl(server_.url()));
  }
  // Waits for the update to finish, so a read after this call sees the new setting and what
  // depends on it.
  void change(const AppSettings::Change& c) {
    auto controller = container_->read(settingsProvider.notifier());
    runToCompletion(controller->update([c](const AppSettings& s) { return s.copyWith(c); }));
  }
  // Reads the future rather than the current value, so it also waits for a rebuild that a settings
  // change has set off. An empty result means signed out.
  std::optional<Session> session() {
    return runToCompletion(container_->read(sessionProvider.future()));
  }
  std::shared_ptr<SessionController> controller() {
    return container_->read(sessionProvider.notifier());
  }
  BusinessList list() { return runToCompletion(container_->read(businessListProvider.future())); }
  // Writes straight to the table, past the ledger and the providers; the tests therefore call it
  // before the container is built.
  void insertDeviceBusiness(std::string id, std::string name) {
    runToCompletion(db_->run([id, name](Sql& sql) {
      LedgerBusinesses table;
      table.insert(sql, LedgerBusinessesCompanion::insert(id, name, "AFN", DateTime()));
    }));
  }
  // A stored session issued by `serverUrl`.
  void storeSession(const std::string& serverUrl) {
    // Goes through the same parser as a sign-in answer, and ties the session to serverUrl, which
    // decides later where it is valid.
    Session stored = Session::fromAuthResponse(
        FakeAccountsServer::authAnswer({"user-1", "tester", "Test User", {}, "en", false},
                                       "access-1", "refresh-1"),
        serverUrl);
    // Stored under the repository's own key, so the session provider finds it as if an earlier run
    // had signed in.
    storage_->values[AuthRepository::kSessionKey] = stored.toJsonText();
    // The server must accept the very tokens put in the stored session, or requests made with it
    // would be refused.
    server_.enableBearerTokens("access-1", "refresh-1");
  }

  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<ChannelRegistry> channels_;
  std::shared_ptr<testing::InMemorySecureStorage> storage_;
  std::shared_ptr<FakeClock> clock_;
  std::shared_ptr<BusinessMaker> ledger_;
  TestServer server_;
  FakeAccountsServer accounts_{server_};
  std::unique_ptr<StateContainer> container_;
};

// ---- session ----------------------------------------------------------------------------------

TEST_F(AccountProvidersTest, NoServerMeansSignedOutUntilTheServerIsConfigured) {
  storeSession(server_.url());
  auto& container = make(AppSettings().withServerUrl(""));
  EXPECT_EQ(session(), std::nullopt);
  // Signed out is a loaded state, not a pending one: the provider has a value, and that value is
  // an empty session.
  EXPECT_TRUE(container.read(sessionProvider).hasValue());
  // A session is in the storage, yet without a server address the storage is not even asked.
  EXPECT_EQ(storage_->reads, 0);

  change({.serverUrl = [this] { return NullableText(server_.url()); }});
  std::optional<Session> restored = session();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->user.id, "user-1");
}

TEST_F(AccountProvidersTest, SignInAndOutMoveTheStateAndTheBusinessList) {
  insertDeviceBusiness("local-a", "Home Shop");
  accounts_.setBusinesses({FakeAccountsServer::business("cloud-1", "Cloud Shop", "USD")});
  auto& container = makeOnServer(AppSettings().withSelectedBusinessId("cloud-1"));
  EXPECT_EQ(session(), std::nullopt);
  EXPECT_EQ(idsOf(list().items), (std::vector<std::string>{"local-a"}));
  // The settings name "cloud-1" from the start, but the selection resolves against the loaded
  // list, which holds "local-a" alone until the user signs in.
  EXPECT_EQ(container.read(selectedBusinessProvider), std::nullopt);

  // A failed sign-in leaves everything as it was.
  EXPECT_EQ(apiFailure(controller()->signIn("tester", "wrong")).code(), "invalid_credentials");
  EXPECT_EQ(session(), std::nullopt);
  EXPECT_EQ(storage_->values.count(AuthRepository::kSessionKey), 0u);

  // The spaces around the name must not matter: the account is registered as "tester".
  runToCompletion(controller()->signIn(" tester ", kPassword));
  // The value is an optional within an optional: the outer one says the state is loaded, the inner
  // one that somebody is signed in.
  ASSERT_TRUE(container.read(sessionProvider).value()->has_value());
  EXPECT_EQ(idsOf(list().items), (std::vector<std::string>{"local-a", "cloud-1"}));
  ASSERT_TRUE(container.read(selectedBusinessProvider));
  EXPECT_EQ(container.read(selectedBusinessProvider)->name, "Cloud Shop");

  runToCompletion(controller()->signOut());
  EXPECT_EQ(session(), std::nullopt);
  // Signing out on purpose clears the stored selection, unlike a refused renewal, which keeps it.
  EXPECT_EQ(container.read(settingsProvider).selectedBusinessId(), std::nullopt);
  EXPECT_EQ(idsOf(list().items), (std::vector<std::string>{"local-a"}));
  EXPECT_EQ(server_.count("POST", "/api/v1/auth/logout"), 1u);
}

// The storage error must reach the caller, but it may not leave the user signed in: both the
// provider's state and the repository's token have to be gone afterwards.
TEST_F(AccountProvidersTest, SignOutEndsTheSessionEvenWhenTheStoreFails) {
  makeOnServer(AppSettings().withSelectedBusinessId("cloud-1"));
  session();
  runToCompletion(controller()->signIn("tester", kPassword));
  // Set after the sign-in, which has to store its session first.
  storage_->failWith = secure_storage::kFailed;

  EXPECT_THROW(runToCompletion(controller()->signOut()), ChannelException);

  // Outer optional filled, inner one empty: loaded and signed out, rather than an error state.
  EXPECT_EQ(container_->read(sessionProvider).value(),
            std::optional<std::optional<Session>>(std::optional<Session>()));
  EXPECT_EQ(runToCompletion(container_->read(authRepositoryProvider)->accessToken()), std::nullopt);
}

TEST_F(AccountProvidersTest, RefusedRenewalSignsOutButKeepsTheSelection) {
  auto& container = makeOnServer(AppSettings().withSelectedBusinessId("cloud-1"));
  session();
  runToCompletion(controller()->signIn("tester", kPassword));
  // The path must have an answer of its own, so that the 401 below comes from the expired token
  // and not from a missing route.
  server_.on("GET", "/api/v1/anything", [](const RecordedRequest&) { return Reply::json({}); });
  server_.expireAccessToken();
  // With the access token expired, the request leads to a renewal; its refusal ends the session,
  // and the caller gets the 401.
  server_.failRefresh(Reply::error(401, "refresh_token_expired"));

  EXPECT_EQ(apiFailure(container.read(apiClientProvider).get("/anything")).status(), 401);

  EXPECT_EQ(container.read(sessionProvider).value(),
            std::optional<std::optional<Session>>(std::optional<Session>()));
  // The choice of business outlives a session the server ended, so "cloud-1" can resolve again
  // after the next sign-in.
  EXPECT_EQ(container.read(settingsProvider).selectedBusinessId(), "cloud-1");
}

TEST_F(AccountProvidersTest, PasswordChangeAndAccountDeletionGoThroughTheController) {
  // Registers the same user again, now with the flag that demands a new password, in place of the
  // account from SetUp.
  accounts_.addAccount({"user-1", "tester", "Test User", std::nullopt, "en", true}, kPassword,
                       {"Cloud Shop"});
  auto& container = makeOnServer(AppSettings().withSelectedBusinessId("cloud-1"));
  session();
  runToCompletion(controller()->signIn("tester", kPassword));
  EXPECT_TRUE((*container.read(sessionProvider).value())->user.mustChangePassword);

  // A wrong current password is a plain validation failure: the session and its flag stay as they
  // were.
  EXPECT_EQ(apiFailure(controller()->changePassword("wrong", "New-Pass-123")).code(),
            "validation_failed");
  EXPECT_TRUE((*container.read(sessionProvider).value())->user.mustChangePassword);
  runToCompletion(controller()->changePassword(kPassword, "New-Pass-123"));
  // The flag in the live session is cleared by the change itself, without signing in again.
  EXPECT_FALSE((*container.read(sessionProvider).value())->user.mustChangePassword);

  // Without the confirming argument the server refuses, because the user is the sole owner of a
  // business, and the session goes on. With true the deletion goes through and returns the names
  // of those businesses.
  EXPECT_EQ(apiFailure(controller()->deleteAccount("New-Pass-123", false)).code(), "sole_owner");
  EXPECT_TRUE(session());
  EXPECT_EQ(runToCompletion(controller()->deleteAccount("New-Pass-123", true)),
            (std::vector<std::string>{"Cloud Shop"}));
  EXPECT_EQ(session(), std::nullopt);
  EXPECT_EQ(container.read(settingsProvider).selectedBusinessId(), std::nullopt);
}

TEST_F(AccountProvidersTest, ASessionStaysWithTheServerThatIssuedIt) {
  storeSession(server_.url());
  auto& container = makeOnServer();
  ASSERT_TRUE(session());

  // Another address (a changed setting or a restored backup): signed out there, no token sent.
  TestServer other;
  other.on("GET", "/api/v1/businesses",
           [](const RecordedRequest&) { return Reply::json(Json::array()); });
  // The session provider depends on the address, so this is enough to make it judge the stored
  // session anew.
  change({.serverUrl = [&other] { return NullableText(other.url()); }});
  EXPECT_EQ(session(), std::nullopt);
  runToCompletion(container.read(apiClientProvider).get("/businesses"));
  for (const RecordedRequest& request : other.requests()) {
    EXPECT_EQ(request.header("Authorization"), std::nullopt) << request.target;
  }
  // No renewal may be tried either, as it would hand the refresh token to a server that did not
  // issue it.
  EXPECT_EQ(other.count("POST", "/api/v1/auth/refresh"), 0u);
  // The stored session is left in place; the return to the issuing server below depends on it.
  EXPECT_EQ(storage_->values.count(AuthRepository::kSessionKey), 1u);

  // Back to the issuing server: signed in again.
  change({.serverUrl = [this] { return NullableText(server_.url()); }});
  ASSERT_TRUE(session());
  EXPECT_EQ(session()->accessToken, "access-1");
}

// ---- businesses -------------------------------------------------------------------------------

TEST_F(AccountProvidersTest, DeviceBusinessesComeFirstAndWinOverTheSameServerId) {
  // Names and ids sort in opposite ways here: "Amin Shop" has the id "shared", which comes after
  // "local-z". Seeing "shared" first in the result shows that device businesses are sorted by
  // name.
  insertDeviceBusiness("local-z", "Zarif Traders");
  insertDeviceBusiness("shared", "Amin Shop");
  // "shared" exists on both sides; the device's entry must win and the server's "Moved Shop"
  // vanish. "cloud-2" is sent before "cloud-1" to show that a live answer keeps the server's
  // order.
  accounts_.setBusinesses({FakeAccountsServer::business("cloud-2", "Second", "USD"),
                           FakeAccountsServer::business("shared", "Moved Shop", "AFN"),
                           FakeAccountsServer::business("cloud-1", "First", "USD")});
  storeSession(server_.url());
  makeOnServer();

  BusinessList merged = list();
  EXPECT_EQ(idsOf(merged.items),
            (std::vector<std::string>{"shared", "local-z", "cloud-2", "cloud-1"}));
  EXPECT_TRUE(merged.items[0].isLocal);
  EXPECT_EQ(merged.items[0].name, "Amin Shop");
  EXPECT_FALSE(merged.fromCache);

  // The server away: the cached server businesses, marked.
  server_.reply("GET", "/api/v1/businesses", Reply::dropped());
  // The list keeps its loaded value, so without this the dropped connection would go unnoticed.
  container_->invalidate(businessListProvider);
  BusinessList cached = list();
  EXPECT_TRUE(cached.fromCache);
  // Cached server businesses come as "cloud-1", "cloud-2", not in the order the server sent them;
  // the device's entry for "shared" still wins.
  EXPECT_EQ(idsOf(cached.items),
            (std::vector<std::string>{"shared", "local-z", "cloud-1", "cloud-2"}));

  // A refusal fails the whole list.
  server_.reply("GET", "/api/v1/businesses", Reply::error(500, "server_error"));
  // Here the server does answer, with a 500, so the list fails instead of falling back to the
  // cache as it did for the lost connection.
  container_->invalidate(businessListProvider);
  EXPECT_EQ(apiFailure(container_->read(businessListProvider.future())).status(), 500);
}

TEST_F(AccountProvidersTest, SelectionAndHidingFollowTheListWithoutReloadingIt) {
  insertDeviceBusiness("b-1", "Amin Shop");
  insertDeviceBusiness("b-2", "Baran");
  insertDeviceBusiness("b-3", "Carpet House");
  auto& container = make(AppSettings().withServerUrl("").withSelectedBusinessId("b-9"));
  // The selection, visible and hidden providers work from the loaded list, so it has to be loaded
  // first.
  list();
  EXPECT_EQ(container.read(selectedBusinessProvider), std::nullopt);  // not in the list

  change({.selectedBusinessId = [] { return NullableText("b-2"); }});
  ASSERT_TRUE(container.read(selectedBusinessProvider));
  EXPECT_EQ(container.read(selectedBusinessProvider)->name, "Baran");

  int listBuilds = 0;
  // Counts each change the list provider announces. The subscription is kept in a variable so that
  // it lasts until the end of the test.
  auto subscription = container.listen(businessListProvider,
                                       [&](const AsyncValue<BusinessList>&) { ++listBuilds; });
  runToCompletion(container.read(settingsProvider.notifier())->hideBusiness("b-2"));
  EXPECT_EQ(idsOf(container.read(visibleBusinessesProvider)),
            (std::vector<std::string>{"b-1", "b-3"}));
  EXPECT_EQ(idsOf(container.read(hiddenBusinessesProvider)), (std::vector<std::string>{"b-2"}));
  // Hiding the selected business also ends its selection, though it is still in the full list.
  EXPECT_EQ(container.read(selectedBusinessProvider), std::nullopt);
  // Visible and hidden lists are filtered from the list already loaded; hiding must not make the
  // list announce a change.
  EXPECT_EQ(listBuilds, 0);
}

TEST_F(AccountProvidersTest, CreatedDeviceBusinessIsInTheListWhenTheCallReturns) {
  auto& container = make(AppSettings().withServerUrl(""));
  list();
  std::string id = runToCompletion(createLocalBusiness(container, "AFN", 1, "New Shop", "fa"));
  // Read as it stands, without waiting: the call above must have finished the list's rebuild
  // before it returned.
  const AsyncValue<BusinessList>& now = container.read(businessListProvider);
  ASSERT_TRUE(now.hasValue());
  EXPECT_FALSE(now.isLoading());
  EXPECT_EQ(idsOf(now.value()->items), (std::vector<std::string>{id}));
  EXPECT_EQ(container.read(localBusinessesRevisionProvider), 1);

  // The ledger's DeviceLedgerRefusal has to arrive as an ApiException with the same code and
  // message, so callers handle one kind of failure.
  try {
    runToCompletion(createLocalBusiness(container, "AFN", 1, "  "));
    FAIL() << "no failure";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "validation_failed");
    EXPECT_EQ(e.message(), "Enter the business name.");
  }
  // A refused creation leaves the revision at 1, as no row was added.
  EXPECT_EQ(container.read(localBusinessesRevisionProvider), 1);
}

TEST_F(AccountProvidersTest, DeviceStartStoresTheOwnerNameInTheSettings) {
  auto& container = makeOnServer();
  std::vector<std::string> visited;
  int asked = 0;
  // Counts how often the user would be asked, and answers at once with a name that has spaces
  // around it, to be stored as "Sara".
  auto ask = [&asked]() -> QCoro::Task<std::optional<std::string>> {
    ++asked;
    return detail::readyTask(std::optional<std::string>("  Sara "));
  };
  auto go = [&visited](std::string location) { visited.push_back(location); };
  runToCompletion(startDeviceMode(deviceStartSteps(container, ask, go)));
  EXPECT_EQ(container.read(settingsProvider).deviceOwnerName(), "Sara");
  // The second start finds the stored name, so it does not ask again but still goes to the
  // businesses page: one question, two visits.
  runToCompletion(startDeviceMode(deviceStartSteps(container, ask, go)));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(visited, (std::vector<std::string>{"/businesses", "/businesses"}));
}

TEST_F(AccountProvidersTest, LogoIsFetchedOnlyWhenTheDetailsSayThereIsOne) {
  auto& container = makeOnServer();
  Json details = FakeAccountsServer::business("b-1", "Shop", "AFN");
  // The logo route does have an answer, so the count of 0 below shows that the details alone
  // stopped the request.
  details["hasLogo"] = false;
  server_.reply("GET", "/api/v1/businesses/b-1", Reply::json(details));
  server_.reply("GET", "/api/v1/businesses/b-1/logo", Reply::text(200, "PNG", "image/png"));
  EXPECT_EQ(runToCompletion(container.read(businessLogoProvider("b-1").future())), std::nullopt);
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/logo"), 0u);

  details["hasLogo"] = true;
  server_.reply("GET", "/api/v1/businesses/b-1", Reply::json(details));
  // Only the details are invalidated; the logo provider depends on them and so fetches by itself.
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
  // One fetch from before plus one now, although two invalidations each called for a rebuild.
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/logo"), 2u);
}

// ---- currencies and administration ------------------------------------------------------------

TEST_F(AccountProvidersTest, BusinessCurrenciesOfTheSelectedBusinessFollowItsMode) {
  insertDeviceBusiness("local-a", "Home Shop");
  server_.reply("GET", "/api/v1/businesses/cloud-1/currencies",
                Reply::json(Json::array({Json{{"code", "USD"},
                                              {"name", "US Dollar"},
                                              {"symbol", "$"},
                                              {"decimalPlaces", 2},
                                              {"isBase", true},
                                              {"isActive", true}}})));
  auto& container = makeOnServer(AppSettings().withSelectedBusinessId("local-a"));
  // The loaded list is what tells that "local-a" is a device business.
  list();

  auto local = runToCompletion(container.read(businessCurrenciesProvider("local-a").future()));
  EXPECT_EQ(local.size(), 4u);  // the device catalogue, base AFN first
  EXPECT_EQ(local[0].code, "AFN");
  EXPECT_TRUE(local[0].isBase);
  // Nobody is signed in, so "cloud-1" is not in the list; its currencies are asked of the server.
  auto other = runToCompletion(container.read(businessCurrenciesProvider("cloud-1").future()));
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].code, "USD");

  // A change made through currencyAccessProvider shows once the entry is invalidated.
  auto access = container.read(currencyAccessProvider);
  // Goes to the currency store directly, so the entry already loaded for "local-a" stays out of
  // date until it is invalidated.
  runToCompletion(access->setActive(*container.read(selectedBusinessProvider), "USD", false));
  container.invalidate(businessCurrenciesProvider("local-a"));
  local = runToCompletion(container.read(businessCurrenciesProvider("local-a").future()));
  EXPECT_FALSE(local[3].isActive);
  EXPECT_EQ(local[3].code, "USD");
}

TEST_F(AccountProvidersTest, AdministrationListsAreKeptUntilInvalidated) {
  auto& container = makeOnServer();
  server_.reply("GET", "/api/v1/permissions", Reply::json(Json::array({Json{{"code", "a.b"}}})));
  server_.reply("GET", "/api/v1/devices", Reply::json(Json::array()));
  server_.reply("GET", "/api/v1/businesses/b-1/roles", Reply::json(Json::array()));
  server_.reply("GET", "/api/v1/businesses/b-1/members", Reply::json(Json::array()));

  EXPECT_EQ(runToCompletion(container.read(permissionCodesProvider.future())),
            std::vector<std::string>{"a.b"});
  runToCompletion(container.read(devicesProvider.future()));
  runToCompletion(container.read(rolesProvider("b-1").future()));
  runToCompletion(container.read(membersProvider("b-1").future()));
  // A second read of the same business is answered from the kept value, hence the count of 1.
  runToCompletion(container.read(membersProvider("b-1").future()));
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/members"), 1u);

  container.invalidate(membersProvider("b-1"));
  runToCompletion(container.read(membersProvider("b-1").future()));
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/members"), 2u);
  // Invalidating the members of "b-1" refetches them alone; its roles and the permission codes
  // keep what they had loaded.
  EXPECT_EQ(server_.count("GET", "/api/v1/businesses/b-1/roles"), 1u);
  EXPECT_EQ(server_.count("GET", "/api/v1/permissions"), 1u);
}

}  // namespace quenvar::account_providers_test
