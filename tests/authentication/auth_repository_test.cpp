/*
 * Runs the session records and the repository against a test HTTP server, with secure storage held
 * in memory and a clock fixed by the test. The repository is also the client's token source, so a
 * plain client.get passes through it for the bearer header, for renewal after a refused token and
 * for the expiry callback. Most checks compare three views of one session: what auth->session()
 * holds, the text stored under kSessionKey, and the requests the server recorded. Canned replies
 * set on the server stand in for the fake account endpoints, and text written straight into
 * storage plays the part of an earlier run.
 */
#include "authentication/auth_repository.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/device_identity.h"
#include "core/secure_store.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "support/api_failure.h"
#include "support/fake_accounts_server.h"
#include "support/in_memory_secure_storage.h"
#include "support/quick_client.h"
#include "support/test_server.h"

using namespace quenvar;
using namespace quenvar::testing;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The right password for the "tester" account. Refusal tests pass "wrong" instead, and the
// password change test ends with a different one on the server.
constexpr const char* kPassword = "Secret-Pass-1";

// Omitted time parts are zero, so at(2025, 3, 1, 12) is 12:00:00 UTC on 1 March 2025. Building
// from UTC parts keeps the expiry comparisons independent of the time zone of the machine.
std::chrono::system_clock::time_point at(int year, unsigned month, unsigned day, unsigned hour = 0,
                                         unsigned minute = 0, unsigned second = 0) {
  return DateTime::utcFromParts(year, month, day, hour, minute, second).timePoint();
}

// A stored session as the repository writes it.
Json storedSession(const std::string& serverUrl, const std::string& refreshExpiry,
                   const std::string& accessExpiry = "2020-01-01T00:00:00.000Z") {
  // The default access expiry lies about five years before the fixture's clock, so a session built
  // here can be restored only on the strength of its refresh expiry. The server address is a
  // parameter because restore compares it with the address of the client in use.
  return Json{{"user",
               {{"id", "user-1"},
                {"userName", "tester"},
                {"fullName", "Test User"},
                {"email", nullptr},
                {"preferredLanguage", "en"},
                {"mustChangePassword", false}}},
              {"accessToken", "access-1"},
              {"accessTokenExpiresAt", accessExpiry},
              {"refreshToken", "refresh-1"},
              {"refreshTokenExpiresAt", refreshExpiry},
              {"serverUrl", serverUrl}};
}

// GoogleTest builds a new fixture for each TEST_F, so storage, recorded requests and the callback
// count start fresh and no test depends on another having run.
class AuthRepositoryTest : public ::testing::Test {
 protected:
  AuthRepositoryTest()
      : storage(InMemorySecureStorage::install(channels)),
        store(std::make_shared<PlatformSecureStore>(channels)),
        identity(std::make_shared<DeviceIdentity>(store)),
        clock(std::make_shared<FakeClock>(at(2025, 3, 1, 12))),
        accounts(server),
        client(server.url(), quickClientOptions()) {
    // The last list names the businesses this account owns. They make deletion fail with
    // "sole_owner" until the caller agrees to delete them, and they come back as the list of
    // deleted names.
    accounts.addAccount({"user-1", "tester", "Test User", std::nullopt, "en", false}, kPassword,
                        {"Shop One", "Shop Two"});
    auth = makeRepository(client);
  }

  // The client arrives by value, yet the tests go on using their own copy and find the token
  // source in it, so copies of an ApiClient share that state. Calling this again for the same
  // client puts the newer repository in place as its token source.
  std::shared_ptr<AuthRepository> makeRepository(ApiClient forClient) {
    auto repository = AuthRepository::create(forClient, store, identity, "1.0.1", clock);
    forClient.setTokenSource(repository);
    // The callback captures the fixture, so the repository must not raise it after the test has
    // ended. Repositories made by one test all add to the same counter.
    repository->setSessionExpiredCallback([this] { ++expiredCallbacks; });
    return repository;
  }

