/*
 * Answers the administration requests of one business from JSON objects held in memory. The
 * constructor registers the routes, and each handler runs with mutex_ held, reads or changes the
 * stored vectors and maps, and builds its reply from them. The private helpers therefore take no
 * lock themselves, while the public setters and getters do. The static builders touch no shared
 * state; they give tests and handlers objects with the keys that the lookups here read. Tests
 * normally seed roles, members and known users first, because role names, member counts and
 * conflict answers are worked out from that state.
 */
#include "support/fake_admin_server.h"

#include <algorithm>
#include <utility>

namespace quenvar::testing {

namespace {

using Json = FakeAdminServer::Json;

// Starting from Json::array() makes an empty vector come out as [], where a default Json would be
// null.
Json arrayOf(const std::vector<Json>& items) {
  Json array = Json::array();
  for (const Json& item : items) array.push_back(item);
  return array;
}

// Returns the first match, or items.end(), which callers have to test before dereferencing. Each
// stored object must contain `key`, since operator[] on a const Json does not add a missing one.
// The iterator stays usable only until the vector grows or shrinks.
std::vector<Json>::iterator findBy(std::vector<Json>& items, const char* key,
                                   const std::string& value) {
  return std::find_if(items.begin(), items.end(),
                      [&](const Json& item) { return item[key] == value; });
}

}  // namespace

// The handlers capture `this`, so the object has to stay alive for as long as the TestServer may
// call them.
FakeAdminServer::FakeAdminServer(TestServer& server, std::string businessId)
    : server_(server), businessId_(std::move(businessId)) {
  // Uses the member, because the parameter has already been moved from.
  const std::string base = "/api/v1/businesses/" + businessId_;
  // Wraps a handler so that it runs entirely under mutex_, including the building of the reply.
  // std::mutex is not recursive, so a wrapped handler must not call a public member that locks,
  // such as members() or setRoles().
  auto locked = [this](auto read) {
    return [this, read](const RecordedRequest& request) {
      std::lock_guard lock(mutex_);
      return read(request);
    };
  };
  server_.on("GET", base + "/members",
             locked([this](const RecordedRequest&) { return Reply::json(arrayOf(members_)); }));
  server_.on("POST", base + "/members",
             locked([this](const RecordedRequest& r) { return addMember(r); }));
  server_.on("PUT", base + "/members/:userId",
             locked([this](const RecordedRequest& r) { return updateMember(r); }));
  // Goes through rolesAnswer instead of arrayOf because memberCount has to be computed on each
  // request.
  server_.on("GET", base + "/roles",
             locked([this](const RecordedRequest&) { return rolesAnswer(); }));
  server_.on("POST", base + "/roles",
             locked([this](const RecordedRequest& r) { return saveRole(r); }));
  // Shares saveRole with the POST route; the presence of the "roleId" parameter tells the two
  // apart.
  server_.on("PUT", base + "/roles/:roleId",
             locked([this](const RecordedRequest& r) { return saveRole(r); }));
  server_.on("DELETE", base + "/roles/:roleId",
             locked([this](const RecordedRequest& r) { return deleteRole(r); }));
  server_.on("GET", "/api/v1/permissions", locked([this](const RecordedRequest&) {
               Json codes = Json::array();
               for (const std::string& code : codes_) codes.push_back(Json{{"code", code}});
               return Reply::json(codes);
             }));
  server_.on("GET", "/api/v1/devices",
             locked([this](const RecordedRequest&) { return Reply::json(arrayOf(devices_)); }));
  // The device stays in the list and is only marked, so revoking it a second time answers 204
  // again.
  server_.on("POST", "/api/v1/devices/:id/revoke", locked([this](const RecordedRequest& r) {
               auto device = findBy(devices_, "id", r.params.at("id"));
               if (device == devices_.end()) return Reply::error(404, "not_found");
               (*device)["isRevoked"] = true;
               return Reply::empty(204);
             }));
  server_.on("GET", base + "/audit-logs",
             locked([this](const RecordedRequest& r) { return page(audit_, r); }));
  server_.on("GET", base + "/currencies",
             locked([this](const RecordedRequest&) { return Reply::json(arrayOf(currencies_)); }));
  server_.on(
      "POST", base + "/currencies", locked([this](const RecordedRequest& r) {
        const Json body = r.json();
        const std::string code = body["code"].get<std::string>();
        auto existing = findBy(currencies_, "code", code);
        // A known code is only switched back on, and the name and symbol in the body are ignored.
        // A new one is added active and never as the base currency, with its code standing in for
        // a name or symbol that is not a string.
        if (existing != currencies_.end()) {
          (*existing)["isActive"] = true;
        } else {
          currencies_.push_back(currency(
              code, body["name"].is_string() ? body["name"].get<std::string>() : code,
              body["symbol"].is_string() ? body["symbol"].get<std::string>() : code, false, true));
        }
        return Reply::json(arrayOf(currencies_));
      }));
  server_.on("PUT", base + "/currencies/:code/active", locked([this](const RecordedRequest& r) {
               auto found = findBy(currencies_, "code", r.params.at("code"));
               if (found == currencies_.end()) return Reply::error(404, "not_found");
               // The base currency is refused before the body is read, whichever isActive value is
               // asked for.
               if ((*found)["isBase"] == true) return Reply::error(409, "base_currency_required");
               (*found)["isActive"] = r.json()["isActive"];
               return Reply::json(arrayOf(currencies_));
             }));
  server_.on("GET", base + "/exchange-rates", locked([this](const RecordedRequest& r) {
               // operator[] creates an empty history for a code without rates, so the answer is an
               // empty page with totalCount 0 and not a 404.
               return page(rates_[r.queryValue("currencyCode").value_or("")], r);
             }));
  server_.on("POST", base + "/exchange-rates", locked([this](const RecordedRequest& r) {
               const Json body = r.json();
               const std::string code = body["currencyCode"].get<std::string>();
               auto found = findBy(currencies_, "code", code);
               // The first currency marked isBase supplies the base code; "AFN" is used when none
               // is marked, so rates can be posted without seeding currencies.
               const std::string baseCode = [&] {
                 for (const Json& c : currencies_) {
                   if (c["isBase"] == true) return c["code"].get<std::string>();
                 }
                 return std::string("AFN");
               }();
               Json saved = rate(code, baseCode, body["rate"].get<std::string>(),
                                 body["effectiveDate"].get<std::string>(), body["source"]);
               auto& history = rates_[code];
               // Inserting at the front keeps the newest post first, which page relies on because
               // it does not sort. Effective dates are not compared.
               history.insert(history.begin(), saved);
               // A rate for an unlisted currency is still kept in the history; only the latestRate
               // update is skipped.
               if (found != currencies_.end()) (*found)["latestRate"] = saved;
               return Reply::json(saved, 201);
             }));
}

void FakeAdminServer::setMembers(std::vector<Json> members) {
  std::lock_guard lock(mutex_);
  members_ = std::move(members);
}
void FakeAdminServer::setRoles(std::vector<Json> roles) {
  std::lock_guard lock(mutex_);
  roles_ = std::move(roles);
}
void FakeAdminServer::setPermissionCodes(std::vector<std::string> codes) {
  std::lock_guard lock(mutex_);
  codes_ = std::move(codes);
}
void FakeAdminServer::setDevices(std::vector<Json> devices) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
}
void FakeAdminServer::setAuditEntries(std::vector<Json> entries) {
  std::lock_guard lock(mutex_);
  audit_ = std::move(entries);
}
void FakeAdminServer::setCurrencies(std::vector<Json> currencies) {
  std::lock_guard lock(mutex_);
  currencies_ = std::move(currencies);
}
// Replaces the whole history of one code. Pass the rates newest first, as they are served in the
// given order, and set latestRate on the currency separately, since it is not derived from them
// here.
void FakeAdminServer::setRates(const std::string& code, std::vector<Json> rates) {
  std::lock_guard lock(mutex_);
  rates_[code] = std::move(rates);
}
// A repeated user name overwrites the full name. Members seeded with setMembers do not become
// known users through that call.
void FakeAdminServer::addKnownUser(std::string userName, std::string fullName) {
  std::lock_guard lock(mutex_);
  knownUsers_[std::move(userName)] = std::move(fullName);
}

