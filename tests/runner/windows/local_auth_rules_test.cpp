// The local-authentication channel's refusals, which the Linux and the Windows plug-in share, and
// the rules of the Windows Hello check that need no Windows: the client data it has signed, the
// kept credential id, the user-verified flag and the meaning of webauthn.dll's errors. The calls
// themselves run under wine (plugins_check.cpp).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/channels.h"
#include "runner/portable/local_auth_rules.h"

namespace {

using namespace quenvar;
using Json = nlohmann::ordered_json;
namespace hello = runner::hello;

// The code a call is refused with; empty when it passes.
std::string refusal(const std::string& method, const Json& arguments) {
  try {
    local_auth::checkLocalAuthCall(method, arguments);
    return "";
  } catch (const ChannelException& e) {
    return e.code();
  }
}

TEST(LocalAuthChannel, TheApplicationsCallsPassAndOthersAreRefused) {
  const Json unlock{{"reason", "Unlock Tolumbra"},
                    {"biometricOnly", true},
                    {"useErrorDialogs", false},
                    {"stickyAuth", true},
                    {"sensitiveTransaction", true}};
  struct Case {
    const char* method;
    Json arguments;
    const char* code;
  };
  const Case cases[] = {
      {"isAvailable", Json::object(), ""},
      {"authenticate", unlock, ""},
      {"authenticate", Json::object(), ""},
      {"authenticate", {{"reason", std::string(local_auth::kMaxReasonBytes, 'x')}}, ""},
      {"authenticate", {{"later", 1}}, ""},  // fields of a later application pass
      {"cancel", Json::object(), ""},
      {"cancel", nullptr, "invalid_arguments"},
      {"cancelAuthentication", Json::object(), "not_implemented"},
      {"", Json::object(), "not_implemented"},
      {"isAvailable", nullptr, "invalid_arguments"},
      {"authenticate", Json::array({unlock}), "invalid_arguments"},
      {"authenticate", "Unlock", "invalid_arguments"},
      {"authenticate", {{"reason", 7}}, "invalid_arguments"},
      {"authenticate", {{"reason", nullptr}}, "invalid_arguments"},
      {"authenticate",
       {{"reason", std::string(local_auth::kMaxReasonBytes + 1, 'x')}},
       "invalid_arguments"},
      {"authenticate", {{"biometricOnly", "true"}}, "invalid_arguments"},
      {"authenticate", {{"sensitiveTransaction", 1}}, "invalid_arguments"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.method, c.arguments), c.code) << c.method << " " << c.arguments.dump();
  }
}

TEST(WindowsHelloRules, ChallengeAndClientData) {
  // RFC 4648's vectors, in the URL alphabet and without padding.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg"},
      {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "-_-_"},
      {std::string("\0\0", 2), "AAA"},
  };
  for (const auto& [bytes, text] : vectors) EXPECT_EQ(hello::base64Url(bytes), text) << text;

  const std::string challenge(32, '\xff');
  const Json data = Json::parse(hello::clientDataJson("webauthn.get", challenge));
  EXPECT_EQ(data, (Json{{"type", "webauthn.get"},
                        {"challenge", hello::base64Url(challenge)},
                        {"origin", "https://com.quenvarapp"},
                        {"crossOrigin", false}}));
  EXPECT_EQ(data["challenge"].get<std::string>().size(), 43u);
}

TEST(WindowsHelloRules, KeptCredentialIdsRoundTripAndBadOnesAreRefused) {
  const std::string id("\x00\x01\x7f\x80\xff key", 9);
  EXPECT_EQ(hello::credentialIdText(id), "00017f80ff206b6579");
  EXPECT_EQ(hello::credentialIdFromText(hello::credentialIdText(id)), id);
  const std::string longest(hello::kMaxCredentialIdBytes, '\xab');
  EXPECT_EQ(hello::credentialIdFromText(hello::credentialIdText(longest)), longest);

  for (const std::string& bad :
       {std::string(), std::string("abc"), std::string("zz"), std::string("AB"), std::string("0g"),
        std::string(" 0"), hello::credentialIdText(longest + "x")}) {
    EXPECT_EQ(hello::credentialIdFromText(bad), std::nullopt) << bad.substr(0, 20);
  }
}

