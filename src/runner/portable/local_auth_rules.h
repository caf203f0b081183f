// The local-authentication channel as every runner's plug-in serves it (the Linux runner's
// fingerprint check over fprintd, the Windows runner's Windows Hello), and the rules of the Windows
// Hello check that need no Windows. Unit-tested on Linux; the application's side of the channel is
// security/platform_biometric_unlock.h.
//
// The protocol:
//   "isAvailable"  {}                                   -> {"available": bool}, never fails
//   "authenticate" {"reason": text, "biometricOnly": true, "useErrorDialogs": false,
//                   "stickyAuth": true, "sensitiveTransaction": true}
//                                                       -> {"authenticated": bool}
//   "cancel"       {}                                   -> {"cancelled": bool}: a check that is
//                  waiting ends at once and answers authenticated false; true when one was waiting.
//                  Never blocks on the user (the application sends it from its UI thread).
//   failures: the codes below; an unknown method "not_implemented"; arguments that are not an
//   object, or a field of the wrong kind, "invalid_arguments" (checkLocalAuthCall).
//
// Windows: the check is the Windows Biometric Framework's (winbio.dll) for a fingerprint enrolled
// for the user; for a face alone, Windows Hello's, as below.
// Windows Hello (webauthn.dll's user-verifying platform authenticator): the plug-in makes one
// credential for the application, keeps its id, and asks a user-verified assertion of it for
// each check. Keeps: a check counts only when Windows answers with an assertion whose
// authenticator data says the user was present and verified. Refuses: kept ids that are not hex
// text of 1 to kMaxCredentialIdBytes bytes.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

namespace local_auth {
inline constexpr const char* kIsAvailable = "isAvailable";
inline constexpr const char* kAuthenticate = "authenticate";
inline constexpr const char* kCancel = "cancel";
// No biometric service or reader can be reached.
inline constexpr const char* kNotAvailable = "not_available";
// The reader refused to check (too many attempts).
inline constexpr const char* kLockedOut = "locked_out";
// No finger is enrolled for this user.
inline constexpr const char* kNotEnrolled = "not_enrolled";
// The service answered a check with an error (the reader is busy, the claim was refused).
inline constexpr const char* kAuthFailed = "auth_failed";

inline constexpr std::size_t kMaxReasonBytes = 1000;

// Throws ChannelException "not_implemented" for a method the channel does not serve and
// "invalid_arguments" for arguments that are not an object, a "reason" that is not a text of at
// most kMaxReasonBytes, or one of the four flags that is not true or false. Absent fields pass.
void checkLocalAuthCall(const std::string& method, const nlohmann::ordered_json& arguments);
}  // namespace local_auth

namespace runner::hello {

// The credential's relying party and the client data's origin.
inline constexpr std::string_view kRelyingParty = "com.quenvarapp";
inline constexpr std::string_view kOrigin = "https://com.quenvarapp";
inline constexpr std::size_t kMaxCredentialIdBytes = 1023;

// Base64url without padding (RFC 4648, section 5), as WebAuthn's client data writes a challenge.
std::string base64Url(std::string_view bytes);

// The client data JSON that Windows hashes and signs: type ("webauthn.create" or
// "webauthn.get"), the challenge in base64url, the origin, crossOrigin false.
std::string clientDataJson(std::string_view type, std::string_view challenge);

// A credential id as kept (lower-case hex) and back; none for text that is not hex of an id of
// 1 to kMaxCredentialIdBytes bytes.
std::string credentialIdText(std::string_view id);
std::optional<std::string> credentialIdFromText(std::string_view text);

// Whether WebAuthn authenticator data (the relying party's hash, 32 bytes, then the flags)
// says the user was present (bit 0) and verified (bit 2).
bool userVerified(std::string_view authenticatorData);

// What a failed webauthn.dll call (its HRESULT) means for the check.
enum class Failure {
  Declined,        // cancelled, timed out or not recognised: authenticated false
  NotAvailable,    // no platform authenticator: "not_available"
  CredentialGone,  // the kept credential no longer exists: make a new one
  LockedOut,       // too many attempts: "locked_out"
  Failed,          // any other error: "auth_failed"
};
Failure classifyFailure(std::uint32_t hresult);

// What a failed call of the Windows Biometric Framework (winbio.dll) means for the check: no
// match, an unknown finger, a bad or aborted capture and a cancel are Declined; a factor, unit or
// sensor the system does not have, or biometrics turned off, NotAvailable; too many attempts
// LockedOut; any other error Failed. (Never CredentialGone: it keeps no credential.)
Failure classifyBiometricFailure(std::uint32_t hresult);

}  // namespace runner::hello
}  // namespace quenvar