// Returns a copy taken under the lock, so a test can inspect it while requests keep changing the
// members.
Json FakeAdminServer::members() const {
  std::lock_guard lock(mutex_);
  return arrayOf(members_);
}
// Gives memberCount as stored, whereas the GET route replaces it with a fresh count.
Json FakeAdminServer::roles() const {
  std::lock_guard lock(mutex_);
  return arrayOf(roles_);
}
Json FakeAdminServer::devices() const {
  std::lock_guard lock(mutex_);
  return arrayOf(devices_);
}
Json FakeAdminServer::currencies() const {
  std::lock_guard lock(mutex_);
  return arrayOf(currencies_);
}

Json FakeAdminServer::member(const std::string& userId, const std::string& userName,
                             const std::string& fullName, const std::string& roleId,
                             const std::string& roleName, bool active, bool current) {
  return Json{{"userId", userId},   {"userName", userName},    {"fullName", fullName},
              {"email", nullptr},   {"roleId", roleId},        {"roleName", roleName},
              {"isActive", active}, {"isCurrentUser", current}};
}

Json FakeAdminServer::role(const std::string& id, const std::string& name, bool isSystem,
                           std::vector<std::string> permissions, std::int64_t memberCount) {
  Json codes = Json::array();
  for (auto& code : permissions) codes.push_back(std::move(code));
  return Json{{"id", id},
              {"name", name},
              {"description", nullptr},
              {"isSystem", isSystem},
              {"permissions", codes},
              {"memberCount", memberCount}};
}

