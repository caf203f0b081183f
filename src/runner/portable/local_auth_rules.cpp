/*
 * Checks local-authentication calls before they are served and does the byte work around a Windows
 * Hello check, without calling Windows itself. A call's method and arguments either pass or throw.
 * For Hello, a challenge goes through the base64url encoder into the client data JSON, and a
 * credential id goes to hex text and back. The outcome is read from the authenticator data's flag
 * byte or, after a failed call, from one of two HRESULT tables. The functions share no mutable
 * state, so they need no order of calls.
 */
#include "runner/portable/local_auth_rules.h"

#include <nlohmann/json.hpp>

#include <array>

#include "platform/channels.h"

namespace quenvar {

void local_auth::checkLocalAuthCall(const std::string& method,
                                    const nlohmann::ordered_json& arguments) {
  // The method is judged first, so an unknown method answers "not_implemented" even when its
  // arguments are malformed too.
  if (method != kIsAvailable && method != kAuthenticate && method != kCancel) {
    throw ChannelException("not_implemented", "Unknown method " + method);
  }
  if (!arguments.is_object()) {
    throw ChannelException("invalid_arguments", "The arguments are not an object");
  }
  if (const auto reason = arguments.find("reason"); reason != arguments.end()) {
    // The type test must stand before get_ref, which throws nlohmann's own exception on a value
    // that is not a string. The limit counts bytes, not characters.
    if (!reason->is_string() || reason->get_ref<const std::string&>().size() > kMaxReasonBytes) {
      throw ChannelException("invalid_arguments", "\"reason\" is not a text of at most " +
                                                      std::to_string(kMaxReasonBytes) + " bytes");
    }
  }
  for (const char* flag :
       {"biometricOnly", "useErrorDialogs", "stickyAuth", "sensitiveTransaction"}) {
    const auto value = arguments.find(flag);
    // A null value is present but not boolean, so it is refused, while a missing flag passes.
    if (value != arguments.end() && !value->is_boolean()) {
      throw ChannelException("invalid_arguments",
                             std::string("\"") + flag + "\" is not true or false");
    }
  }
}

namespace runner::hello {

// Shifts the bytes into `buffer` and writes a character for every six bits; `bits` counts those
// not yet written. Bits pushed out at the top of `buffer` were written earlier, so a long input
// loses nothing.
std::string base64Url(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(buffer >> bits) & 0x3F];
    }
  }
  // The 2 or 4 bits that can be left over are filled with zeros on the right: the single byte 0x4D
  // gives 19 (T), then its last two bits give 16 (Q), so "TQ".
  if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 0x3F];
  return out;
}

std::string clientDataJson(std::string_view type, std::string_view challenge) {
  // ordered_json keeps the fields in the order given here, where plain nlohmann::json would sort
  // them by name. The challenge may be any bytes; unencoded, those that are not UTF-8 would make
  // dump throw.
  nlohmann::ordered_json data{{"type", type},
                              {"challenge", base64Url(challenge)},
                              {"origin", kOrigin},
                              {"crossOrigin", false}};
  return data.dump();
}

std::string credentialIdText(std::string_view id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : id) {
    const auto u = static_cast<unsigned char>(c);
    text += kHex[u >> 4];
    text += kHex[u & 0xF];
  }
  return text;
}

std::optional<std::string> credentialIdFromText(std::string_view text) {
  // The even length is what lets the loop below read text[i + 1] without running past the end.
  if (text.empty() || text.size() % 2 != 0 || text.size() / 2 > kMaxCredentialIdBytes) {
    return std::nullopt;
  }
  // Upper-case digits are refused, so an id has just the one text form that credentialIdText
  // writes.
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string id;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    id += static_cast<char>(high * 16 + low);
  }
  return id;
}

bool userVerified(std::string_view authenticatorData) {
  constexpr std::size_t kFlags = 32;
  constexpr unsigned kUserPresent = 0x01;
  constexpr unsigned kUserVerified = 0x04;
  // The relying party's hash, the flags and the four bytes of the signature counter.
  if (authenticatorData.size() < kFlags + 1 + 4) return false;
  const auto flags = static_cast<unsigned char>(authenticatorData[kFlags]);
  // Both bits are required: flags of 0x05 pass, 0x01 or 0x04 alone do not.
  return (flags & kUserPresent) && (flags & kUserVerified);
}

Failure classifyFailure(std::uint32_t hresult) {
  struct Known {
    std::uint32_t hresult;
    Failure failure;
  };
  static constexpr std::array<Known, 10> kKnown{{
      {0x80090036, Failure::Declined},        // NTE_USER_CANCELLED
      {0x800704C7, Failure::Declined},        // ERROR_CANCELLED
      {0x800705B4, Failure::Declined},        // ERROR_TIMEOUT
      {0x80090035, Failure::NotAvailable},    // NTE_DEVICE_NOT_FOUND
      {0x80090029, Failure::NotAvailable},    // NTE_NOT_SUPPORTED
      {0x80090030, Failure::NotAvailable},    // NTE_DEVICE_NOT_READY
      {0x80004001, Failure::NotAvailable},    // E_NOTIMPL
      {0x80090011, Failure::CredentialGone},  // NTE_NOT_FOUND
      {0x80070775, Failure::LockedOut},       // ERROR_ACCOUNT_LOCKED_OUT
      {0x8010006C, Failure::LockedOut},       // SCARD_W_CHV_BLOCKED
  }};
  for (const Known& known : kKnown) {
    // The whole 32-bit code must match; a Win32 error counts only in its HRESULT form, such as
    // 0x800704C7 for error 1223.
    if (known.hresult == hresult) return known.failure;
  }
  return Failure::Failed;
}

// Works like classifyFailure on a table of its own. Three codes stand in both tables with the same
// meaning (0x800704C7, 0x80070775 and 0x80090036), so a change to one of them belongs in both.
Failure classifyBiometricFailure(std::uint32_t hresult) {
  struct Known {
    std::uint32_t hresult;
    Failure failure;
  };
  static constexpr std::array<Known, 13> kKnown{{
      {0x80098003, Failure::Declined},      // WINBIO_E_UNKNOWN_ID
      {0x80098004, Failure::Declined},      // WINBIO_E_CANCELED
      {0x80098005, Failure::Declined},      // WINBIO_E_NO_MATCH
      {0x80098006, Failure::Declined},      // WINBIO_E_CAPTURE_ABORTED
      {0x80098008, Failure::Declined},      // WINBIO_E_BAD_CAPTURE
      {0x800704C7, Failure::Declined},      // ERROR_CANCELLED
      {0x80098001, Failure::NotAvailable},  // WINBIO_E_UNSUPPORTED_FACTOR
      {0x80098002, Failure::NotAvailable},  // WINBIO_E_INVALID_UNIT
      {0x80098032, Failure::NotAvailable},  // WINBIO_E_DISABLED
      {0x80098034, Failure::NotAvailable},  // WINBIO_E_SENSOR_UNAVAILABLE
      {0x80070426, Failure::NotAvailable},  // ERROR_SERVICE_NOT_ACTIVE
      {0x80070775, Failure::LockedOut},     // ERROR_ACCOUNT_LOCKED_OUT
      {0x80090036, Failure::Declined},      // NTE_USER_CANCELLED
  }};
  for (const Known& known : kKnown) {
    if (known.hresult == hresult) return known.failure;
  }
  return Failure::Failed;
}

}  // namespace runner::hello
}  // namespace quenvar