  // Asks the same DeviceIdentity object the repository was given, so expected request bodies can
  // name the id without fixing its value in advance.
  std::string installationId() { return runToCompletion(identity->installationId()); }
  // Using at() makes a missing entry throw. operator[] would insert an empty text and make
  // stored() true from then on.
  Json storedJson() { return Json::parse(storage->values.at(AuthRepository::kSessionKey)); }
  // Tells whether the key is present, whatever its text. Unreadable text counts as stored too,
  // which the restore and sign-out tests rely on.
  bool stored() { return storage->values.count(AuthRepository::kSessionKey) != 0; }

  // GET /api/v1/me answers with the Authorization header it saw.
  void serveEcho() {
    // A request without the header is answered with an empty string, so "no token was sent" can be
    // compared like any other value. The client adds the /api/v1 prefix itself, which is why tests
    // ask for "/me".
    server.on("GET", "/api/v1/me", [](const RecordedRequest& r) {
      return Reply::json(Json{{"authorization", r.header("Authorization").value_or("")}});
    });
  }

  // Members are built in the order declared here, whatever the order of the constructor's list.
  // Storage needs the channels, the identity needs the store, and the accounts and the client need
  // the server, so moving a declaration could hand a constructor an object that does not exist
  // yet.
  ChannelRegistry channels;
  std::shared_ptr<InMemorySecureStorage> storage;
  std::shared_ptr<PlatformSecureStore> store;
  std::shared_ptr<DeviceIdentity> identity;
  std::shared_ptr<FakeClock> clock;
  TestServer server;
  FakeAccountsServer accounts;
  ApiClient client;
  std::shared_ptr<AuthRepository> auth;
  // Raised by the callback set in makeRepository. It stays at 0 when a renewal succeeds or cannot
  // reach the server, and goes up by one for a refused renewal.
  int expiredCallbacks = 0;
};

// ---- records
// --------------------------------------------------------------------------------------

TEST(AuthModels, UserProfileDefaultsAndStrictTypes) {
  // Two ways of having no value are covered: preferredLanguage and email are missing, while
  // mustChangePassword is present but null. Both fall back to the default instead of failing.
  UserProfile user = UserProfile::fromJson(
      Json{{"id", "u"}, {"userName", "a"}, {"fullName", "A"}, {"mustChangePassword", nullptr}});
  EXPECT_EQ(user.preferredLanguage, "fa-AF");
  EXPECT_FALSE(user.mustChangePassword);
  EXPECT_EQ(user.email, std::nullopt);

  // The full name has no default, so leaving it out is an error.
  EXPECT_THROW(UserProfile::fromJson(Json{{"id", "u"}, {"userName", "a"}}), json::JsonReadError);
  // Null is accepted for the flag but a value of the wrong type is not: the text "yes" is not
  // turned into true.
  EXPECT_THROW(
      UserProfile::fromJson(
          Json{{"id", "u"}, {"userName", "a"}, {"fullName", "A"}, {"mustChangePassword", "yes"}}),
      json::JsonReadError);
}

TEST(AuthModels, AuthAnswerTimesAreKeptInUtcAndWrittenInTheStoredForm) {
  Json answer = FakeAccountsServer::authAnswer({"u", "a", "A", "a@b.af", "ps-AF", true}, "x", "y");
  // An offset other than zero shows the conversion: 16:30:00.5 at +04:30 is 12:00:00.5 in UTC. The
  // stored form pads the fraction to three digits, giving 12:00:00.500Z.
  answer["accessTokenExpiresAt"] = "2025-03-01T16:30:00.5+04:30";
  // A fraction finer than a millisecond has to survive storage. It is written with six digits,
  // .000123, where the access time needs three.
  answer["refreshTokenExpiresAt"] = "2025-04-01T00:00:00.000123Z";
  Session session = Session::fromAuthResponse(answer, "https://books.example.com");

  EXPECT_TRUE(session.accessTokenExpiresAt.isUtc());
  EXPECT_EQ(session.accessTokenExpiresAt.toSqlText(), "2025-03-01T12:00:00.500Z");
  const Json stored = session.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : stored.items()) keys.push_back(key);
  // The order of the keys is part of the check. ordered_json keeps insertion order, so the list
  // shows the order in which toJson writes them.
  EXPECT_EQ(keys, (std::vector<std::string>{"user", "accessToken", "accessTokenExpiresAt",
                                            "refreshToken", "refreshTokenExpiresAt", "serverUrl"}));
  EXPECT_EQ(
      stored["user"].dump(),
      R"({"id":"u","userName":"a","fullName":"A","email":"a@b.af","preferredLanguage":"ps-AF","mustChangePassword":true})");
  EXPECT_EQ(stored["refreshTokenExpiresAt"], "2025-04-01T00:00:00.000123Z");
  // Reading back what was written gives an equal session, including the server address, which is
  // passed in as an argument and then stored along with the rest.
  EXPECT_EQ(Session::fromStoredJson(stored), session);

  Json withoutToken = answer;
  withoutToken.erase("accessToken");
  EXPECT_THROW(Session::fromAuthResponse(withoutToken, "x"), json::JsonReadError);
  Json badTime = answer;
  // The value is a string, as the field requires, but not a time. That is why the error is
  // DateTimeFormatError here and JsonReadError for the missing token above.
  badTime["refreshTokenExpiresAt"] = "next week";
  EXPECT_THROW(Session::fromAuthResponse(badTime, "x"), DateTimeFormatError);
}

