// TokenSource: where ApiClient takes its bearer tokens from. The sign-in repository implements it
// and hands itself to the client (ApiClient::setTokenSource); the client asks it for nothing else.
//
// `accessToken` must not call the client, and `refresh` must send its request on the plain road
// (`post(..., authenticated = false)`): an authenticated call from inside them would wait for the
// very step that waits for them.
#pragma once

#include <QCoroTask>

#include <optional>
#include <string>

namespace quenvar {

class TokenSource {
 public:
  virtual ~TokenSource() = default;

  // The access token of the session held now, or none when nobody is signed in. Never fails.
  virtual QCoro::Task<std::optional<std::string>> accessToken() = 0;

  // Renews the tokens. True when a new session was saved; false when there is no session, when
  // the server could not be reached (the session is kept) or when the server refused (the session
  // is dropped). Any other failure is thrown.
  virtual QCoro::Task<bool> refresh() = 0;

  // Called after a refresh gave false: ends the signed-in state on screen when the refresh dropped
  // the session; does nothing while a session is still held.
  virtual QCoro::Task<void> onSessionExpired() = 0;
};

}  // namespace quenvar
