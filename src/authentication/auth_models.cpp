/*
 * Turns auth answers of the server and the stored session text into UserProfile and Session
 * values, and writes these back as JSON. Both session readers share the user reader and the token
 * check; they differ in the time format and in the server address, which the caller gives for an
 * answer and the text itself gives for a stored session. toJson and fromStoredJson must keep the
 * same keys and time format, or a saved session can no longer be read. Input that does not fit
 * raises an exception, so no half-filled value gets out.
 */
#include "authentication/auth_models.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace quenvar {
namespace {

// A time of the server's answer must lie where this device can store it; a stored one is read as
// it was written.
DateTime requireTime(const json::Json& object, std::string_view key, bool fromServer) {
  const std::string text = json::requireString(object, key);
  // Both formats end in UTC: an answer's "2025-01-02T07:34:05+04:30" is kept as 03:04:05 UTC.
  return (fromServer ? DateTime::parseIso(text) : DateTime::fromSqlText(text)).toUtc();
}

// A token is sent in a header line (and in JSON bodies): a control character such as CR or LF
// would break the request open, so a token holding one is refused with the answer.
std::string requireToken(const json::Json& object, std::string_view key) {
  std::string token = json::requireString(object, key);
  for (const char c : token) {
    // Where char is signed, a byte such as 0xC3 would be negative, fall below 0x20 and be taken
    // for a control character; the cast makes it 195.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // The message names the key and not the token, so the token does not travel on in an error
      // text.
      throw UnusableTokenError("\"" + std::string(key) +
                               "\": a token may not hold a control character");
    }
  }
  return token;
}

}  // namespace

UserProfile UserProfile::fromJson(const json::Json& object) {
  json::requireObject(object, "user");
  UserProfile user;
  user.id = json::requireString(object, "id");
  user.userName = json::requireString(object, "userName");
  user.fullName = json::requireString(object, "fullName");
  user.email = json::optionalString(object, "email");
  user.preferredLanguage = json::optionalString(object, "preferredLanguage").value_or("fa-AF");
  user.mustChangePassword = json::optionalBool(object, "mustChangePassword").value_or(false);
  return user;
}

json::Json UserProfile::toJson() const {
  json::Json object = json::Json::object();
  object["id"] = id;
  object["userName"] = userName;
  object["fullName"] = fullName;
  // The key is written even without an email; optionalString reads the null back as none, so the
  // profile compares equal after a round trip.
  object["email"] = email ? json::Json(*email) : json::Json(nullptr);
  object["preferredLanguage"] = preferredLanguage;
  object["mustChangePassword"] = mustChangePassword;
  return object;
}

Session Session::fromAuthResponse(const json::Json& answer, std::string serverUrl) {
  json::requireObject(answer, "auth answer");
  Session session;
  session.user = UserProfile::fromJson(json::requireObjectField(answer, "user"));
  session.accessToken = requireToken(answer, "accessToken");
  session.accessTokenExpiresAt = requireTime(answer, "accessTokenExpiresAt", true);
  session.refreshToken = requireToken(answer, "refreshToken");
  session.refreshTokenExpiresAt = requireTime(answer, "refreshTokenExpiresAt", true);
  session.serverUrl = std::move(serverUrl);
  return session;
}

json::Json Session::toJson() const {
  json::Json object = json::Json::object();
  object["user"] = user.toJson();
  object["accessToken"] = accessToken;
  // toSqlText is the counterpart of fromSqlText in requireTime; change one only together with the
  // other.
  object["accessTokenExpiresAt"] = accessTokenExpiresAt.toUtc().toSqlText();
  object["refreshToken"] = refreshToken;
  object["refreshTokenExpiresAt"] = refreshTokenExpiresAt.toUtc().toSqlText();
  object["serverUrl"] = serverUrl;
  return object;
}

std::string Session::toJsonText() const { return toJson().dump(); }

Session Session::fromStoredJson(const json::Json& object) {
  json::requireObject(object, "stored session");
  Session session;
  session.user = UserProfile::fromJson(json::requireObjectField(object, "user"));
  session.accessToken = requireToken(object, "accessToken");
  session.accessTokenExpiresAt = requireTime(object, "accessTokenExpiresAt", false);
  session.refreshToken = requireToken(object, "refreshToken");
  session.refreshTokenExpiresAt = requireTime(object, "refreshTokenExpiresAt", false);
  session.serverUrl = json::optionalString(object, "serverUrl").value_or("");
  return session;
}

}  // namespace quenvar