Json FakeAdminServer::device(const std::string& id, const std::string& name,
                             const std::string& platform, bool revoked, bool current) {
  return Json{{"id", id},
              {"name", name},
              {"platform", platform},
              {"appVersion", "1.0.1"},
              {"lastSeenAt", "2025-03-01T10:30:00Z"},
              {"isRevoked", revoked},
              {"isCurrent", current}};
}

// The index makes entries distinguishable: 3 gives id 3, entityId "p-3" and newValues {"n":3}.
// That last value is a string holding JSON text, not a nested object.
Json FakeAdminServer::auditEntry(int index) {
  return Json{{"id", index},
              {"timestamp", "2025-03-01T10:00:00Z"},
              {"userName", "owner"},
              {"userFullName", "Owner Name"},
              {"action", "update"},
              {"entityType", "Party"},
              {"entityId", "p-" + std::to_string(index)},
              {"oldValues", nullptr},
              {"newValues", "{\"n\":" + std::to_string(index) + "}"},
              {"ipAddress", nullptr}};
}

Json FakeAdminServer::currency(const std::string& code, const std::string& name,
                               const std::string& symbol, bool isBase, bool isActive,
                               Json latestRate) {
  return Json{{"code", code},
              {"name", name},
              {"symbol", symbol},
              {"decimalPlaces", 2},
              {"isBase", isBase},
              {"isActive", isActive},
              {"latestRate", std::move(latestRate)}};
}

// The id is built from code and date, so "USD" on "2025-03-01" gives "rate-USD-2025-03-01", and
// two rates of one currency on the same day share an id. The value remains a string, which keeps
// its digits exactly as sent.
Json FakeAdminServer::rate(const std::string& code, const std::string& base,
                           const std::string& value, const std::string& date, Json source) {
  return Json{{"id", "rate-" + code + "-" + date},
              {"currencyCode", code},
              {"baseCurrencyCode", base},
              {"rate", value},
              {"effectiveDate", date},
              {"source", std::move(source)}};
}

// Call with mutex_ held. An id without a stored role yields "Viewer", so members can be added
// without seeding roles.
std::string FakeAdminServer::roleName(const std::string& roleId) const {
  for (const Json& role : roles_) {
    if (role["id"] == roleId) return role["name"].get<std::string>();
  }
  return "Viewer";
}

