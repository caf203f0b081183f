/*
 * Keeps the full details of each business as JSON text by id, with the logos beside them, and
 * serves and edits both over HTTP. Adding, creating or updating a business first changes the
 * details under mutex_ and then calls publishList, which derives the short list and hands it to
 * the FakeAccountsServer. Creation goes through add, so seeded and posted businesses are stored
 * alike. Functions that lock mutex_ themselves are called after the caller's own lock has ended.
 */
#include "support/fake_business_profiles.h"

#include "core/business_summary.h"

#include <nlohmann/json.hpp>

namespace quenvar::testing {

using Json = nlohmann::ordered_json;

// Both servers are used by reference and the handlers capture `this`, so all three objects have to
// live while requests may arrive.
FakeBusinessProfiles::FakeBusinessProfiles(TestServer& server, FakeAccountsServer& accounts)
    : server_(server), accounts_(accounts) {
  server_.on("POST", "/api/v1/businesses", [this](const RecordedRequest& r) { return create(r); });
  server_.on("GET", "/api/v1/businesses/:id", [this](const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    auto it = details_.find(r.params.at("id"));
    if (it == details_.end()) return Reply::error(404, "not_found");
    return Reply::json(Json::parse(it->second));
  });
  server_.on("PUT", "/api/v1/businesses/:id", [this](const RecordedRequest& r) { return update(r); });
  server_.on("GET", "/api/v1/businesses/:id/logo", [this](const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    auto it = logos_.find(r.params.at("id"));
    if (it == logos_.end()) return Reply::error(404, "not_found");
    return Reply::text(200, it->second, "image/png");
  });
  server_.on("PUT", "/api/v1/businesses/:id/logo", [this](const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    const std::string id = r.params.at("id");
    auto it = details_.find(id);
    // An unknown id gets the same 400 as a malformed upload; exactly one part, named "file", is
    // accepted.
    if (it == details_.end() || r.parts.size() != 1 || r.parts.front().name != "file") {
      return Reply::error(400, "validation_failed");
    }
    logos_[id] = r.parts.front().content;
    Json details = Json::parse(it->second);
    // Only the details carry hasLogo, so the published list needs no rebuild.
    details["hasLogo"] = true;
    it->second = details.dump();
    return Reply::empty(204);
  });
}

void FakeBusinessProfiles::add(const Json& business) { add(business, Extra{}); }

// `business` needs id, name, baseCurrencyCode, roleName and permissions, as at() throws on a
// missing key here or in publishList. Adding a known id replaces its details but keeps its place
// in the list.
void FakeBusinessProfiles::add(const Json& business, Extra extra) {
  Json details = business;
  details["fiscalYearStartMonth"] = extra.fiscalYearStartMonth;
  details["phone"] = extra.phone ? Json(*extra.phone) : Json(nullptr);
  details["email"] = extra.email ? Json(*extra.email) : Json(nullptr);
  details["address"] = nullptr;
  details["taxNumber"] = nullptr;
  details["registrationNumber"] = nullptr;
  details["hasLogo"] = false;
  details["hasFinancialData"] = extra.hasFinancialData;
  {
    std::lock_guard lock(mutex_);
    const std::string id = business.at("id").get<std::string>();
    if (!details_.count(id)) order_.push_back(id);
    details_[id] = details.dump();
  }
  publishList();
}

// Throws for an id that was never added.
Json FakeBusinessProfiles::details(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return Json::parse(details_.at(id));
}

std::optional<std::string> FakeBusinessProfiles::logo(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = logos_.find(id);
  if (it == logos_.end()) return std::nullopt;
  return it->second;
}

// Rebuilds the entire list in the order of first addition and passes it on once mutex_ is
// released.
void FakeBusinessProfiles::publishList() {
  std::vector<Json> list;
  {
    std::lock_guard lock(mutex_);
    for (const std::string& id : order_) {
      const Json details = Json::parse(details_.at(id));
      list.push_back(FakeAccountsServer::business(id, details.at("name"),
                                                  details.at("baseCurrencyCode"),
                                                  details.at("roleName"), details.at("permissions")));
    }
  }
  accounts_.setBusinesses(std::move(list));
}

Reply FakeBusinessProfiles::create(const RecordedRequest& request) {
  Json body;
  try {
    body = request.json();
  } catch (const std::exception&) {
    return Reply::error(400, "validation_failed");
  }
  if (!body.is_object() || !body.contains("baseCurrencyCode") ||
      !body.at("baseCurrencyCode").is_string() || !body.contains("name")) {
    return Reply::error(400, "validation_failed");
  }
  std::string id;
  {
    // Locks just for the counter, because add takes the mutex again. The first id is "server-1".
    std::lock_guard lock(mutex_);
    id = "server-" + std::to_string(++created_);
  }
  // The creator becomes an owner holding every code in kAllPermissionCodes.
  std::vector<std::string> every(kAllPermissionCodes.begin(), kAllPermissionCodes.end());
  const Json business = FakeAccountsServer::business(id, body.at("name"),
                                                     body.at("baseCurrencyCode"), "Owner", every);
  add(business);
  return Reply::json(business, 201);
}

Reply FakeBusinessProfiles::update(const RecordedRequest& request) {
  Json body;
  try {
    body = request.json();
  } catch (const std::exception&) {
    return Reply::error(400, "validation_failed");
  }
  const std::string id = request.params.at("id");
  Json details;
  {
    std::lock_guard lock(mutex_);
    auto it = details_.find(id);
    if (it == details_.end()) return Reply::error(404, "not_found");
    details = Json::parse(it->second);
    // A key missing from the body defaults to the stored value and so counts as unchanged. With
    // financial data and "AFN" stored, a body with only a name passes, while one with "USD" is
    // refused before anything is written.
    if (details.at("hasFinancialData") == true &&
        (body.value("baseCurrencyCode", details.at("baseCurrencyCode")) !=
             details.at("baseCurrencyCode") ||
         body.value("fiscalYearStartMonth", details.at("fiscalYearStartMonth")) !=
             details.at("fiscalYearStartMonth"))) {
      return Reply::error(409, "business_has_financial_data");
    }
    // Merges key by key: absent keys keep their values, and an explicit null is stored as null.
    for (const auto& [key, value] : body.items()) details[key] = value;
    it->second = details.dump();
  }
  // The name or currency may have changed, and both appear in the list.
  publishList();
  return Reply::json(details);
}

}  // namespace quenvar::testing
