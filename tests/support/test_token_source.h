// TestTokenSource: a TokenSource for tests of ApiClient and of code that runs on it before the
// sign-in repository exists. It follows the sign-in repository's rules: `refresh` posts
// {"refreshToken", "deviceId"} to "/auth/refresh" on the plain client and takes "accessToken" and
// "refreshToken" of the answer; on a network failure it keeps the session, on any other
// ApiException it drops it; `onSessionExpired` counts a sign-out only when no session is held.
//
//   auto tokens = std::make_shared<TestTokenSource>(client, "access-1", "refresh-1");
//   client.setTokenSource(tokens);
#pragma once

#include <optional>
#include <string>

#include "core/api_client.h"
#include "core/token_source.h"

namespace quenvar::testing {

class TestTokenSource : public TokenSource {
 public:
  struct Session {
    std::string access;
    std::string refresh;
  };

  // A source without a session (signed out).
  explicit TestTokenSource(ApiClient client);
  TestTokenSource(ApiClient client, std::string access, std::string refresh);

  QCoro::Task<std::optional<std::string>> accessToken() override;
  QCoro::Task<bool> refresh() override;
  QCoro::Task<void> onSessionExpired() override;

  std::optional<Session> session;
  std::string deviceId = "device-1";
  int refreshCalls = 0;
  int expiredCalls = 0;  // onSessionExpired calls
  int signOuts = 0;      // of those, the ones without a session

 private:
  ApiClient client_;
};

}  // namespace quenvar::testing
