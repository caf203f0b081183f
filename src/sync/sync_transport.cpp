/*
 * Maps both sync exchanges onto ApiClient requests. Neither method is a coroutine: each builds its
 * path and returns the client's own task.
 */
#include "sync/sync_transport.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace quenvar {

QCoro::Task<nlohmann::ordered_json> ApiSyncTransport::sendChanges(std::string businessId,
                                                                  nlohmann::ordered_json body) {
  return client_.post(ApiClient::path({"businesses", businessId, "sync", "push"}), std::move(body));
}

QCoro::Task<nlohmann::ordered_json> ApiSyncTransport::fetchChanges(std::string businessId,
                                                                   std::int64_t after, int limit) {
  // The numbers travel as decimal text: after 40 with limit 100 asks for after=40 and limit=100.
  return client_.get(
      ApiClient::path({"businesses", businessId, "sync", "changes"}),
      QueryParams{{"after", std::to_string(after)}, {"limit", std::to_string(limit)}});
}

}  // namespace quenvar
