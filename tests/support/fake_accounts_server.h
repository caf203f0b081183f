// FakeAccountsServer: the account and business endpoints of the server, played on a TestServer.
//
// It keeps accounts (user profile and password) and signs them in with real bearer tokens of the
// TestServer (enableBearerTokens), so every later request is checked for the current access
// token, and a 401 leads to the TestServer's refresh endpoint. The endpoints below "/auth/" that
// need a signed-in user check the bearer token themselves.
//
//   TestServer server;
//   FakeAccountsServer accounts(server);
//   accounts.addAccount({.id = "user-1", .userName = "tester", .fullName = "Test User"},
//                       "Secret-Pass-1");
//   accounts.setBusinesses({FakeAccountsServer::business("b-1", "Shop", "AFN")});
//
// Endpoints (under "/api/v1"):
//   POST /auth/login            user name and password known: 200 auth answer (new token pair
//                               "access-N"/"refresh-N"); otherwise 401 "invalid_credentials"
//   POST /auth/register         409 "username_taken" for a known name; else 201 the new user
//   POST /auth/logout           204 (bearer checked)
//   POST /auth/change-password  wrong current password: 400 "validation_failed" with the field
//                               error "currentPassword"; else a new token pair, the flag
//                               mustChangePassword cleared
//   POST /auth/delete-account   wrong password: 400 "validation_failed" ("password"); owned
//                               businesses without "deleteOwnedBusinesses": 409 "sole_owner";
//                               else 200 {"deletedBusinesses": [{"id", "name"}, ...]}
//   GET  /businesses            the businesses set by setBusinesses
//   GET  /currencies            the catalogue set by setCatalogue (404 until one is set)
// Tests may register their own handlers on the TestServer afterwards; the newest one wins.
//
// Thread-safe: handlers run on the server's threads.
#pragma once

#include "support/test_server.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::testing {

class FakeAccountsServer {
 public:
  struct User {
    std::string id;
    std::string userName;
    std::string fullName;
    std::optional<std::string> email;
    std::string preferredLanguage = "en";
    bool mustChangePassword = false;
  };

  explicit FakeAccountsServer(TestServer& server);

  // `ownedBusinesses` are the names the account's deletion reports.
  void addAccount(User user, std::string password, std::vector<std::string> ownedBusinesses = {});
  void setBusinesses(std::vector<nlohmann::ordered_json> businesses);
  void setCatalogue(const nlohmann::ordered_json& currencies);

  // A business object as the server sends it.
  static nlohmann::ordered_json business(const std::string& id, const std::string& name,
                                         const std::string& baseCurrencyCode,
                                         const std::string& roleName = "Owner",
                                         std::vector<std::string> permissions = {"business.read"});
  static nlohmann::ordered_json userJson(const User& user);
  // An auth answer for this user and token pair (tokens valid until 2099).
  static nlohmann::ordered_json authAnswer(const User& user, const std::string& access,
                                           const std::string& refresh);

  std::optional<std::string> passwordOf(const std::string& userName) const;
  bool hasAccount(const std::string& userName) const;

 private:
  struct Account {
    User user;
    std::string password;
    std::vector<std::string> ownedBusinesses;
  };

  Reply login(const RecordedRequest& request);
  Reply registerAccount(const RecordedRequest& request);
  Reply logout(const RecordedRequest& request);
  Reply changePassword(const RecordedRequest& request);
  Reply deleteAccount(const RecordedRequest& request);
  bool bearerValid(const RecordedRequest& request) const;
  // Issues a new token pair on the TestServer and answers with it.
  Reply signIn(const User& user);

  TestServer& server_;
  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;   // by user name
  std::optional<std::string> signedIn_;       // user name of the last sign-in
  std::string businessesText_ = "[]";         // JSON text of the business list
  std::optional<std::string> catalogueText_;  // JSON text of the catalogue
  int generation_ = 0;
};

}  // namespace quenvar::testing