// ---- sign-in and registration
// ---------------------------------------------------------------------

TEST_F(AuthRepositoryTest, LoginSendsTrimmedNameExactPasswordAndDeviceBlockThenKeepsTheSession) {
  // The password of this account begins and ends with spaces. If login trimmed it as it trims the
  // name, the fake server would refuse the sign-in.
  accounts.addAccount({"user-2", "spaced", "Spaced", std::nullopt, "fa-AF", false}, "  pass word ");
  Session session = runToCompletion(auth->login("  spaced\t", "  pass word "));

  const RecordedRequest sent = server.requests("POST", "/api/v1/auth/login").at(0);
  // Signing in happens before there is a token, so the request has to go out without a bearer
  // header.
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
  const Json body = sent.json();
  // Comparing dumped text instead of JSON values also fixes the order of the keys, at the top
  // level and inside the device block.
  EXPECT_EQ(body.dump(), Json({{"userName", "spaced"},
                               {"password", "  pass word "},
                               {"device",
                                {{"deviceId", installationId()},
                                 {"deviceName", DeviceIdentity::deviceName()},
                                 {"platform", DeviceIdentity::platform()},
                                 {"appVersion", "1.0.1"}}}})
                             .dump());

  EXPECT_EQ(session.user.userName, "spaced");
  EXPECT_EQ(session.serverUrl, server.url());
  EXPECT_EQ(auth->session(), session);
  // The session returned, the one in memory and the one in storage must be equal, otherwise a
  // restart would continue with something other than what the user signed in with.
  EXPECT_EQ(Session::fromStoredJson(storedJson()), session);

  serveEcho();
  // An ordinary request made after login picks up the new token without any further set-up,
  // through the token source installed by makeRepository.
  Json echo = runToCompletion(client.get("/me"));
  EXPECT_EQ(echo["authorization"], "Bearer " + session.accessToken);
}

TEST_F(AuthRepositoryTest, FailedOrUnusableSignInStoresNothing) {
  EXPECT_EQ(apiFailure(auth->login("tester", "wrong")).code(), "invalid_credentials");
  EXPECT_FALSE(auth->session());
  EXPECT_FALSE(stored());

  // A successful answer that lacks its refresh token. Reading has to fail before anything is kept,
  // so neither memory nor storage may hold half a session afterwards.
  Json broken = FakeAccountsServer::authAnswer({"u", "a", "A", {}, "en", false}, "x", "y");
  broken.erase("refreshToken");
  server.reply("POST", "/api/v1/auth/login", Reply::json(broken));
  EXPECT_THROW(runToCompletion(auth->login("tester", kPassword)), json::JsonReadError);
  EXPECT_FALSE(auth->session());
  EXPECT_FALSE(stored());
}

