// The session of the account providers: sign-in, sign-out, renewal and the server of a session.
#include "accounts/account_providers_fixture.h"

#include <gtest/gtest.h>

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::account_providers_test {

// ---- session ----------------------------------------------------------------------------------

TEST_F(AccountProvidersTest, NoServerMeansSignedOutUntilTheServerIsConfigured) {
  // The stored session names this server as its issuer, so once the address is set it can be
  // restored without a sign-in.
  storeSession(server_.url());
  auto& container = make(AppSettings().withServerUrl(""));
  EXPECT_EQ(session(), std::nullopt);
  // Signed out is a settled value of the provider here, neither loading nor an error.
  EXPECT_TRUE(container.read(sessionProvider).hasValue());
  // With a blank address the storage must not even be read, although a session lies in it.
  EXPECT_EQ(storage_->reads, 0);

  // Nothing signs in here: the changed setting alone has to make the session provider run again
  // and find the stored session.
  change({.serverUrl = [this] { return NullableText(server_.url()); }});
  std::optional<Session> restored = session();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->user.id, "user-1");
}

TEST_F(AccountProvidersTest, SignInAndOutMoveTheStateAndTheBusinessList) {
  insertBusiness("local-a", "Home Shop", "local");
  accounts_.setBusinesses({FakeAccountsServer::business("cloud-1", "Cloud Shop", "USD")});
  // The selection names a server business. Until sign-in the list holds only "local-a", so
  // selectedBusinessProvider gives nothing while the id stays in the settings.
  auto& container = makeOnServer(AppSettings().withSelectedBusinessId("cloud-1"));
  EXPECT_EQ(session(), std::nullopt);
  EXPECT_EQ(idsOf(list().items), (std::vector<std::string>{"local-a"}));
  EXPECT_EQ(container.read(selectedBusinessProvider), std::nullopt);

  // A failed sign-in leaves everything as it was.
  EXPECT_EQ(apiFailure(controller()->signIn("tester", "wrong")).code(), "invalid_credentials");
  EXPECT_EQ(session(), std::nullopt);
  EXPECT_EQ(storage_->values.count(AuthRepository::kSessionKey), 0u);

  // The account is registered as "tester", so the blanks around the user name have to be dropped
  // before the server compares it.
  runToCompletion(controller()->signIn(" tester ", kPassword));
  // Two optionals are nested: the outer one says that the provider has a value, the inner one that
  // somebody is signed in.
  ASSERT_TRUE(container.read(sessionProvider).value()->has_value());
  // Device businesses come first, the server's after them.
  EXPECT_EQ(idsOf(list().items), (std::vector<std::string>{"local-a", "cloud-1"}));
  ASSERT_TRUE(container.read(selectedBusinessProvider));
  EXPECT_EQ(container.read(selectedBusinessProvider)->name, "Cloud Shop");

  runToCompletion(controller()->signOut());
  EXPECT_EQ(session(), std::nullopt);
  // Signing out also clears the stored selection; a refused renewal, tested further down, does
  // not.
  EXPECT_EQ(container.read(settingsProvider).selectedBusinessId(), std::nullopt);
  EXPECT_EQ(idsOf(list().items), (std::vector<std::string>{"local-a"}));
  EXPECT_EQ(server_.count("POST", "/api/v1/auth/logout"), 1u);
}

TEST_F(AccountProvidersTest, SignOutEndsTheSessionEvenWhenTheStoreFails) {
  makeOnServer(AppSettings().withSelectedBusinessId("cloud-1"));
  session();
  runToCompletion(controller()->signIn("tester", kPassword));
  // Set only after the sign-in, which needs a working store to save its session.
  storage_->failWith = secure_storage::kFailed;

  // The storage error still reaches the caller, but it must not stop the state from changing, as
  // the next checks show.
  EXPECT_THROW(runToCompletion(controller()->signOut()), ChannelException);

  // The outer optional is filled and the inner one is empty: signed out, not a provider in error.
  EXPECT_EQ(container_->read(sessionProvider).value(),
            std::optional<std::optional<Session>>(std::optional<Session>()));
  // The repository must give out no token either, or requests could go on under the ended session.
  EXPECT_EQ(runToCompletion(container_->read(authRepositoryProvider)->accessToken()), std::nullopt);
}

