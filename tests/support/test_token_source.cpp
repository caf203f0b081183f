/*
 * Keeps one token pair in memory, replaces or drops it in refresh, and counts calls so tests can
 * check how often each path ran.
 */
#include "support/test_token_source.h"

#include <nlohmann/json.hpp>

namespace quenvar::testing {

TestTokenSource::TestTokenSource(ApiClient client) : client_(std::move(client)) {}

TestTokenSource::TestTokenSource(ApiClient client, std::string access, std::string refresh)
    : session(Session{std::move(access), std::move(refresh)}), client_(std::move(client)) {}

QCoro::Task<std::optional<std::string>> TestTokenSource::accessToken() {
  if (!session) co_return std::nullopt;
  std::optional<std::string> token = session->access;
  co_return token;
}

QCoro::Task<bool> TestTokenSource::refresh() {
  // Counted before the session check, so a call made while signed out counts too.
  ++refreshCalls;
  if (!session) co_return false;
  nlohmann::ordered_json body{{"refreshToken", session->refresh}, {"deviceId", deviceId}};
  ApiClient client = client_;
  try {
    auto posting = client.post("/auth/refresh", std::move(body), /*authenticated=*/false);
    nlohmann::ordered_json answer = co_await std::move(posting);
    // Both tokens are read before the assignment, so a missing key leaves the old session whole;
    // that JSON exception is not an ApiException and passes to the awaiting caller.
    session = Session{answer.at("accessToken").get<std::string>(),
                      answer.at("refreshToken").get<std::string>()};
    co_return true;
  } catch (const ApiException& e) {
    if (!e.isNetwork()) session.reset();
    co_return false;
  }
}

QCoro::Task<void> TestTokenSource::onSessionExpired() {
  ++expiredCalls;
  if (!session) ++signOuts;
  co_return;
}

}  // namespace quenvar::testing