TEST_F(AuthRepositoryTest, RegisterSendsTheBodyInOrderAndDoesNotSignIn) {
  // The name, full name and email lose their outer spaces, while the password keeps them, as in
  // login. Creating an account gives back a profile and leaves nobody signed in.
  UserProfile user = runToCompletion(auth->registerAccount(
      " newbie ", " Pw-123456789 ", "  New Person ", "  new@example.af ", "ps-AF"));
  EXPECT_EQ(server.requests("POST", "/api/v1/auth/register").at(0).json().dump(),
            Json({{"userName", "newbie"},
                  {"password", " Pw-123456789 "},
                  {"fullName", "New Person"},
                  {"email", "new@example.af"},
                  {"preferredLanguage", "ps-AF"}})
                .dump());
  EXPECT_EQ(user.userName, "newbie");
  EXPECT_FALSE(auth->session());
  EXPECT_FALSE(stored());

  // An email of three blanks is empty once trimmed and is sent as null, not as an empty string.
  runToCompletion(auth->registerAccount("other", "Pw-123456789", "Other", "   ", "en"));
  EXPECT_TRUE(server.requests("POST", "/api/v1/auth/register").at(1).json()["email"].is_null());
  // The fixture has already added "tester", so the server refuses the name.
  EXPECT_EQ(apiFailure(auth->registerAccount("tester", "x", "y", "", "en")).code(),
            "username_taken");
}

// ---- renewal
// --------------------------------------------------------------------------------------

TEST_F(AuthRepositoryTest, RefreshWithoutSessionSendsNothing) {
  // There is no refresh token to send, so the result is false without a request and without an
  // exception.
  EXPECT_FALSE(runToCompletion(auth->refresh()));
  EXPECT_EQ(server.count("POST", "/api/v1/auth/refresh"), 0u);
}

TEST_F(AuthRepositoryTest, ExpiredAccessTokenIsRenewedOnceAndTheNewSessionStored) {
  runToCompletion(auth->login("tester", kPassword));
  serveEcho();
  // From here the server refuses the token it issued. The get that follows must still succeed,
  // with the renewed token in its header, and its caller sees nothing of the renewal.
  server.expireAccessToken();

  Json echo = runToCompletion(client.get("/me"));

  const std::string renewed = server.tokens().access;
  EXPECT_EQ(echo["authorization"], "Bearer " + renewed);
  const RecordedRequest refresh = server.requests("POST", "/api/v1/auth/refresh").at(0);
  // Renewal identifies itself by the refresh token together with the device id, both in the body.
  EXPECT_EQ(refresh.json().dump(),
            Json({{"refreshToken", "refresh-1"}, {"deviceId", installationId()}}).dump());
  // The access token has just been refused, so the renewal request goes out without it.
  EXPECT_EQ(refresh.header("Authorization"), std::nullopt);
  EXPECT_EQ(auth->session()->accessToken, renewed);
  // The stored refresh token must be the one the server holds now. Keeping the earlier one would
  // make the next renewal after a restart present an outdated token.
  EXPECT_EQ(storedJson()["refreshToken"], server.tokens().refresh);
  EXPECT_EQ(expiredCallbacks, 0);
}

TEST_F(AuthRepositoryTest, RefusedRenewalDropsTheSessionWhateverTheStatus) {
  // An answered refusal ends the session even when it is a 500. What counts is that the server
  // replied, in contrast to the dropped connection in the next test.
  for (const Reply& refusal :
       {Reply::error(401, "invalid_refresh_token"), Reply::error(403, "device_not_authorized"),
        Reply::error(500, "server_error")}) {
    // The previous round left nobody signed in, so each round starts with a new login.
    runToCompletion(auth->login("tester", kPassword));
    serveEcho();
    server.expireAccessToken();
    server.failRefresh(refusal);
    // The counter runs on through the loop, so the check is for one more call than before: 1, 2
    // and 3 over the three rounds.
    const int before = expiredCallbacks;

    // The caller gets the 401 of its own request, also in the rounds where the renewal itself was
    // answered with 403 or 500.
    EXPECT_EQ(apiFailure(client.get("/me")).status(), 401) << refusal.status;

    EXPECT_FALSE(auth->session()) << refusal.status;
    EXPECT_FALSE(stored()) << refusal.status;
    EXPECT_EQ(expiredCallbacks, before + 1) << refusal.status;
    EXPECT_EQ(runToCompletion(auth->accessToken()), std::nullopt);
  }
}

