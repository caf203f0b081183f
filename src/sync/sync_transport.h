// SyncTransport: the server's side of sync, two exchanges below the API base.
//
// - sendChanges: POST "/businesses/{businessId}/sync/push" with {"changes": [...]}; gives the
//   decoded answer ({"results": [...]}).
// - fetchChanges: GET "/businesses/{businessId}/sync/changes?after=<cursor>&limit=<limit>"; gives
//   the decoded answer ({"changes": [...], "lastSequence": n, "hasMore": bool}).
// Every transport or server failure arrives as ApiException. ApiSyncTransport is the one real
// implementation, over the ApiClient (bearer token, one shared refresh, "no_server" without a
// server); the business id is escaped as one path segment.
#pragma once

#include "core/api_client.h"

#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace quenvar {

class SyncTransport {
 public:
  virtual ~SyncTransport() = default;
  virtual QCoro::Task<nlohmann::ordered_json> sendChanges(std::string businessId,
                                                          nlohmann::ordered_json body) = 0;
  virtual QCoro::Task<nlohmann::ordered_json> fetchChanges(std::string businessId,
                                                           std::int64_t after, int limit) = 0;
};

class ApiSyncTransport final : public SyncTransport {
 public:
  explicit ApiSyncTransport(ApiClient client) : client_(std::move(client)) {}

  QCoro::Task<nlohmann::ordered_json> sendChanges(std::string businessId,
                                                  nlohmann::ordered_json body) override;
  QCoro::Task<nlohmann::ordered_json> fetchChanges(std::string businessId, std::int64_t after,
                                                   int limit) override;

  const ApiClient& client() const { return client_; }

 private:
  ApiClient client_;
};

}  // namespace quenvar
