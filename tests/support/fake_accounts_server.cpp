/*
 * Plays the account part of the API on a loopback TestServer, with handlers registered in the
 * constructor. Tests fill in accounts, businesses and currencies, and the handlers answer from
 * that state under mutex_. A successful login or password change ends in signIn, which notes the
 * user and gives the server a new token pair. Sign-out, password change and account deletion first
 * compare the request's bearer token with the current pair. There is one session at a time:
 * signedIn_ names the user who signed in last.
 */
#include "support/fake_accounts_server.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace quenvar::testing {

using Json = nlohmann::ordered_json;

namespace {

// The errors entry maps a field name to a list of messages, for example {"currentPassword":
// ["Invalid"]}, so a client can tell which input was refused.
Reply fieldError(int status, const std::string& code, const std::string& field) {
  return Reply::json(
      Json{{"code", code}, {"title", "Invalid"}, {"errors", {{field, Json::array({"Invalid"})}}}},
      status);
}

// Text that cannot be parsed and JSON that is not an object both give nullopt. The handlers answer
// that with 400 and can otherwise rely on having an object.
std::optional<Json> bodyOf(const RecordedRequest& request) {
  try {
    Json body = request.json();
    if (body.is_object()) return body;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// A missing key and a value of another type both read as an empty string: {"userName": 5} gives
// "". Handlers therefore need no type checks of their own.
std::string text(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The handlers capture this, so the object has to stay alive and in place for as long as the
// server may receive requests.
FakeAccountsServer::FakeAccountsServer(TestServer& server) : server_(server) {
  server_.on("POST", "/api/v1/auth/login", [this](const RecordedRequest& r) { return login(r); });
  server_.on("POST", "/api/v1/auth/register",
             [this](const RecordedRequest& r) { return registerAccount(r); });
  server_.on("POST", "/api/v1/auth/logout", [this](const RecordedRequest& r) { return logout(r); });
  server_.on("POST", "/api/v1/auth/change-password",
             [this](const RecordedRequest& r) { return changePassword(r); });
  server_.on("POST", "/api/v1/auth/delete-account",
             [this](const RecordedRequest& r) { return deleteAccount(r); });
  server_.on("GET", "/api/v1/businesses", [this](const RecordedRequest&) {
    std::lock_guard lock(mutex_);
    // The list is kept as text and parsed for each answer, so no JSON value is shared with the
    // test that set it.
    return Reply::json(Json::parse(businessesText_));
  });
  server_.on("GET", "/api/v1/currencies", [this](const RecordedRequest&) {
    std::lock_guard lock(mutex_);
    // Until setCatalogue is called there is no catalogue, and the request is answered with 404
    // rather than an empty list.
    if (!catalogueText_) return Reply::error(404, "not_found");
    return Reply::json(Json::parse(*catalogueText_));
  });
}

void FakeAccountsServer::addAccount(User user, std::string password,
                                    std::vector<std::string> ownedBusinesses) {
  std::lock_guard lock(mutex_);
  // The name is copied first because user is moved from in the next statement, where the map key
  // is still needed. Adding a name a second time replaces the account.
  std::string name = user.userName;
  accounts_[name] = Account{std::move(user), std::move(password), std::move(ownedBusinesses)};
}

void FakeAccountsServer::setBusinesses(std::vector<Json> businesses) {
  Json list = Json::array();
  for (auto& business : businesses) list.push_back(std::move(business));
  // The lock is taken after the list is built, so it covers just the replacement of the text.
  std::lock_guard lock(mutex_);
  businessesText_ = list.dump();
}

void FakeAccountsServer::setCatalogue(const Json& currencies) {
  std::lock_guard lock(mutex_);
  catalogueText_ = currencies.dump();
}

Json FakeAccountsServer::business(const std::string& id, const std::string& name,
                                  const std::string& baseCurrencyCode, const std::string& roleName,
                                  std::vector<std::string> permissions) {
  return Json{{"id", id},
              {"name", name},
              {"baseCurrencyCode", baseCurrencyCode},
              {"roleName", roleName},
              {"permissions", permissions}};
}

Json FakeAccountsServer::userJson(const User& user) {
  return Json{{"id", user.id},
              {"userName", user.userName},
              {"fullName", user.fullName},
              {"email", user.email ? Json(*user.email) : Json(nullptr)},
              {"preferredLanguage", user.preferredLanguage},
              {"mustChangePassword", user.mustChangePassword}};
}

// Both expiry times lie far ahead, so the tokens do not run out during a test.
Json FakeAccountsServer::authAnswer(const User& user, const std::string& access,
                                    const std::string& refresh) {
  return Json{{"user", userJson(user)},
              {"accessToken", access},
              {"accessTokenExpiresAt", "2099-01-01T00:00:00.000Z"},
              {"refreshToken", refresh},
              {"refreshTokenExpiresAt", "2099-02-01T00:00:00.000Z"}};
}

// Gives the password as it is now, including one set through changePassword; nullopt means there
// is no such account.
std::optional<std::string> FakeAccountsServer::passwordOf(const std::string& userName) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userName);
  if (it == accounts_.end()) return std::nullopt;
  return it->second.password;
}

bool FakeAccountsServer::hasAccount(const std::string& userName) const {
  std::lock_guard lock(mutex_);
  return accounts_.count(userName) != 0;
}

bool FakeAccountsServer::bearerValid(const RecordedRequest& request) const {
  // A missing header compares unequal and is refused. The comparison uses the server's current
  // pair, so an access token from before the last signIn no longer passes.
  return request.header("Authorization") == "Bearer " + server_.tokens().access;
}

// Callers let go of mutex_ before calling this, since it takes the lock itself. The tokens carry
// the raised counter: going from 1 to 2 gives access-2 and refresh-2, so each sign-in can be told
// from the one before.
Reply FakeAccountsServer::signIn(const User& user) {
  int generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
    signedIn_ = user.userName;
  }
  const std::string access = "access-" + std::to_string(generation);
  const std::string refresh = "refresh-" + std::to_string(generation);
  server_.enableBearerTokens(access, refresh);
  return Reply::json(authAnswer(user, access, refresh));
}

Reply FakeAccountsServer::login(const RecordedRequest& request) {
  auto body = bodyOf(request);
  if (!body) return Reply::error(400, "validation_failed");
  std::optional<User> user;
  {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(text(*body, "userName"));
    if (it != accounts_.end() && it->second.password == text(*body, "password")) {
      // The user is copied out under the lock, so signIn can work after the lock is released.
      user = it->second.user;
    }
  }
  // An unknown name and a wrong password get the same answer.
  if (!user) return Reply::error(401, "invalid_credentials", "Invalid credentials");
  return signIn(*user);
}

// Registration creates the account and answers 201 with the user, but gives no tokens; the client
// has to log in afterwards.
Reply FakeAccountsServer::registerAccount(const RecordedRequest& request) {
  auto body = bodyOf(request);
  if (!body) return Reply::error(400, "validation_failed");
  User user;
  user.userName = text(*body, "userName");
  user.fullName = text(*body, "fullName");
  if (auto email = body->find("email"); email != body->end() && email->is_string()) {
    user.email = email->get<std::string>();
  }
  user.preferredLanguage = text(*body, "preferredLanguage");
  // One lock covers both the check for the name and the insertion, so two requests for the same
  // name cannot both succeed.
  std::lock_guard lock(mutex_);
  if (accounts_.count(user.userName)) return Reply::error(409, "username_taken");
  // The number comes from the count before insertion: with two accounts present the new id is
  // user-102.
  user.id = "user-" + std::to_string(accounts_.size() + 100);
  accounts_[user.userName] = Account{user, text(*body, "password"), {}};
  return Reply::json(userJson(user), 201);
}

Reply FakeAccountsServer::logout(const RecordedRequest& request) {
  if (!bearerValid(request)) return Reply::error(401, "unauthorized");
  return Reply::empty(204);
}

Reply FakeAccountsServer::changePassword(const RecordedRequest& request) {
  if (!bearerValid(request)) return Reply::error(401, "unauthorized");
  auto body = bodyOf(request);
  if (!body) return Reply::error(400, "validation_failed");
  User user;
  {
    std::lock_guard lock(mutex_);
    // The count check comes before operator[], which would otherwise create an empty account for
    // an unknown name.
    if (!signedIn_ || !accounts_.count(*signedIn_)) return Reply::error(401, "unauthorized");
    Account& account = accounts_[*signedIn_];
    if (account.password != text(*body, "currentPassword")) {
      // A wrong current password is a 400 that names the field; 401 here stands for a missing
      // session or a token that does not match.
      return fieldError(400, "validation_failed", "currentPassword");
    }
    account.password = text(*body, "newPassword");
    account.user.mustChangePassword = false;
    user = account.user;
  }
  // The copy made under the lock is used here. The new token pair replaces the one this request
  // was sent with.
  return signIn(user);
}

Reply FakeAccountsServer::deleteAccount(const RecordedRequest& request) {
  if (!bearerValid(request)) return Reply::error(401, "unauthorized");
  auto body = bodyOf(request);
  if (!body) return Reply::error(400, "validation_failed");
  // Only the JSON value true counts; a missing key, the text "true" or the number 1 leaves it
  // false.
  const bool deleteOwned =
      body->contains("deleteOwnedBusinesses") && body->at("deleteOwnedBusinesses") == true;
  std::lock_guard lock(mutex_);
  if (!signedIn_ || !accounts_.count(*signedIn_)) return Reply::error(401, "unauthorized");
  Account& account = accounts_[*signedIn_];
  if (account.password != text(*body, "password")) {
    return fieldError(400, "validation_failed", "password");
  }
  // Reached after the password check, so a wrong password is reported first even when the account
  // owns businesses.
  if (!account.ownedBusinesses.empty() && !deleteOwned) return Reply::error(409, "sole_owner");
  Json deleted = Json::array();
  int index = 0;
  for (const auto& name : account.ownedBusinesses) {
    // Accounts hold only business names, so ids are made up from 1: two businesses become
    // deleted-1 and deleted-2.
    deleted.push_back(Json{{"id", "deleted-" + std::to_string(++index)}, {"name", name}});
  }
  // The answer's list is built before this point because account refers into the map and is
  // invalid after the erase. signedIn_ is cleared last, as the erase still reads it.
  accounts_.erase(*signedIn_);
  signedIn_.reset();
  return Reply::json(Json{{"deletedBusinesses", deleted}});
}

}  // namespace quenvar::testing
