// FakeAccountingServer: the accounting endpoints of one server business, played on a TestServer,
// for the repository tests and the accounting screens' tests (header only, so both test programs
// of the folder take it without a library of their own).
//
//   TestServer server;
//   FakeAccountingServer books(server, "b-1");
//   books.addAccount(FakeAccountingServer::account("a-1", "1000", "Assets", std::nullopt, true));
//
// Endpoints (under "/api/v1/businesses/<business>/"):
//   GET    accounts                     the accounts in the order added
//   POST   accounts                     blank name or unknown parent: 400 "validation_failed";
//                                       else the new account (id "acc-N") appended
//   POST   journals                     debits != credits: 400 "validation_failed"; else a
//                                       transaction "jv-N" ("Draft" or "Posted" by "post");
//                                       a repeated "clientRequestId" gives the first one again
//   POST   journals/:id/post            unknown: 404 "not_found"; else the status "Posted"
//   DELETE journals/:id                 unknown: 404; else removed (204)
//   GET    reports/trial-balance?asOf=  the answer set for that date (setTrialBalance), else the
//                                       default one
//   GET    accounts/:id/ledger          the answer set for the account, else no lines
//   GET    fiscal-years                 the years in the order added
//   POST   fiscal-years/:id/close       closed already: 409 "year_closed"; else closed
//   POST   revaluations                 {"netDifference": the value set} (absent when none)
// Requests are recorded by the TestServer; tests may register their own handlers afterwards (the
// newest one wins). Thread-safe: handlers run on the server's threads.
#pragma once

#include "platform/decimal.h"
#include "support/test_server.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::testing {

class FakeAccountingServer {
 public:
  using Json = nlohmann::ordered_json;

