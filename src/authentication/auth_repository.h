// AuthRepository: the client of the server's account endpoints and the keeper of the signed-in
// Session. It signs in, registers, renews the tokens, signs out, changes the password and deletes
// the account; it writes the session to the secure store under "auth.session" and reads it back at
// start. It is the ApiClient's TokenSource: the client asks it for the bearer token, for a renewal
// after a 401 and tells it when a renewal gave nothing.
//
//   auto auth = AuthRepository::create(client, secureStore, deviceIdentity, "1.0.1", clock);
//   client.setTokenSource(auth);
//   std::optional<Session> restored = co_await auth->restore();
//   Session session = co_await auth->login(" alice ", "Secret-Pass-1");
//
// Requests (all POST under "/api/v1", JSON bodies):
//   login           "/auth/login" (plain): {"userName" trimmed, "password" as typed, "device":
//                   {"deviceId", "deviceName", "platform", "appVersion"}}; the session is saved
//   register        "/auth/register" (plain): {"userName" trimmed, "password", "fullName"
//                   trimmed, "email" trimmed or null when blank, "preferredLanguage"}; nothing
//                   is saved
//   refresh         "/auth/refresh" (plain): {"refreshToken", "deviceId"}
//   logout          "/auth/logout": {"refreshToken"}; any failure of the request is ignored
//   changePassword  "/auth/change-password": {"currentPassword", "newPassword"}; the new session
//                   is saved
//   deleteAccount   "/auth/delete-account": {"password", "deleteOwnedBusinesses"}; gives the
//                   "name" of each entry of the answer's "deletedBusinesses" (none: empty)
//
// Tokens stay with the server that issued them: a session records its server's address, and a
// stored session whose address is not this client's (another server was set up, or a restored
// backup carries another address) is not restored: the user counts as signed out for this server
// and the stored text stays for the server it belongs to. A repository of the unconfigured client
// (no server on this device) neither reads nor deletes the stored session.
//
// Renewal (refresh): no session gives false without a request; new tokens are saved and give
// true; a network failure ("network", "no_server") gives false and keeps the session; any other
// ApiException forgets the session, deletes the stored text and gives false; other failures are
// thrown. An answer that arrives after the session was replaced or dropped meanwhile is not used.
//
// Restore: no stored text gives none; text that is not JSON, a time that is not ISO-8601, or a
// token that could not be sent (a control character in it) is deleted and gives none; a refresh
// token that expired before now is deleted and gives none; any other failure (not an object, a
// missing key, a value of another type) is thrown and the text stays. The access token's expiry is
// never examined.
//
// Sign-out and a refused renewal forget the session in memory before they delete the stored
// text, so a failing secure store cannot keep the user signed in; its failure is raised after.
//
// Failures of login, register, changePassword and deleteAccount reach the caller; nothing is
// saved, forgotten or deleted then. A failure of the secure store itself is raised.
//
// Single-threaded (the UI thread). Always owned by a std::shared_ptr (create()): a call keeps the
// repository alive until it ends.
#pragma once

#include "authentication/auth_models.h"
#include "core/api_client.h"
#include "core/token_source.h"
#include "platform/json_read.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

class Clock;
class DeviceIdentity;
class SecureStore;

class AuthRepository final : public TokenSource,
                             public std::enable_shared_from_this<AuthRepository> {
  struct Private {};

 public:
  static constexpr const char* kSessionKey = "auth.session";

  static std::shared_ptr<AuthRepository> create(ApiClient client,
                                                std::shared_ptr<SecureStore> secureStore,
                                                std::shared_ptr<DeviceIdentity> deviceIdentity,
                                                std::string appVersion,
                                                std::shared_ptr<const Clock> clock);
  AuthRepository(Private, ApiClient client, std::shared_ptr<SecureStore> secureStore,
                 std::shared_ptr<DeviceIdentity> deviceIdentity, std::string appVersion,
                 std::shared_ptr<const Clock> clock);

  QCoro::Task<Session> login(std::string userName, std::string password);
  // ("register" is a keyword.)
  QCoro::Task<UserProfile> registerAccount(std::string userName, std::string password,
                                           std::string fullName, std::string email,
                                           std::string preferredLanguage);
  QCoro::Task<bool> refresh() override;
  QCoro::Task<void> logout();
  QCoro::Task<Session> changePassword(std::string currentPassword, std::string newPassword);
  QCoro::Task<std::vector<std::string>> deleteAccount(std::string password,
                                                      bool deleteOwnedBusinesses);
  QCoro::Task<std::optional<Session>> restore();

  QCoro::Task<std::optional<std::string>> accessToken() override;
  // Calls the session-expired callback when no session is held; otherwise does nothing.
  QCoro::Task<void> onSessionExpired() override;
  void setSessionExpiredCallback(std::function<void()> callback);

  // The session held now, if any.
  const std::optional<Session>& session() const { return session_; }
  const ApiClient& client() const { return client_; }

  // The device block of the sign-in body: {"deviceId", "deviceName", "platform", "appVersion"}.
  QCoro::Task<json::Json> deviceInfo();

 private:
  bool holdsSessionOfThisServer() const;
  QCoro::Task<Session> save(Session session);
  QCoro::Task<void> forget();

  ApiClient client_;
  std::shared_ptr<SecureStore> secureStore_;
  std::shared_ptr<DeviceIdentity> deviceIdentity_;
  std::string appVersion_;
  std::shared_ptr<const Clock> clock_;
  std::optional<Session> session_;
  std::function<void()> sessionExpired_;
};

}  // namespace quenvar
