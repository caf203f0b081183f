#ifdef _WIN32
// The local-authentication plug-in of the Windows runner: Windows Hello through webauthn.dll's
// user-verifying platform authenticator, loaded at run time, so that a Windows without it (or
// wine) answers "not available" rather than failing to start. The channel's answers and codes are
// those of the Linux plug-in (runner/portable/local_auth_rules.h):
//   isAvailable   webauthn.dll loads, has the functions below, and
//                 WebAuthNIsUserVerifyingPlatformAuthenticatorAvailable says yes
//   authenticate  the first time, makes the application's credential on the platform
//                 authenticator (the user verified) and keeps its id in the secure storage; then,
//                 every time, asks Windows for an assertion of that credential with the user
//                 verified, over a fresh random challenge. True only for an assertion whose
//                 authenticator data says the user was present and verified; a cancel, a time-out
//                 or an unknown face or finger is false.
// Failures: no webauthn.dll or no authenticator "not_available", too many attempts "locked_out",
// any other error of Windows or of the kept id's storage "auth_failed". A kept credential that
// Windows no longer has (removed in the system's settings) is forgotten and made again once.
// Windows Hello shows its own prompt over the application's window; the reason text is not
// shown (the platform has no place for it), as on Linux.
#include <windows.h>

#include <bcrypt.h>
#include <webauthn.h>

#include <optional>
#include <string>

#include "platform/channels.h"
#include "runner/portable/local_auth_rules.h"
#include "runner/windows/windows_plugins.h"

namespace quenvar::runner {
namespace {

namespace hello = runner::hello;
using hello::Failure;

constexpr DWORD kTimeoutMilliseconds = 60000;
constexpr std::size_t kChallengeBytes = 32;
// The one user of the application's credential: the lock is the computer user's own.
constexpr char kUserId[] = "quenvar-app-lock";

// webauthn.dll and the functions the plug-in calls, resolved when it is loaded.
class WebAuthn {
 public:
  explicit WebAuthn(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {
    if (!module_) return;
    resolve(isAvailable, "WebAuthNIsUserVerifyingPlatformAuthenticatorAvailable");
    resolve(makeCredential, "WebAuthNAuthenticatorMakeCredential");
    resolve(getAssertion, "WebAuthNAuthenticatorGetAssertion");
    resolve(freeAttestation, "WebAuthNFreeCredentialAttestation");
    resolve(freeAssertion, "WebAuthNFreeAssertion");
    resolve(errorName, "WebAuthNGetErrorName");
  }
  ~WebAuthn() {
    if (module_) FreeLibrary(module_);
  }
  WebAuthn(const WebAuthn&) = delete;
  WebAuthn& operator=(const WebAuthn&) = delete;

  bool loaded() const {
    return isAvailable && makeCredential && getAssertion && freeAttestation && freeAssertion;
  }

  // The error's name as Windows gives it, with its number.
  std::string describe(HRESULT result) const {
    std::string text = "error 0x";
    static constexpr char kHex[] = "0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4) {
      text += kHex[(static_cast<std::uint32_t>(result) >> shift) & 0xF];
    }
    if (errorName) {
      if (const PCWSTR name = errorName(result)) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(n > 0 ? n - 1 : 0, '\0');
        WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8.data(), n, nullptr, nullptr);
        text += " " + utf8;
      }
    }
    return text;
  }

  decltype(&WebAuthNIsUserVerifyingPlatformAuthenticatorAvailable) isAvailable = nullptr;
  decltype(&WebAuthNAuthenticatorMakeCredential) makeCredential = nullptr;
  decltype(&WebAuthNAuthenticatorGetAssertion) getAssertion = nullptr;
  decltype(&WebAuthNFreeCredentialAttestation) freeAttestation = nullptr;
  decltype(&WebAuthNFreeAssertion) freeAssertion = nullptr;
  decltype(&WebAuthNGetErrorName) errorName = nullptr;

 private:
  template <typename F>
  void resolve(F& function, const char* name) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  HMODULE module_;
};

bool platformAuthenticator(const WebAuthn& webAuthn) {
  if (!webAuthn.loaded()) return false;
  BOOL available = FALSE;
  return SUCCEEDED(webAuthn.isAvailable(&available)) && available;
}

[[noreturn]] void refuse(const WebAuthn& webAuthn, Failure failure, HRESULT result,
                         const std::string& what) {
  const std::string message = what + ": " + webAuthn.describe(result);
  switch (failure) {
    case Failure::NotAvailable:
      throw ChannelException(local_auth::kNotAvailable, message);
    case Failure::LockedOut:
      throw ChannelException(local_auth::kLockedOut, message);
    default:
      throw ChannelException(local_auth::kAuthFailed, message);
  }
}

std::string challenge() {
  std::string bytes(kChallengeBytes, '\0');
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                      static_cast<ULONG>(bytes.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    throw ChannelException(local_auth::kAuthFailed, "No random challenge could be made");
  }
  return bytes;
}