TEST(WindowsHelloRules, OnlyAVerifiedPresentUserCounts) {
  const auto data = [](int flags, std::size_t size = 37) {
    std::string bytes(size, '\0');
    if (size > 32) bytes[32] = static_cast<char>(flags);
    return bytes;
  };
  EXPECT_TRUE(hello::userVerified(data(0x05)));
  EXPECT_TRUE(hello::userVerified(data(0x45, 200)));  // with the credential's data after it
  EXPECT_FALSE(hello::userVerified(data(0x01)));      // present, not verified
  EXPECT_FALSE(hello::userVerified(data(0x04)));      // verified, not present
  EXPECT_FALSE(hello::userVerified(data(0x00)));
  EXPECT_FALSE(hello::userVerified(data(0x05, 36)));  // cut before the counter
  EXPECT_FALSE(hello::userVerified(""));
}

TEST(WindowsHelloRules, WebAuthnErrorsKeepTheLinuxPluginsMeanings) {
  using hello::Failure;
  const std::pair<std::uint32_t, Failure> cases[] = {
      {0x80090036, Failure::Declined},        // the user cancelled
      {0x800704C7, Failure::Declined},        // the operation was cancelled
      {0x800705B4, Failure::Declined},        // timed out
      {0x80090035, Failure::NotAvailable},    // no authenticator
      {0x80090029, Failure::NotAvailable},    // not supported
      {0x80090030, Failure::NotAvailable},    // not ready
      {0x80004001, Failure::NotAvailable},    // not implemented
      {0x80090011, Failure::CredentialGone},  // the key is not found
      {0x80070775, Failure::LockedOut},       // the account is locked out
      {0x8010006C, Failure::LockedOut},       // too many PIN attempts
      {0x80004005, Failure::Failed},          // E_FAIL
      {0x80070057, Failure::Failed},          // E_INVALIDARG
      {0x00000001, Failure::Failed},
  };
  for (const auto& [hresult, failure] : cases) {
    EXPECT_EQ(hello::classifyFailure(hresult), failure) << std::hex << hresult;
  }
}

// The framework's answers keep the same meanings: a finger not recognised or a cancel is only
// "not unlocked"; a missing unit or a disabled service is "not available".
TEST(WindowsHelloRules, BiometricFrameworkErrorsKeepTheLinuxPluginsMeanings) {
  using hello::Failure;
  const std::pair<std::uint32_t, Failure> cases[] = {
      {0x80098005, Failure::Declined},      // no match
      {0x80098003, Failure::Declined},      // an unknown finger
      {0x80098004, Failure::Declined},      // cancelled
      {0x80098006, Failure::Declined},      // capture aborted
      {0x80098008, Failure::Declined},      // bad capture
      {0x80098001, Failure::NotAvailable},  // no such factor
      {0x80098002, Failure::NotAvailable},  // no such unit
      {0x80098032, Failure::NotAvailable},  // turned off by policy
      {0x80098034, Failure::NotAvailable},  // sensor unavailable
      {0x80070426, Failure::NotAvailable},  // the service is not running
      {0x80070775, Failure::LockedOut},     // locked out
      {0x80098010, Failure::Failed},        // the sensor is busy
      {0x80004005, Failure::Failed},        // E_FAIL
      {0x80090011, Failure::Failed},        // a webauthn answer means nothing here
  };
  for (const auto& [hresult, failure] : cases) {
    EXPECT_EQ(hello::classifyBiometricFailure(hresult), failure) << std::hex << hresult;
  }
}

}  // namespace