TEST_F(AuthRepositoryTest, RenewalThatCannotReachTheServerKeepsTheSession) {
  runToCompletion(auth->login("tester", kPassword));
  // The exact text is kept for comparison, so a session that was deleted and written again in
  // another form would also be noticed.
  const std::string storedBefore = storage->values.at(AuthRepository::kSessionKey);
  server.failRefresh(Reply::dropped());

  EXPECT_FALSE(runToCompletion(auth->refresh()));
  // Told directly that the session has expired, the repository still keeps it, because the last
  // renewal got no answer and so was not refused.
  runToCompletion(auth->onSessionExpired());

  EXPECT_TRUE(auth->session());
  EXPECT_EQ(storage->values.at(AuthRepository::kSessionKey), storedBefore);
  EXPECT_EQ(expiredCallbacks, 0);
}

TEST_F(AuthRepositoryTest, RenewalAnsweredAfterSignOutDoesNotBringTheSessionBack) {
  runToCompletion(auth->login("tester", kPassword));
  // The delay holds back the renewal's answer for 300 ms, so that sign-out can take place while
  // the renewal is under way.
  server.setRefreshDelay(300ms);
  auto refreshing = auth->refresh();
  auto signingOut = auth->logout();
  runToCompletion(std::move(signingOut));
  // The renewal reports false, and its result must not be written to memory or storage once the
  // user has signed out.
  EXPECT_FALSE(runToCompletion(std::move(refreshing)));
  EXPECT_FALSE(auth->session());
  EXPECT_FALSE(stored());
}

// ---- sign-out, password, deletion
// -----------------------------------------------------------------

TEST_F(AuthRepositoryTest, LogoutSendsTheRefreshTokenWithTheBearerAndForgets) {
  runToCompletion(auth->login("tester", kPassword));
  runToCompletion(auth->logout());

  const RecordedRequest sent = server.requests("POST", "/api/v1/auth/logout").at(0);
  EXPECT_EQ(sent.json().dump(), Json({{"refreshToken", "refresh-1"}}).dump());
  // The sign-out request carries the access token in its header and the refresh token in its body,
  // so both have to be read before the session is forgotten.
  EXPECT_EQ(sent.header("Authorization"), "Bearer access-1");
  EXPECT_FALSE(auth->session());
  EXPECT_FALSE(stored());
}

TEST_F(AuthRepositoryTest, LogoutWithoutConnectionOrSessionStillDeletesTheStoredSession) {
  runToCompletion(auth->login("tester", kPassword));
  server.reply("POST", "/api/v1/auth/logout", Reply::dropped());
  // The dropped connection is not raised to the caller. The local session goes whether or not the
  // server heard of it.
  runToCompletion(auth->logout());
  EXPECT_FALSE(auth->session());
  EXPECT_FALSE(stored());

  // Nothing is held in memory now, but storage has text that is not even a session. logout has to
  // delete it without reading it as JSON, and has no token to send.
  storage->values[AuthRepository::kSessionKey] = "left over";
  // Clears the requests of the first half, so that an empty list proves the second logout sent
  // nothing.
  server.clearRequests();
  runToCompletion(auth->logout());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(stored());
}

TEST_F(AuthRepositoryTest, PasswordChangeReplacesTheSessionOrKeepsTheOldOneWhenRefused) {
  // Takes the place of the account added by the fixture, this time with the flag set, so the test
  // can watch the flag go from true to false.
  accounts.addAccount({"user-1", "tester", "Test User", std::nullopt, "en", true}, kPassword);
  Session first = runToCompletion(auth->login("tester", kPassword));
  EXPECT_TRUE(first.user.mustChangePassword);

  ApiException refused = apiFailure(auth->changePassword("wrong", "New-Pass-123"));
  EXPECT_EQ(refused.code(), "validation_failed");
  EXPECT_EQ(refused.fieldErrors().count("currentPassword"), 1u);
  // A refused change leaves the old session as it was, in memory and in storage, so the user can
  // simply try again.
  EXPECT_EQ(auth->session(), first);
  EXPECT_EQ(Session::fromStoredJson(storedJson()), first);

  Session second = runToCompletion(auth->changePassword(kPassword, " New-Pass-123 "));
  // back() is needed because the refused attempt was recorded first. The spaces around the new
  // password are sent as typed and end up in the account.
  EXPECT_EQ(server.requests("POST", "/api/v1/auth/change-password").back().json().dump(),
            Json({{"currentPassword", kPassword}, {"newPassword", " New-Pass-123 "}}).dump());
  EXPECT_FALSE(second.user.mustChangePassword);
  // The answer to a password change is a whole new session, with a new access token, and it
  // replaces the old one in both places.
  EXPECT_NE(second.accessToken, first.accessToken);
  EXPECT_EQ(auth->session(), second);
  EXPECT_EQ(Session::fromStoredJson(storedJson()), second);
  EXPECT_EQ(accounts.passwordOf("tester"), " New-Pass-123 ");
}