// The client data of one call; Windows hashes it with SHA-256 and signs the hash.
struct ClientData {
  explicit ClientData(std::string_view type) : json(hello::clientDataJson(type, challenge())) {
    data.dwVersion = WEBAUTHN_CLIENT_DATA_CURRENT_VERSION;
    data.cbClientDataJSON = static_cast<DWORD>(json.size());
    data.pbClientDataJSON = reinterpret_cast<PBYTE>(json.data());
    data.pwszHashAlgId = WEBAUTHN_HASH_ALGORITHM_SHA_256;
  }
  std::string json;
  WEBAUTHN_CLIENT_DATA data{};
};

// The kept credential's id in the secure storage; none when nothing (or nothing readable) is kept.
std::optional<std::string> keptCredential(const std::string& key) {
  try {
    const PluginJson kept = secureStorageCall("read", PluginJson{{"key", key}});
    if (!kept["value"].is_string()) return std::nullopt;
    return hello::credentialIdFromText(kept["value"].get<std::string>());
  } catch (const ChannelException& e) {
    throw ChannelException(local_auth::kAuthFailed, e.what());
  }
}

void keepCredential(const std::string& key, const std::optional<std::string>& id) {
  try {
    if (id) {
      secureStorageCall("write", PluginJson{{"key", key}, {"value", hello::credentialIdText(*id)}});
    } else {
      secureStorageCall("delete", PluginJson{{"key", key}});
    }
  } catch (const ChannelException& e) {
    throw ChannelException(local_auth::kAuthFailed, e.what());
  }
}

// Makes the application's credential on the platform authenticator with the user verified; its
// id, or none when the user cancelled.
std::optional<std::string> makeCredential(const WebAuthn& webAuthn, HWND owner) {
  const std::wstring relyingParty(hello::kRelyingParty.begin(), hello::kRelyingParty.end());
  WEBAUTHN_RP_ENTITY_INFORMATION party{WEBAUTHN_RP_ENTITY_INFORMATION_CURRENT_VERSION,
                                       relyingParty.c_str(), L"Tolumbra", nullptr};
  std::string userId(kUserId);
  WEBAUTHN_USER_ENTITY_INFORMATION user{WEBAUTHN_USER_ENTITY_INFORMATION_CURRENT_VERSION,
                                        static_cast<DWORD>(userId.size()),
                                        reinterpret_cast<PBYTE>(userId.data()),
                                        L"Tolumbra",
                                        nullptr,
                                        L"Tolumbra"};
  WEBAUTHN_COSE_CREDENTIAL_PARAMETER algorithms[] = {
      {WEBAUTHN_COSE_CREDENTIAL_PARAMETER_CURRENT_VERSION, WEBAUTHN_CREDENTIAL_TYPE_PUBLIC_KEY,
       WEBAUTHN_COSE_ALGORITHM_ECDSA_P256_WITH_SHA256},
      {WEBAUTHN_COSE_CREDENTIAL_PARAMETER_CURRENT_VERSION, WEBAUTHN_CREDENTIAL_TYPE_PUBLIC_KEY,
       WEBAUTHN_COSE_ALGORITHM_RSASSA_PKCS1_V1_5_WITH_SHA256},
  };
  WEBAUTHN_COSE_CREDENTIAL_PARAMETERS parameters{2, algorithms};
  ClientData client("webauthn.create");
  // The first version of the options holds all that is set here; later Windows read it as such.
  WEBAUTHN_AUTHENTICATOR_MAKE_CREDENTIAL_OPTIONS options{};
  options.dwVersion = WEBAUTHN_AUTHENTICATOR_MAKE_CREDENTIAL_OPTIONS_VERSION_1;
  options.dwTimeoutMilliseconds = kTimeoutMilliseconds;
  options.dwAuthenticatorAttachment = WEBAUTHN_AUTHENTICATOR_ATTACHMENT_PLATFORM;
  options.dwUserVerificationRequirement = WEBAUTHN_USER_VERIFICATION_REQUIREMENT_REQUIRED;
  options.dwAttestationConveyancePreference = WEBAUTHN_ATTESTATION_CONVEYANCE_PREFERENCE_NONE;
  PWEBAUTHN_CREDENTIAL_ATTESTATION attestation = nullptr;
  const HRESULT result = webAuthn.makeCredential(owner, &party, &user, &parameters, &client.data,
                                                 &options, &attestation);
  if (FAILED(result) || !attestation) {
    const Failure failure = hello::classifyFailure(static_cast<std::uint32_t>(result));
    if (failure == Failure::Declined) return std::nullopt;
    refuse(webAuthn, failure, result, "Windows Hello made no key");
  }
  std::string id(reinterpret_cast<const char*>(attestation->pbCredentialId),
                 attestation->pbCredentialId ? attestation->cbCredentialId : 0);
  webAuthn.freeAttestation(attestation);
  if (id.empty() || id.size() > hello::kMaxCredentialIdBytes) {
    throw ChannelException(local_auth::kAuthFailed, "Windows Hello made a key without a usable id");
  }
  return id;
}