Reply FakeAdminServer::addMember(const RecordedRequest& request) {
  const Json body = request.json();
  const std::string roleId = body["roleId"].get<std::string>();
  std::string userName;
  std::string fullName;
  // A null newUser selects the existing-user branch, which needs existingUserName and takes the
  // full name from knownUsers_.
  if (body["newUser"].is_null()) {
    userName = body["existingUserName"].get<std::string>();
    auto known = knownUsers_.find(userName);
    if (known == knownUsers_.end()) return Reply::error(404, "user_not_found");
    fullName = known->second;
  } else {
    userName = body["newUser"]["userName"].get<std::string>();
    if (knownUsers_.count(userName) != 0) return Reply::error(409, "username_taken");
    fullName = body["newUser"]["fullName"].get<std::string>();
    // Registers the name, so a later request to create the same user gets "username_taken".
    knownUsers_[userName] = fullName;
  }
  if (findBy(members_, "userName", userName) != members_.end()) {
    return Reply::error(409, "already_member");
  }
  // nextId_ is shared with saveRole: if the first addition is "user-1", a role created next
  // becomes "role-2".
  Json added =
      member("user-" + std::to_string(nextId_++), userName, fullName, roleId, roleName(roleId));
  members_.push_back(added);
  return Reply::json(added, 201);
}

// The stored roleName is refreshed together with roleId, because member objects carry their own
// copy of it.
Reply FakeAdminServer::updateMember(const RecordedRequest& request) {
  auto found = findBy(members_, "userId", request.params.at("userId"));
  if (found == members_.end()) return Reply::error(404, "not_found");
  const Json body = request.json();
  (*found)["roleId"] = body["roleId"];
  (*found)["roleName"] = roleName(body["roleId"].get<std::string>());
  (*found)["isActive"] = body["isActive"];
  return Reply::json(*found);
}

Reply FakeAdminServer::rolesAnswer() const {
  Json answer = Json::array();
  // Iterates by value on purpose: the count goes into the copy and the stored role keeps its own.
  // Inactive members are counted too.
  for (Json role : roles_) {
    role["memberCount"] = std::count_if(members_.begin(), members_.end(),
                                        [&](const Json& m) { return m["roleId"] == role["id"]; });
    answer.push_back(role);
  }
  return Reply::json(answer);
}

Reply FakeAdminServer::saveRole(const RecordedRequest& request) {
  const Json body = request.json();
  auto id = request.params.find("roleId");
  // Without a "roleId" parameter a new id is drawn from nextId_; with one, the counter is left
  // alone. The object is built afresh, so on PUT it replaces the old role whole, with isSystem
  // false and a stored memberCount of 0.
  Json saved = role(id != request.params.end() ? id->second : "role-" + std::to_string(nextId_++),
                    body["name"].get<std::string>(), false,
                    body["permissions"].get<std::vector<std::string>>());
  saved["description"] = body["description"];
  if (id != request.params.end()) {
    auto found = findBy(roles_, "id", id->second);
    if (found == roles_.end()) return Reply::error(404, "not_found");
    *found = saved;
  } else {
    roles_.push_back(saved);
  }
  return Reply::json(saved, id != request.params.end() ? 200 : 201);
}

Reply FakeAdminServer::deleteRole(const RecordedRequest& request) {
  const std::string id = request.params.at("roleId");
  // This check comes before the lookup, so an id that a member holds answers 409 even when no such
  // role is stored.
  if (findBy(members_, "roleId", id) != members_.end()) return Reply::error(409, "role_in_use");
  auto found = findBy(roles_, "id", id);
  if (found == roles_.end()) return Reply::error(404, "not_found");
  roles_.erase(found);
  return Reply::empty(204);
}

// Pages count from 1. With 120 items and a size of 50, page 2 covers indexes 50 to 99, page 3
// stops at 119 through the std::min, and page 4 is empty while totalCount still says 120.
// std::stoi throws when a parameter is not a number.
Reply FakeAdminServer::page(const std::vector<Json>& items, const RecordedRequest& request) const {
  const int pageNumber = std::stoi(request.queryValue("page").value_or("1"));
  const int size = std::stoi(request.queryValue("pageSize").value_or("50"));
  Json pageItems = Json::array();
  for (int i = (pageNumber - 1) * size;
       i < std::min<int>(pageNumber * size, static_cast<int>(items.size())); ++i) {
    pageItems.push_back(items[static_cast<std::size_t>(i)]);
  }
  return Reply::json(Json{{"items", pageItems},
                          {"page", pageNumber},
                          {"pageSize", size},
                          {"totalCount", items.size()}});
}

}  // namespace quenvar::testing