TEST_F(AuthRepositoryTest, AccountDeletionGivesTheDeletedNamesAndSignsOut) {
  runToCompletion(auth->login("tester", kPassword));
  // Two refusals for different reasons: the account owns two shops and deleting them was not
  // agreed to, then the password is wrong. Neither may sign the user out.
  EXPECT_EQ(apiFailure(auth->deleteAccount(kPassword, false)).code(), "sole_owner");
  EXPECT_EQ(apiFailure(auth->deleteAccount("wrong", true)).code(), "validation_failed");
  EXPECT_TRUE(auth->session());
  EXPECT_TRUE(stored());

  std::vector<std::string> deleted = runToCompletion(auth->deleteAccount(kPassword, true));
  EXPECT_EQ(deleted, (std::vector<std::string>{"Shop One", "Shop Two"}));
  EXPECT_EQ(server.requests("POST", "/api/v1/auth/delete-account").back().json().dump(),
            Json({{"password", kPassword}, {"deleteOwnedBusinesses", true}}).dump());
  EXPECT_FALSE(auth->session());
  EXPECT_FALSE(stored());
}

TEST_F(AuthRepositoryTest, AccountDeletionAnswerWithoutListStillSignsOut) {
  // The account is gone once the server has accepted the request, so signing out must not depend
  // on the list. An empty object, a null list and a 204 without a body all give an empty vector.
  for (const Reply& answer :
       {Reply::json(Json::object()), Reply::json(Json{{"deletedBusinesses", nullptr}}),
        Reply::empty(204)}) {
    runToCompletion(auth->login("tester", kPassword));
    server.reply("POST", "/api/v1/auth/delete-account", answer);
    EXPECT_TRUE(runToCompletion(auth->deleteAccount(kPassword, false)).empty());
    EXPECT_FALSE(auth->session());
    EXPECT_FALSE(stored());
  }
}

TEST_F(AuthRepositoryTest, TokensThatCannotBeSentAreRefusedAndSignOutAlwaysForgets) {
  // Whatever the sign-out request meets, this device is signed out.
  for (const Reply& reply : {Reply::text(200, "<html>portal</html>", "text/html"),
                             Reply::redirect("http://example.invalid/", 307),
                             Reply::error(500, "server_error"), Reply::dropped()}) {
    runToCompletion(auth->login("tester", kPassword));
    server.reply("POST", "/api/v1/auth/logout", reply);
    // A page of HTML, a redirect, a server error and a dropped connection all end the same way:
    // logout completes without raising, and both copies of the session are gone.
    runToCompletion(auth->logout());
    EXPECT_FALSE(auth->session()) << reply.status;
    EXPECT_FALSE(stored()) << reply.status;
  }

  // A session stored by an older build with a token that cannot be sent is unreadable: it is
  // deleted and nobody is signed in.
  Json old = storedSession(server.url(), "2026-01-01T00:00:00.000Z");
  // Carriage return and line feed end a header line, so in a bearer header the rest of this token
  // would be read as a header of its own.
  old["accessToken"] = "access\r\nX-Evil: 1";
  storage->values[AuthRepository::kSessionKey] = old.dump();
  auto repository = makeRepository(client);
  EXPECT_EQ(runToCompletion(repository->restore()), std::nullopt);
  EXPECT_FALSE(stored());

  // An answer whose token would break the bearer header open is unusable.
  for (const std::string& bad :
       {std::string("access\r\nX-Evil: 1"), std::string("access\n"), std::string("a\0b", 3)}) {
    // The three tokens hold CR LF, a single trailing LF and a zero byte. The last is built with
    // its length, 3, because a string made from the bare literal would stop at the zero byte and
    // hold just "a".
    Json answer = FakeAccountsServer::authAnswer({"u", "a", "A", {}, "en", false}, bad, "r");
    server.reply("POST", "/api/v1/auth/login", Reply::json(answer));
    // Signing in raises the error, because the user is waiting for an answer, while restore above
    // treats a stored token of this kind as if there were no session.
    EXPECT_THROW(runToCompletion(auth->login("tester", kPassword)), UnusableTokenError);
    EXPECT_FALSE(auth->session());
    EXPECT_FALSE(stored());
  }
}