  FakeAccountingServer(TestServer& server, std::string businessId)
      : base_("/api/v1/businesses/" + businessId + "/") {
    server.on("GET", base_ + "accounts", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      return Reply::json(accounts_);
    });
    server.on("POST", base_ + "accounts",
              [this](const RecordedRequest& r) { return newAccount(r); });
    server.on("POST", base_ + "journals", [this](const RecordedRequest& r) { return journal(r); });
    server.on("POST", base_ + "journals/:id/post", [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      auto it = journals_.find(r.params.at("id"));
      if (it == journals_.end()) return Reply::error(404, "not_found");
      it->second["summary"]["status"] = "Posted";
      return Reply::json(it->second);
    });
    server.on("DELETE", base_ + "journals/:id", [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      if (journals_.erase(r.params.at("id")) == 0) return Reply::error(404, "not_found");
      return Reply::empty();
    });
    server.on("GET", base_ + "reports/trial-balance", [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      auto it = trialBalances_.find(r.queryValue("asOf").value_or(""));
      return Reply::json(it != trialBalances_.end() ? it->second : defaultTrialBalance_);
    });
    server.on("GET", base_ + "accounts/:id/ledger", [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      auto it = ledgers_.find(r.params.at("id"));
      if (it != ledgers_.end()) return Reply::json(it->second);
      return Reply::json(
          Json{{"openingBalance", 0}, {"lines", Json::array()}, {"closingBalance", 0}});
    });
    server.on("GET", base_ + "fiscal-years", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      return Reply::json(years_);
    });
    server.on("POST", base_ + "fiscal-years/:id/close", [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      for (Json& year : years_) {
        if (year["id"] != r.params.at("id")) continue;
        if (year["isClosed"].get<bool>()) return Reply::error(409, "year_closed");
        year["isClosed"] = true;
        return Reply::json(year);
      }
      return Reply::error(404, "not_found");
    });
    server.on("POST", base_ + "revaluations", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      Json answer = Json{{"transactionId", nullptr}};
      if (netDifference_) answer["netDifference"] = *netDifference_;
      return Reply::json(answer);
    });
  }

  static Json account(std::string id, std::string code, std::string name,
                      std::optional<std::string> parent = std::nullopt, bool isGroup = false,
                      Json balance = "0") {
    return Json{{"id", id},
                {"code", code},
                {"name", name},
                {"type", isGroup ? "Group" : "Asset"},
                {"parentAccountId", parent ? Json(*parent) : Json(nullptr)},
                {"isGroup", isGroup},
                {"isSystem", false},
                {"isActive", true},
                {"currencyCode", nullptr},
                {"balance", balance}};
  }

  static Json year(std::string id, std::string name, std::string start, std::string end,
                   int drafts = 0, bool closed = false) {
    return Json{{"id", id},       {"name", name},         {"startDate", start},
                {"endDate", end}, {"draftCount", drafts}, {"isClosed", closed}};
  }

  void addAccount(Json account) {
    std::lock_guard lock(mutex_);
    accounts_.push_back(std::move(account));
  }
  void addYear(Json year) {
    std::lock_guard lock(mutex_);
    years_.push_back(std::move(year));
  }
  void setTrialBalance(std::optional<std::string> asOf, Json answer) {
    std::lock_guard lock(mutex_);
    if (asOf) {
      trialBalances_[*asOf] = std::move(answer);
    } else {
      defaultTrialBalance_ = std::move(answer);
    }
  }
  void setLedger(const std::string& accountId, Json answer) {
    std::lock_guard lock(mutex_);
    ledgers_[accountId] = std::move(answer);
  }
  void setNetDifference(std::optional<Json> value) {
    std::lock_guard lock(mutex_);
    netDifference_ = std::move(value);
  }
  // The journal entry the server holds under `id` (null when none).
  Json journalEntry(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = journals_.find(id);
    return it == journals_.end() ? Json(nullptr) : it->second;
  }
  Json years() const {
    std::lock_guard lock(mutex_);
    return years_;
  }

 private:
  Reply newAccount(const RecordedRequest& r) {
    const Json body = r.json();
    std::lock_guard lock(mutex_);
    bool parentKnown = false;
    for (const Json& a : accounts_) parentKnown |= a["id"] == body["parentAccountId"];
    if (!body["name"].is_string() || body["name"].get<std::string>().empty() || !parentKnown) {
      return Reply::error(400, "validation_failed", "Invalid account");
    }
    const std::string id = "acc-" + std::to_string(accounts_.size() + 1);
    Json created =
        account(id, body["code"].is_string() ? body["code"].get<std::string>() : id, body["name"],
                body["parentAccountId"].get<std::string>(), body["isGroup"].get<bool>());
    accounts_.push_back(created);
    return Reply::json(created, 201);
  }

  Reply journal(const RecordedRequest& r) {
    const Json body = r.json();
    std::lock_guard lock(mutex_);
    const std::string requestId = body.value("clientRequestId", "");
    if (auto it = byRequest_.find(requestId); it != byRequest_.end()) {
      return Reply::json(journals_.at(it->second));
    }
    Decimal debit, credit;
    Json lines = Json::array();
    for (const Json& line : body["lines"]) {
      debit += Decimal::parse(line["debit"].get<std::string>());
      credit += Decimal::parse(line["credit"].get<std::string>());
      lines.push_back(Json{{"accountCode", line["accountId"]},
                           {"accountName", line["accountId"]},
                           {"currencyCode", body["currencyCode"]},
                           {"debit", line["debit"]},
                           {"credit", line["credit"]},
                           {"foreignDebit", line["debit"]},
                           {"foreignCredit", line["credit"]}});
    }
    if (debit != credit || debit.sign() <= 0)
      return Reply::error(400, "validation_failed", "Unbalanced");
    const std::string id = "jv-" + std::to_string(++journalCount_);
    Json summary{{"id", id},
                 {"type", "Journal"},
                 {"status", body["post"].get<bool>() ? "Posted" : "Draft"},
                 {"number", "JV-" + std::to_string(journalCount_)},
                 {"date", body["date"]},
                 {"description", body["description"]},
                 {"currencyCode", body["currencyCode"]},
                 {"exchangeRate", "1"},
                 {"amount", lines.empty() ? Json("0") : lines[0]["debit"]},
                 {"baseAmount", lines.empty() ? Json("0") : lines[0]["debit"]}};
    journals_[id] = Json{{"summary", summary},
                         {"lines", lines},
                         {"allocations", Json::array()},
                         {"attachments", Json::array()},
                         {"invoice", nullptr}};
    byRequest_[requestId] = id;
    return Reply::json(journals_[id], 201);
  }

  const std::string base_;
  mutable std::mutex mutex_;
  Json accounts_ = Json::array();
  Json years_ = Json::array();
  std::map<std::string, Json> trialBalances_;
  Json defaultTrialBalance_ = Json{{"currencyCode", "AFN"},
                                   {"lines", Json::array()},
                                   {"totalDebit", "0"},
                                   {"totalCredit", "0"},
                                   {"isBalanced", true}};
  std::map<std::string, Json> ledgers_;
  std::optional<Json> netDifference_;
  std::map<std::string, Json> journals_;
  std::map<std::string, std::string> byRequest_;
  int journalCount_ = 0;
};

}  // namespace quenvar::testing
