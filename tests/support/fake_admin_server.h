// FakeAdminServer: the administration and currency endpoints of one server business, played on a
// TestServer with state that the requests change.
//
//   TestServer server;
//   FakeAdminServer admin(server, "b-1");
//   admin.setRoles({FakeAdminServer::role(kOwnerRoleId, "Owner", true, {...}, 1), ...});
//   admin.setMembers({FakeAdminServer::member("u-1", "owner", "Owner Name", kOwnerRoleId,
//                                             "Owner", true, true)});
//   admin.addKnownUser("sara", "Sara Ahmadi");
//
// Endpoints (under "/api/v1"; <b> is the business id):
//   GET  /businesses/<b>/members            the members
//   POST /businesses/<b>/members            an existing user: 404 "user_not_found" unless known,
//                                           409 "already_member" when a member; a new user: 409
//                                           "username_taken" when known; else 201 the new member
//   PUT  /businesses/<b>/members/:userId    sets "roleId" (and its name) and "isActive"
//   GET  /businesses/<b>/roles              the roles, memberCount counted from the members
//   POST /businesses/<b>/roles, PUT .../:id a role of the business's own ("role-N" when new)
//   DELETE /businesses/<b>/roles/:id        409 "role_in_use" while a member holds it
//   GET  /permissions                       [{"code": ...}] of setPermissionCodes
//   GET  /devices, POST /devices/:id/revoke the devices; a revoked one gets isRevoked
//   GET  /businesses/<b>/audit-logs         pages of setAuditEntries by "page" and "pageSize"
//   GET  /businesses/<b>/currencies, POST .../currencies, PUT .../currencies/:code/active
//   GET  /businesses/<b>/exchange-rates     pages of the rates of "currencyCode", newest first
//   POST /businesses/<b>/exchange-rates     a new rate, first in its currency's history
// Tests may register their own handlers on the TestServer afterwards; the newest one wins.
// Thread-safe: handlers run on the server's threads.
#pragma once

#include "support/test_server.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quenvar::testing {

class FakeAdminServer {
 public:
  using Json = nlohmann::ordered_json;

  FakeAdminServer(TestServer& server, std::string businessId);

  void setMembers(std::vector<Json> members);
  void setRoles(std::vector<Json> roles);
  void setPermissionCodes(std::vector<std::string> codes);
  void setDevices(std::vector<Json> devices);
  void setAuditEntries(std::vector<Json> entries);
  void setCurrencies(std::vector<Json> currencies);
  void setRates(const std::string& code, std::vector<Json> rates);
  // A user who exists on the server (for "Existing user").
  void addKnownUser(std::string userName, std::string fullName);

  Json members() const;
  Json roles() const;
  Json devices() const;
  Json currencies() const;

  static Json member(const std::string& userId, const std::string& userName,
                     const std::string& fullName, const std::string& roleId,
                     const std::string& roleName, bool active = true, bool current = false);
  static Json role(const std::string& id, const std::string& name, bool isSystem,
                   std::vector<std::string> permissions, std::int64_t memberCount = 0);
  static Json device(const std::string& id, const std::string& name, const std::string& platform,
                     bool revoked = false, bool current = false);
  // Entry `index` of a log: action "update" on a "Party", at 2025-03-01 10:00 UTC.
  static Json auditEntry(int index);
  static Json currency(const std::string& code, const std::string& name, const std::string& symbol,
                       bool isBase, bool isActive, Json latestRate = nullptr);
  static Json rate(const std::string& code, const std::string& base, const std::string& rate,
                   const std::string& date, Json source = nullptr);

 private:
  Reply addMember(const RecordedRequest& request);
  Reply updateMember(const RecordedRequest& request);
  Reply saveRole(const RecordedRequest& request);
  Reply deleteRole(const RecordedRequest& request);
  Reply rolesAnswer() const;
  Reply page(const std::vector<Json>& items, const RecordedRequest& request) const;
  std::string roleName(const std::string& roleId) const;

  TestServer& server_;
  std::string businessId_;
  mutable std::mutex mutex_;
  std::vector<Json> members_;
  std::vector<Json> roles_;
  std::vector<std::string> codes_;
  std::vector<Json> devices_;
  std::vector<Json> audit_;
  std::vector<Json> currencies_;
  std::map<std::string, std::vector<Json>> rates_;
  std::map<std::string, std::string> knownUsers_;  // user name -> full name
  int nextId_ = 1;
};

}  // namespace quenvar::testing
