// FakeMigrationServer: the server's side of moving a device book to the server, on a TestServer.
//
// It answers the six requests below "/api/v1/migration/" by the contract the client relies on:
//   preview  {"businessId", "totals"}           -> {"blocker": the blocker set, or null}
//   start    the start body                      -> {} (the business and its accounts are kept)
//   status   ?businessId=                        -> {"status": the status set ("Running")}
//   retry    {"businessId"}                      -> {} (the status becomes "Running")
//   batch    {"businessId", "<kind>": [...]}     -> {} every record kept by kind and "id" (rates by
//                                                   currency and date): a record sent again
//                                                   replaces the one held, never doubles it
//   verify   {"businessId", "expected"}          -> {"verified": true} when the counts held match
//                                                   the expected ones (customers, suppliers,
//                                                   cashAccounts, categories, transactions),
//                                                   else {"verified": false, "differences": [...]}
// holdPreview() keeps every preview request waiting until releasePreview() (or the end of the
// fake), so a test can act while a move is surely still going.
// Faults: dropBatchAnswers(n, after) keeps the batch and then drops the connection for n batches
// after letting `after` pass; setVerdict(json) answers verify with that body instead.
// Handlers run on the server's threads; every method may be called from any thread.
#pragma once

#include "support/test_server.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::testing {

class FakeMigrationServer {
 public:
  explicit FakeMigrationServer(TestServer& server);
  ~FakeMigrationServer();
  FakeMigrationServer(const FakeMigrationServer&) = delete;
  FakeMigrationServer& operator=(const FakeMigrationServer&) = delete;

  void setBlocker(std::optional<std::string> blocker);
  void setStatus(std::string status);
  void setVerdict(const nlohmann::ordered_json& verdict);
  void dropBatchAnswers(int count, int after = 0);
  void holdPreview();
  void releasePreview();
  // How many preview requests arrived.
  int previews() const;

  // The number of records of a kind the server holds, each id once.
  std::size_t held(const std::string& kind) const;
  // How many records arrived for a kind, repeats included.
  std::size_t received(const std::string& kind) const;
  // The kind and size of every batch that reached the server, in order.
  std::vector<std::pair<std::string, std::size_t>> batches() const;
  // The record of a kind with that id, or none.
  std::optional<nlohmann::ordered_json> record(const std::string& kind,
                                               const std::string& id) const;
  std::optional<nlohmann::ordered_json> startBody() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quenvar::testing