TEST_F(AccountProvidersTest, RefusedRenewalSignsOutButKeepsTheSelection) {
  auto& container = makeOnServer(AppSettings().withSelectedBusinessId("cloud-1"));
  session();
  runToCompletion(controller()->signIn("tester", kPassword));
  // The route itself would answer with success, so the 401 below can only come from the expired
  // token and the refused renewal.
  server_.on("GET", "/api/v1/anything", [](const RecordedRequest&) { return Reply::json({}); });
  server_.expireAccessToken();
  server_.failRefresh(Reply::error(401, "refresh_token_expired"));

  EXPECT_EQ(apiFailure(container.read(apiClientProvider).get("/anything")).status(), 401);

  EXPECT_EQ(container.read(sessionProvider).value(),
            std::optional<std::optional<Session>>(std::optional<Session>()));
  // The selection survives, so signing in again leads back to the same business.
  EXPECT_EQ(container.read(settingsProvider).selectedBusinessId(), "cloud-1");
}

TEST_F(AccountProvidersTest, PasswordChangeAndAccountDeletionGoThroughTheController) {
  // Registers the account of SetUp() again, now with the last field true, which sign-in reports as
  // mustChangePassword.
  accounts_.addAccount({"user-1", "tester", "Test User", std::nullopt, "en", true}, kPassword,
                       {"Cloud Shop"});
  auto& container = makeOnServer(AppSettings().withSelectedBusinessId("cloud-1"));
  session();
  runToCompletion(controller()->signIn("tester", kPassword));
  EXPECT_TRUE((*container.read(sessionProvider).value())->user.mustChangePassword);

  EXPECT_EQ(apiFailure(controller()->changePassword("wrong", "New-Pass-123")).code(),
            "validation_failed");
  // A refused change leaves the flag set; the accepted one below clears it in the live session
  // without a new sign-in.
  EXPECT_TRUE((*container.read(sessionProvider).value())->user.mustChangePassword);
  runToCompletion(controller()->changePassword(kPassword, "New-Pass-123"));
  EXPECT_FALSE((*container.read(sessionProvider).value())->user.mustChangePassword);

  // The new password is needed from here on. With false the sole owner of "Cloud Shop" is refused
  // and stays signed in; with true the deletion goes through and returns that business name.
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
  // This route answers without asking for a token, so the request succeeds and its headers can be
  // examined.
  other.on("GET", "/api/v1/businesses",
           [](const RecordedRequest&) { return Reply::json(Json::array()); });
  change({.serverUrl = [&other] { return NullableText(other.url()); }});
  EXPECT_EQ(session(), std::nullopt);
  runToCompletion(container.read(apiClientProvider).get("/businesses"));
  for (const RecordedRequest& request : other.requests()) {
    EXPECT_EQ(request.header("Authorization"), std::nullopt) << request.target;
  }
  // The refresh token must not reach the other server either.
  EXPECT_EQ(other.count("POST", "/api/v1/auth/refresh"), 0u);
  // The session stays in the storage while the other address is set, and that is what makes the
  // return below possible.
  EXPECT_EQ(storage_->values.count(AuthRepository::kSessionKey), 1u);

  // Back to the issuing server: signed in again.
  change({.serverUrl = [this] { return NullableText(server_.url()); }});
  ASSERT_TRUE(session());
  // Still the first access token: the session came back from the storage, not through a renewal.
  EXPECT_EQ(session()->accessToken, "access-1");
}

}  // namespace quenvar::account_providers_test