enum class Assertion { Verified, NotVerified, CredentialGone };

// Asks Windows for an assertion of the credential `id` with the user verified.
Assertion askAssertion(const WebAuthn& webAuthn, HWND owner, std::string id) {
  const std::wstring relyingParty(hello::kRelyingParty.begin(), hello::kRelyingParty.end());
  WEBAUTHN_CREDENTIAL allowed{WEBAUTHN_CREDENTIAL_CURRENT_VERSION, static_cast<DWORD>(id.size()),
                              reinterpret_cast<PBYTE>(id.data()),
                              WEBAUTHN_CREDENTIAL_TYPE_PUBLIC_KEY};
  ClientData client("webauthn.get");
  WEBAUTHN_AUTHENTICATOR_GET_ASSERTION_OPTIONS options{};
  options.dwVersion = WEBAUTHN_AUTHENTICATOR_GET_ASSERTION_OPTIONS_VERSION_1;
  options.dwTimeoutMilliseconds = kTimeoutMilliseconds;
  options.CredentialList = {1, &allowed};
  options.dwAuthenticatorAttachment = WEBAUTHN_AUTHENTICATOR_ATTACHMENT_PLATFORM;
  options.dwUserVerificationRequirement = WEBAUTHN_USER_VERIFICATION_REQUIREMENT_REQUIRED;
  PWEBAUTHN_ASSERTION assertion = nullptr;
  const HRESULT result =
      webAuthn.getAssertion(owner, relyingParty.c_str(), &client.data, &options, &assertion);
  if (FAILED(result) || !assertion) {
    const Failure failure = hello::classifyFailure(static_cast<std::uint32_t>(result));
    if (failure == Failure::Declined) return Assertion::NotVerified;
    if (failure == Failure::CredentialGone) return Assertion::CredentialGone;
    refuse(webAuthn, failure, result, "Windows Hello gave no answer");
  }
  const std::string data(reinterpret_cast<const char*>(assertion->pbAuthenticatorData),
                         assertion->pbAuthenticatorData ? assertion->cbAuthenticatorData : 0);
  const std::string used(reinterpret_cast<const char*>(assertion->Credential.pbId),
                         assertion->Credential.pbId ? assertion->Credential.cbId : 0);
  webAuthn.freeAssertion(assertion);
  // Windows names the credential it used; it must be the one asked for.
  const bool ours = used.empty() || used == id;
  return ours && hello::userVerified(data) ? Assertion::Verified : Assertion::NotVerified;
}

bool authenticate(const WindowsHelloSetup& setup) {
  const WebAuthn webAuthn(setup.library);
  if (!webAuthn.loaded()) {
    throw ChannelException(local_auth::kNotAvailable, "Windows Hello cannot be reached here");
  }
  if (!platformAuthenticator(webAuthn)) {
    throw ChannelException(local_auth::kNotAvailable, "Windows Hello is not set up");
  }
  const HWND owner = dialogOwner();
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<std::string> id = keptCredential(setup.credentialKey);
    if (!id) {
      id = makeCredential(webAuthn, owner);
      if (!id) return false;
      keepCredential(setup.credentialKey, id);
    }
    switch (askAssertion(webAuthn, owner, *id)) {
      case Assertion::Verified:
        return true;
      case Assertion::NotVerified:
        return false;
      case Assertion::CredentialGone:
        keepCredential(setup.credentialKey, std::nullopt);
        break;
    }
  }
  throw ChannelException(local_auth::kAuthFailed, "Windows Hello does not keep the new key");
}

}  // namespace

WindowsHelloSetup systemWindowsHello() {
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // Only the system's own copy: never one found beside the program or in the working folder.
  std::wstring library =
      length > 0 && length < MAX_PATH ? std::wstring(system, length) + L"\\webauthn.dll" : L"";
  return {std::move(library), "localAuth.windowsHello.credential"};
}

PluginJson windowsHelloCall(const WindowsHelloSetup& setup, const std::string& method,
                            const PluginJson& arguments) {
  local_auth::checkLocalAuthCall(method, arguments);
  if (method == local_auth::kIsAvailable) {
    const WebAuthn webAuthn(setup.library);
    return PluginJson{{"available", platformAuthenticator(webAuthn)}};
  }
  return PluginJson{{"authenticated", authenticate(setup)}};
}

PluginJson localAuthCall(const PluginHost&, const std::string& method,
                         const PluginJson& arguments) {
  return windowsHelloCall(systemWindowsHello(), method, arguments);
}

}  // namespace quenvar::runner

#endif  // _WIN32
