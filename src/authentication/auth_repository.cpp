/*
 * Holds the signed-in session in memory and in the secure store, and obtains, renews and ends it
 * through the server's auth requests. login, changePassword and refresh read a Session from the
 * answer and pass it to save; logout, deleteAccount, a refused refresh and an unusable stored
 * session go through forget. After a start restore must run first, since refresh and accessToken
 * look only at the session in memory. Both use it only when it belongs to the client's server.
 * Coroutines that wait hold a shared pointer to the repository, so it outlives its pending
 * requests.
 */
#include "authentication/auth_repository.h"

#include "core/device_identity.h"
#include "core/secure_store.h"
#include "platform/clock.h"
#include "platform/trim_text.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

namespace quenvar {

// The object has to be owned by a shared_ptr from the start: its coroutines call shared_from_this,
// which throws std::bad_weak_ptr without one.
std::shared_ptr<AuthRepository> AuthRepository::create(
    ApiClient client, std::shared_ptr<SecureStore> secureStore,
    std::shared_ptr<DeviceIdentity> deviceIdentity, std::string appVersion,
    std::shared_ptr<const Clock> clock) {
  return std::make_shared<AuthRepository>(Private{}, std::move(client), std::move(secureStore),
                                          std::move(deviceIdentity), std::move(appVersion),
                                          std::move(clock));
}

AuthRepository::AuthRepository(Private, ApiClient client, std::shared_ptr<SecureStore> secureStore,
                               std::shared_ptr<DeviceIdentity> deviceIdentity,
                               std::string appVersion, std::shared_ptr<const Clock> clock)
    : client_(std::move(client)),
      secureStore_(std::move(secureStore)),
      deviceIdentity_(std::move(deviceIdentity)),
      appVersion_(std::move(appVersion)),
      clock_(std::move(clock)) {}

bool AuthRepository::holdsSessionOfThisServer() const {
  // The order counts: session_ is dereferenced only once it is known to hold a value, and a client
  // without a server never matches, not even a session whose address is empty.
  return session_ && client_.isConfigured() && session_->serverUrl == client_.serverUrl();
}

QCoro::Task<json::Json> AuthRepository::deviceInfo() {
  auto self = shared_from_this();
  auto asking = deviceIdentity_->installationId();
  std::string installationId = co_await std::move(asking);
  json::Json device = json::Json::object();
  // The same installation id that refresh sends as "deviceId"; the two must stay alike for the
  // server to see one device.
  device["deviceId"] = installationId;
  device["deviceName"] = DeviceIdentity::deviceName();
  device["platform"] = DeviceIdentity::platform();
  device["appVersion"] = appVersion_;
  co_return device;
}

QCoro::Task<Session> AuthRepository::save(Session session) {
  auto self = shared_from_this();
  // Stored first: a session that could not be kept is not used either.
  auto writing = secureStore_->write(kSessionKey, session.toJsonText());
  co_await std::move(writing);
  // Not reached when the write throws; session_ then still holds whatever it held before.
  session_ = session;
  co_return session;
}

QCoro::Task<void> AuthRepository::forget() {
  auto self = shared_from_this();
  // Cleared before the wait, so an accessToken or refresh call that runs during the removal
  // already finds no session, and a removal that throws still leaves the memory signed out.
  session_.reset();
  auto removing = secureStore_->remove(kSessionKey);
  co_await std::move(removing);
}

QCoro::Task<Session> AuthRepository::login(std::string userName, std::string password) {
  auto self = shared_from_this();
  auto describing = deviceInfo();
  json::Json device = co_await std::move(describing);
  json::Json body = json::Json::object();
  // Only the user name is trimmed; the password goes out exactly as given, since a space may be
  // part of it.
  body["userName"] = trimText(userName);
  body["password"] = password;
  body["device"] = std::move(device);
  auto posting = client_.post("/auth/login", std::move(body), /*authenticated=*/false);
  json::Json answer = co_await std::move(posting);
  // An answer that does not fit throws here, before save, so a session held until now stays as it
  // was in memory and in the store.
  Session session = Session::fromAuthResponse(answer, client_.serverUrl());
  auto saving = save(std::move(session));
  co_return co_await std::move(saving);
}

// Creates the account without signing in: the answer is read as a user profile only and nothing is
// saved, so a login must follow to get a session.
QCoro::Task<UserProfile> AuthRepository::registerAccount(std::string userName, std::string password,
                                                         std::string fullName, std::string email,
                                                         std::string preferredLanguage) {
  auto self = shared_from_this();
  json::Json body = json::Json::object();
  body["userName"] = trimText(userName);
  body["password"] = password;
  body["fullName"] = trimText(fullName);
  const std::string trimmedEmail = trimText(email);
  // An email left empty by the trimming is sent as null, not as an empty text.
  body["email"] = trimmedEmail.empty() ? json::Json(nullptr) : json::Json(trimmedEmail);
  body["preferredLanguage"] = preferredLanguage;
  auto posting = client_.post("/auth/register", std::move(body), /*authenticated=*/false);
  json::Json answer = co_await std::move(posting);
  co_return UserProfile::fromJson(answer);
}

// Gives true when a session of this server is held at the end, renewed here or put in place by a
// sign-in meanwhile. Gives false without such a session, on a network failure and on a refusal. An
// answer of the wrong shape is not turned into false but thrown, and the old session stays.
QCoro::Task<bool> AuthRepository::refresh() {
  auto self = shared_from_this();
  if (!holdsSessionOfThisServer()) co_return false;
  // Copied before the first co_await, because session_ may be emptied or replaced during any wait;
  // the copy later tells whether the session is still the one the request was made for.
  const std::string offered = session_->refreshToken;
  auto asking = deviceIdentity_->installationId();
  std::string installationId = co_await std::move(asking);
  json::Json body = json::Json::object();
  body["refreshToken"] = offered;
  body["deviceId"] = installationId;

  json::Json answer;
  std::optional<ApiException> refused;
  try {
    auto posting = client_.post("/auth/refresh", std::move(body), /*authenticated=*/false);
    answer = co_await std::move(posting);
  } catch (const ApiException& e) {
    // Only noted here and dealt with below, because C++ does not allow co_await inside a catch
    // handler and forgetting the session needs one.
    refused = e;
  }
  // Meanwhile the user may have signed out or in again: an answer for the old tokens is stale.
  const bool sameSession = session_ && session_->refreshToken == offered;
  if (refused) {
    // A network failure says nothing about the token, so the session is kept for a later try.
    if (refused->isNetwork()) co_return false;
    // If token A was offered and the user has signed in again with B meanwhile, the refusal of A
    // must not remove the session of B.
    if (sameSession) {
      auto forgetting = forget();
      co_await std::move(forgetting);
    }
    co_return false;
  }
  // The answer for A is dropped: after a sign-out this gives false, after a new sign-in on this
  // server true, since the caller can go on with B.
  if (!sameSession) co_return holdsSessionOfThisServer();
  Session renewed = Session::fromAuthResponse(answer, client_.serverUrl());
  auto saving = save(std::move(renewed));
  co_await std::move(saving);
  co_return true;
}

QCoro::Task<void> AuthRepository::logout() {
  auto self = shared_from_this();
  // A session of another server is forgotten below without a request, so its refresh token is not
  // sent to this one.
  if (holdsSessionOfThisServer()) {
    json::Json body = json::Json::object();
    body["refreshToken"] = session_->refreshToken;
    try {
      auto posting = client_.post("/auth/logout", std::move(body));
      co_await std::move(posting);
    } catch (const std::exception&) {
      // The request only tells the server; whatever became of it (no connection, a refusal, an
      // answer that is not JSON), this device is signed out all the same.
    }
  }
  auto forgetting = forget();
  co_await std::move(forgetting);
}

// The answer carries a whole new session, which replaces the old one through save. When the
// request throws, the old session stays in use.
QCoro::Task<Session> AuthRepository::changePassword(std::string currentPassword,
                                                    std::string newPassword) {
  auto self = shared_from_this();
  json::Json body = json::Json::object();
  body["currentPassword"] = currentPassword;
  body["newPassword"] = newPassword;
  auto posting = client_.post("/auth/change-password", std::move(body));
  json::Json answer = co_await std::move(posting);
  Session session = Session::fromAuthResponse(answer, client_.serverUrl());
  auto saving = save(std::move(session));
  co_return co_await std::move(saving);
}

QCoro::Task<std::vector<std::string>> AuthRepository::deleteAccount(std::string password,
                                                                    bool deleteOwnedBusinesses) {
  auto self = shared_from_this();
  json::Json body = json::Json::object();
  body["password"] = password;
  body["deleteOwnedBusinesses"] = deleteOwnedBusinesses;
  // Unlike in logout, a failed request is not swallowed: the exception leaves here, and the
  // session stays because the account may still exist.
  auto posting = client_.post("/auth/delete-account", std::move(body));
  json::Json answer = co_await std::move(posting);
  std::vector<std::string> deleted;
  // A null answer, or an object without "deletedBusinesses", gives an empty list. Otherwise each
  // entry must be an object with a text "name": [{"name": "Shop"}] gives "Shop".
  if (!answer.is_null()) {
    json::requireObject(answer, "account deletion answer");
    if (const json::Json* list = json::optionalField(answer, "deletedBusinesses")) {
      if (!list->is_array()) {
        throw json::JsonReadError("\"deletedBusinesses\": expected array, got " +
                                  json::typeName(*list));
      }
      for (const json::Json& entry : *list) {
        deleted.push_back(
            json::requireString(json::requireObject(entry, "deleted business"), "name"));
      }
    }
  }
  auto forgetting = forget();
  co_await std::move(forgetting);
  co_return deleted;
}

QCoro::Task<std::optional<Session>> AuthRepository::restore() {
  auto self = shared_from_this();
  // Without a server there is nobody to send a session to; leave it where it is.
  if (!client_.isConfigured()) co_return std::nullopt;
  auto reading = secureStore_->read(kSessionKey);
  std::optional<std::string> text = co_await std::move(reading);
  if (!text) co_return std::nullopt;

  // Text that is not JSON, or a time that is not ISO-8601, is unreadable and goes; a wrong shape
  // (a missing key, a value of another type) is raised and the text stays.
  std::optional<json::Json> parsed;
  try {
    parsed = json::parse(*text);
  } catch (const json::JsonReadError&) {
  }
  std::optional<Session> stored;
  if (parsed) {
    // UnusableTokenError is a kind of JsonReadError. Only the narrower type is caught, so a plain
    // JsonReadError passes on to the caller; catching the base class would have the text removed
    // as well.
    try {
      stored = Session::fromStoredJson(*parsed);
    } catch (const DateTimeFormatError&) {
    } catch (const UnusableTokenError&) {
      // Kept by an older build; it could never be sent, nor signed out of.
    }
  }
  const bool unreadable = !stored;
  const DateTime now = DateTime::fromTimePoint(clock_->now());
  // `unreadable` is tested first, because `stored` is empty then. The refresh token's time
  // decides, since an expired access token can still be renewed. This comes before the comparison
  // of servers, so an expired session of another server is removed too.
  if (unreadable || stored->refreshTokenExpiresAt.isBefore(now)) {
    auto forgetting = forget();
    co_await std::move(forgetting);
    co_return std::nullopt;
  }
  // A session of another server stays stored for that server but is not used here.
  if (stored->serverUrl != client_.serverUrl()) co_return std::nullopt;
  // Only the memory is set; the text just read is already in the store, so save is not needed.
  session_ = *stored;
  co_return stored;
}

QCoro::Task<std::optional<std::string>> AuthRepository::accessToken() {
  std::optional<std::string> token;
  // Taken from memory without a look at its expiry time; without a session of this server the
  // result is empty.
  if (holdsSessionOfThisServer()) token = session_->accessToken;
  co_return token;
}

QCoro::Task<void> AuthRepository::onSessionExpired() {
  auto self = shared_from_this();
  // Reports only when the session is already gone, as after a refused refresh. A refresh that
  // failed on the network keeps session_, so the callback is not run then.
  if (!session_ && sessionExpired_) sessionExpired_();
  co_return;
}

void AuthRepository::setSessionExpiredCallback(std::function<void()> callback) {
  // Replaces the callback set before; an empty function turns the report off, as onSessionExpired
  // tests for it.
  sessionExpired_ = std::move(callback);
}

}  // namespace quenvar