TEST_F(AuthRepositoryTest, RefusedRenewalSignsOutEvenWhenTheStoreCannotDelete) {
  runToCompletion(auth->login("tester", kPassword));
  serveEcho();
  server.expireAccessToken();
  server.failRefresh(Reply::error(401, "invalid_refresh_token"));
  // Set after the login, so that storing the session worked and it is the deletion that fails.
  storage->failWith = secure_storage::kFailed;

  // The storage error reaches the caller in place of the 401. Memory must be cleared and the
  // callback run all the same, or the application would go on as if signed in.
  EXPECT_THROW(runToCompletion(client.get("/me")), ChannelException);
  EXPECT_FALSE(auth->session());
  EXPECT_EQ(runToCompletion(auth->accessToken()), std::nullopt);
  EXPECT_EQ(expiredCallbacks, 1);
}

TEST_F(AuthRepositoryTest, SignInAndRenewalAreNeverRedirectedToAnotherServer) {
  TestServer other;
  // This server answers any request with usable tokens, so a redirect that was followed would
  // succeed and show up as an "other-" token.
  other.on("*", "*", [](const RecordedRequest&) {
    return Reply::json(TestServer::authAnswer("other-access", "other-refresh"));
  });
  // Status 307 asks for the same method and body to be sent again, so following it would pass the
  // password on to the second server.
  server.reply("POST", "/api/v1/auth/login",
               Reply::redirect(other.url() + "/api/v1/auth/login", 307));
  EXPECT_EQ(apiFailure(auth->login("tester", kPassword)).code(), "http_307");
  EXPECT_FALSE(auth->session());
  EXPECT_FALSE(stored());

  FakeAccountsServer again(server);  // the real sign-in endpoint again
  // The second fake keeps its own accounts, so "tester" has to be added again before the login.
  again.addAccount({"user-1", "tester", "Test User", std::nullopt, "en", false}, kPassword);
  runToCompletion(auth->login("tester", kPassword));
  server.failRefresh(Reply::redirect(other.url() + "/api/v1/auth/refresh", 307));
  EXPECT_FALSE(runToCompletion(auth->refresh()));

  EXPECT_TRUE(other.requests().empty());
  // The test leaves open whether a redirected renewal ends the session. It demands that no token
  // of the other server gets into memory or, below, into storage.
  EXPECT_FALSE(auth->session() && auth->session()->refreshToken == "other-refresh");
  if (stored()) {
    EXPECT_EQ(storage->values[AuthRepository::kSessionKey].find("other-"), std::string::npos);
  }
}

// ---- restore
// --------------------------------------------------------------------------------------

TEST_F(AuthRepositoryTest, RestoreKeepsOnlyReadableUnexpiredSessionsOfThisServer) {
  // One stored text and what restore should make of it: whether a session comes back, and whether
  // the text is still there afterwards. The two differ for a session that belongs elsewhere.
  struct Case {
    const char* what;
    std::string text;
    bool restored;
    bool keptStored;
  };
  const std::string url = server.url();
  // The clock stands at 12:00:00, so a refresh expiry of 12:00:01 is still good and 11:59:59 is
  // past. The access token of the first case ran out in 2001, which does not matter because it can
  // be renewed.
  const std::vector<Case> cases = {
      {"valid, access token long expired",
       storedSession(url, "2025-03-01T12:00:01.000Z", "2001-01-01T00:00:00.000Z").dump(), true,
       true},
      {"refresh token expired a second ago", storedSession(url, "2025-03-01T11:59:59.000Z").dump(),
       false, false},
      {"not JSON", "{not json", false, false},
      {"a time that is not ISO-8601", storedSession(url, "tomorrow").dump(), false, false},
      {"another server's session",
       storedSession("https://other.example.com", "2026-01-01T00:00:00.000Z").dump(), false, true},
      {"a session that names no server",
       [&] {
         // Without an address the session cannot be matched to this server, so it is not used. It
         // stays in storage, unlike text that is expired or unreadable, which is deleted.
         Json session = storedSession(url, "2026-01-01T00:00:00.000Z");
         session.erase("serverUrl");
         return session.dump();
       }(),
       false, true},
  };
  for (const Case& c : cases) {
    storage->values[AuthRepository::kSessionKey] = c.text;
    // A new repository for each case, so that a session restored by the first one cannot still be
    // in memory for the next.
    auto repository = makeRepository(client);
    std::optional<Session> session = runToCompletion(repository->restore());
    EXPECT_EQ(session.has_value(), c.restored) << c.what;
    EXPECT_EQ(repository->session().has_value(), c.restored) << c.what;
    EXPECT_EQ(stored(), c.keptStored) << c.what;
  }
}

