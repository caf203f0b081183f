// FakeBusinessProfiles: the business endpoints beyond the list, played on a TestServer beside a
// FakeAccountsServer (which answers the list itself):
//   POST /businesses            a new business (id "server-N", role "Owner", every permission);
//                               it joins the list of the accounts server; 400
//                               "validation_failed" without a "baseCurrencyCode" text
//   GET  /businesses/:id        its details, 404 "not_found" for an unknown id
//   PUT  /businesses/:id        the body's fields replace the details; the details back
//   GET  /businesses/:id/logo   the stored picture (image/png), 404 without one
//   PUT  /businesses/:id/logo   the part "file" becomes the picture; "hasLogo" becomes true
//
//   FakeBusinessProfiles profiles(server, accounts);
//   profiles.add(FakeAccountsServer::business("b-1", "Shop", "AFN"), {.hasFinancialData = true});
//
// Thread-safe: handlers run on the server's threads.
#pragma once

#include "support/fake_accounts_server.h"
#include "support/test_server.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::testing {

class FakeBusinessProfiles {
 public:
  struct Extra {
    int fiscalYearStartMonth = 1;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    bool hasFinancialData = false;
  };

  FakeBusinessProfiles(TestServer& server, FakeAccountsServer& accounts);

  // A business of the list (as FakeAccountsServer::business makes it) with its details.
  void add(const nlohmann::ordered_json& business, Extra extra);
  void add(const nlohmann::ordered_json& business);
  // The details object of a business as the server sends it (a copy).
  nlohmann::ordered_json details(const std::string& id) const;
  std::optional<std::string> logo(const std::string& id) const;

 private:
  Reply create(const RecordedRequest& request);
  Reply update(const RecordedRequest& request);
  void publishList();

  TestServer& server_;
  FakeAccountsServer& accounts_;
  mutable std::mutex mutex_;
  std::vector<std::string> order_;
  std::map<std::string, std::string> details_;  // JSON text by id
  std::map<std::string, std::string> logos_;
  int created_ = 0;
};

}  // namespace quenvar::testing
