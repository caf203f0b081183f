// The signed-in user and the session: UserProfile and Session, with their JSON forms.
//
// A Session belongs to the server that issued it: `serverUrl` is the normalised address of that
// server (ApiClient::serverUrl). It is written with the session and read back with it, so a
// session is never offered to another server (see AuthRepository).
//
// The stored form ("auth.session" in the secure store) is one JSON object, keys in this order:
//   {"user": {"id", "userName", "fullName", "email" (null when none), "preferredLanguage",
//             "mustChangePassword"},
//    "accessToken", "accessTokenExpiresAt", "refreshToken", "refreshTokenExpiresAt",
//    "serverUrl"}
// Times are ISO-8601 UTC with milliseconds (microseconds only when there are any) and "Z":
// "2025-01-02T03:04:05.678Z".
#pragma once

#include "platform/date_time.h"
#include "platform/json_read.h"

#include <optional>
#include <string>

namespace quenvar {

// A token that cannot be sent: it holds a control character (CR, LF, NUL, ...). The answer or
// stored session that carries it is unusable.
class UnusableTokenError : public json::JsonReadError {
 public:
  using json::JsonReadError::JsonReadError;
};

struct UserProfile {
  std::string id;
  std::string userName;
  std::string fullName;
  std::optional<std::string> email;
  std::string preferredLanguage = "fa-AF";
  bool mustChangePassword = false;

  // "id", "userName", "fullName" (texts, required); "email" (text or null); "preferredLanguage"
  // (text; "fa-AF" when absent or null); "mustChangePassword" (bool; false when absent or null).
  // A missing required key or a value of another type throws json::JsonReadError.
  static UserProfile fromJson(const json::Json& object);
  json::Json toJson() const;

  bool operator==(const UserProfile&) const = default;
};

struct Session {
  UserProfile user;
  std::string accessToken;
  DateTime accessTokenExpiresAt;  // UTC; kept and written back, never compared
  std::string refreshToken;
  DateTime refreshTokenExpiresAt;  // UTC; compared with the clock when a stored session is read
  std::string serverUrl;           // the server that issued the tokens

  // An auth answer of the server ("user", "accessToken", "accessTokenExpiresAt", "refreshToken",
  // "refreshTokenExpiresAt"), issued by `serverUrl`. Times may carry any offset; they are kept
  // in UTC. Throws json::JsonReadError for a missing key or a value of another type,
  // UnusableTokenError for a token holding a control character, and DateTimeFormatError for a
  // time that is not ISO-8601.
  static Session fromAuthResponse(const json::Json& answer, std::string serverUrl);

  // The stored form (see the top of this file).
  json::Json toJson() const;
  std::string toJsonText() const;
  // Reads the stored form. Throws json::JsonReadError for a missing key or a value of another
  // type, UnusableTokenError for a token holding a control character, and DateTimeFormatError
  // for a time that is not ISO-8601. A missing or null "serverUrl"
  // gives an empty address, which matches no server.
  static Session fromStoredJson(const json::Json& object);

  bool operator==(const Session&) const = default;
};

}  // namespace quenvar