TEST_F(AuthRepositoryTest, RestoreOfTheWrongShapeRaisesAndKeepsTheText) {
  Json session = storedSession(server.url(), "2026-01-01T00:00:00.000Z");
  session.erase("accessToken");
  // All three are valid JSON but not a session: an object without its access token, an array and a
  // plain string. This raises and keeps the text, where text that is not JSON is deleted and gives
  // no session.
  for (const std::string& text : {session.dump(), std::string("[1, 2]"), std::string("\"x\"")}) {
    storage->values[AuthRepository::kSessionKey] = text;
    EXPECT_THROW(runToCompletion(auth->restore()), json::JsonReadError) << text;
    EXPECT_EQ(storage->values[AuthRepository::kSessionKey], text);
  }
}

TEST_F(AuthRepositoryTest, NoServerMeansTheStoredSessionIsNeitherReadNorDeleted) {
  // With a server configured this text would be deleted on restore, so its survival shows that
  // nothing looked at it. The read count of 0 confirms that.
  storage->values[AuthRepository::kSessionKey] = "{not json";
  auto repository = makeRepository(ApiClient::unconfigured());
  EXPECT_EQ(runToCompletion(repository->restore()), std::nullopt);
  EXPECT_EQ(storage->reads, 0);
  EXPECT_TRUE(stored());
}

// ---- tokens stay with the server that issued them
// -------------------------------------------------

TEST_F(AuthRepositoryTest, ASessionIsNeverSentToAnotherServer) {
  runToCompletion(auth->login("tester", kPassword));
  const std::string storedText = storage->values.at(AuthRepository::kSessionKey);

  // The server address changed (a new setting, or a restored backup naming another server).
  TestServer other;
  other.on("GET", "/api/v1/me", [](const RecordedRequest& r) {
    return Reply::json(Json{{"authorization", r.header("Authorization").value_or("")}});
  });
  other.on("POST", "/api/v1/auth/logout", [](const RecordedRequest&) { return Reply::empty(); });
  ApiClient otherClient(other.url(), quickClientOptions());
  // Shares the store with the first repository but talks to the other server, as after a restart
  // with a changed address.
  auto onOther = makeRepository(otherClient);

  EXPECT_EQ(runToCompletion(onOther->restore()), std::nullopt);
  EXPECT_EQ(runToCompletion(onOther->accessToken()), std::nullopt);
  EXPECT_FALSE(runToCompletion(onOther->refresh()));
  EXPECT_EQ(runToCompletion(otherClient.get("/me"))["authorization"], "");
  // The text must be unchanged, since the session is still good on the server that issued it, as
  // the end of the test shows.
  EXPECT_EQ(storage->values.at(AuthRepository::kSessionKey), storedText);
  // Looks through all the other server received, for the refresh token in a body and for a bearer
  // header.
  for (const RecordedRequest& request : other.requests()) {
    EXPECT_EQ(request.body.find("refresh-1"), std::string::npos) << request.target;
    EXPECT_EQ(request.header("Authorization"), std::nullopt) << request.target;
  }

  // Back on the server that issued it, the session is found again.
  auto again = makeRepository(client);
  // ASSERT stops the test here if nothing was restored, because the next line reads through the
  // optional.
  ASSERT_TRUE(runToCompletion(again->restore()).has_value());
  EXPECT_EQ(again->session()->accessToken, "access-1");
}

}  // namespace
