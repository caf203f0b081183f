#ifdef _WIN32
// The local-authentication plug-in of the Windows runner: a biometric check only. Its libraries
// are loaded at run time from the system folder, so that a Windows without them (or wine)
// answers "not available" rather than failing to start. The channel's answers and codes are those
// of the Linux plug-in (runner/portable/local_auth_rules.h):
//   isAvailable   the Windows Biometric Framework (winbio.dll) has, for the signed-in user, an
//                 enrolled fingerprint with a fingerprint unit present; or an enrolled face with a
//                 face unit present and Windows Hello's user-verifying platform authenticator
//                 (webauthn.dll). A Windows PIN alone is not available.
//   authenticate  a fingerprint: WinBioVerify of the signed-in user's identity on the system
//                 pool's fingerprint units, waiting for a finger; true only for a match.
//                 A face alone: Windows Hello. The first time, the application's credential is made
//                 on the platform authenticator (the user verified) and its id kept in the secure
//                 storage; then, every time, an assertion of that credential with the user
//                 verified, over a fresh random challenge. True only for an assertion whose
//                 authenticator data says the user was present and verified. Windows Hello itself
//                 offers its PIN beside the face and no caller can turn that off: that fallback is
//                 the platform's own.
//   cancel        ends a fingerprint check that waits (WinBioCancel); it answers false.
// A no match, a cancel, a time-out or an unknown finger or face is false. Failures: no library,
// unit or authenticator "not_available", nothing enrolled "not_enrolled", too many attempts
// "locked_out", any other error of Windows or of the kept id's storage "auth_failed". A kept
// credential is made again only once it is shown to be gone: Windows says it is not found, or,
// after a cancel, a new credential with the kept one excluded is not refused as existing.
// Windows shows its own prompt over the program's window (dialogOwner, as the runner gave it);
// the reason text is not shown (the platform has no place for it), as on Linux.
#include <windows.h>

#include <bcrypt.h>
#include <webauthn.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/channels.h"
#include "runner/portable/local_auth_rules.h"
#include "runner/windows/windows_plugins.h"

namespace quenvar::runner {
namespace {

namespace hello = runner::hello;
using hello::Failure;

constexpr DWORD kTimeoutMilliseconds = 60000;

// "error 0x80098005".
std::string errorNumber(HRESULT result) {
  std::string text = "error 0x";
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) {
    text += kHex[(static_cast<std::uint32_t>(result) >> shift) & 0xF];
  }
  return text;
}

// ---- the Windows Biometric Framework (winbio.h is not in MinGW's headers) -------------------

constexpr ULONG kFingerprint = 0x00000008;     // WINBIO_TYPE_FINGERPRINT
constexpr ULONG kFace = 0x00000002;            // WINBIO_TYPE_FACIAL_FEATURES
constexpr ULONG kSystemPool = 1;               // WINBIO_POOL_SYSTEM
constexpr ULONG kDefaultFlags = 0;             // WINBIO_FLAG_DEFAULT
constexpr UCHAR kAnySubtype = 0xFF;            // WINBIO_SUBTYPE_ANY
constexpr ULONG kIdentitySid = 3;              // WINBIO_ID_TYPE_SID
constexpr HRESULT kNoMatch = static_cast<HRESULT>(0x80098005);  // WINBIO_E_NO_MATCH
constexpr HRESULT kExists = static_cast<HRESULT>(0x8009000F);   // NTE_EXISTS

// A library loaded for its holder's life, and the functions taken from it (none when it did not
// load).
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::wstring& path)
      : module_(path.empty() ? nullptr : LoadLibraryW(path.c_str())) {}
  ~LoadedLibrary() {
    if (module_) FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  explicit operator bool() const { return module_ != nullptr; }
  template <typename F>
  void resolve(F& function, const char* name) const {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

// WINBIO_IDENTITY of the SID kind.
struct WinBioIdentity {
  ULONG type = 0;
  union {
    ULONG null;
    GUID templateGuid;
    struct {
      ULONG size;
      UCHAR data[SECURITY_MAX_SID_SIZE];
    } accountSid;
  } value{};
};
static_assert(sizeof(WinBioIdentity) == 76, "WINBIO_IDENTITY's layout");

class WinBio {
 public:
  explicit WinBio(const std::wstring& path)
      : library_(path) {
    if (!library_) return;
    library_.resolve(openSession, "WinBioOpenSession");
    library_.resolve(closeSession, "WinBioCloseSession");
    library_.resolve(verify, "WinBioVerify");
    library_.resolve(cancel, "WinBioCancel");
    library_.resolve(enumUnits, "WinBioEnumBiometricUnits");
    library_.resolve(enrolledFactors, "WinBioGetEnrolledFactors");
    library_.resolve(free, "WinBioFree");
  }

  bool loaded() const {
    return openSession && closeSession && verify && cancel && enumUnits && enrolledFactors && free;
  }

  // Whether a unit of `factor` is present.
  bool hasUnit(ULONG factor) const {
    void* schemas = nullptr;
    SIZE_T count = 0;
    const HRESULT result = enumUnits(factor, &schemas, &count);
    if (schemas) free(schemas);
    return SUCCEEDED(result) && count > 0;
  }

  HRESULT(WINAPI* openSession)(ULONG, ULONG, ULONG, ULONG*, SIZE_T, GUID*, ULONG*) = nullptr;
  HRESULT(WINAPI* closeSession)(ULONG) = nullptr;
  HRESULT(WINAPI* verify)(ULONG, WinBioIdentity*, UCHAR, ULONG*, BOOLEAN*, ULONG*) = nullptr;
  HRESULT(WINAPI* cancel)(ULONG) = nullptr;
  HRESULT(WINAPI* enumUnits)(ULONG, void**, SIZE_T*) = nullptr;
  HRESULT(WINAPI* enrolledFactors)(WinBioIdentity*, ULONG*) = nullptr;
  HRESULT(WINAPI* free)(void*) = nullptr;

 private:
  LoadedLibrary library_;
};

// The signed-in user as the framework names its templates' owners.
std::optional<WinBioIdentity> currentUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
  std::vector<BYTE> buffer(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE);
  DWORD length = 0;
  const BOOL read = GetTokenInformation(token, TokenUser, buffer.data(),
                                        static_cast<DWORD>(buffer.size()), &length);
  CloseHandle(token);
  if (!read) return std::nullopt;
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  WinBioIdentity identity;
  identity.type = kIdentitySid;
  const DWORD size = GetLengthSid(sid);
  if (!IsValidSid(sid) || size > SECURITY_MAX_SID_SIZE ||
      !CopySid(SECURITY_MAX_SID_SIZE, identity.value.accountSid.data, sid)) {
    return std::nullopt;
  }
  identity.value.accountSid.size = size;
  return identity;
}

// What the framework offers the signed-in user.
struct Biometrics {
  bool fingerprint = false;  // an enrolled fingerprint and a fingerprint unit
  bool face = false;         // an enrolled face and a face unit
  bool unit = false;         // a fingerprint or face unit, enrolled or not
};

Biometrics biometricsOf(const WinBio& winBio) {
  Biometrics found;
  if (!winBio.loaded()) return found;
  const bool fingerprintUnit = winBio.hasUnit(kFingerprint);
  const bool faceUnit = winBio.hasUnit(kFace);
  found.unit = fingerprintUnit || faceUnit;
  std::optional<WinBioIdentity> user = currentUser();
  ULONG factors = 0;
  if (!user || FAILED(winBio.enrolledFactors(&*user, &factors))) return found;
  found.fingerprint = fingerprintUnit && (factors & kFingerprint) != 0;
  found.face = faceUnit && (factors & kFace) != 0;
  return found;
}

// The session of the fingerprint check that waits, for "cancel" (one check at a time). MinGW's
// thread model here has no std::mutex: a slim lock of Windows'.
SRWLOCK checking = SRWLOCK_INIT;
WinBio* checkingWith = nullptr;
ULONG checkingSession = 0;

class CheckingLock {
 public:
  CheckingLock() { AcquireSRWLockExclusive(&checking); }
  ~CheckingLock() { ReleaseSRWLockExclusive(&checking); }
  CheckingLock(const CheckingLock&) = delete;
  CheckingLock& operator=(const CheckingLock&) = delete;
};

[[noreturn]] void refuseBiometric(hello::Failure failure, HRESULT result, const std::string& what) {
  const std::string message = what + ": " + errorNumber(result);
  switch (failure) {
    case Failure::NotAvailable:
      throw ChannelException(local_auth::kNotAvailable, message);
    case Failure::LockedOut:
      throw ChannelException(local_auth::kLockedOut, message);
    default:
      throw ChannelException(local_auth::kAuthFailed, message);
  }
}

// WinBioVerify of the signed-in user on the system pool's fingerprint units.
bool verifyFingerprint(WinBio& winBio) {
  std::optional<WinBioIdentity> user = currentUser();
  if (!user) throw ChannelException(local_auth::kAuthFailed, "The signed-in user is not known");
  ULONG session = 0;
  HRESULT result = winBio.openSession(kFingerprint, kSystemPool, kDefaultFlags, nullptr, 0,
                                      reinterpret_cast<GUID*>(1) /* WINBIO_DB_DEFAULT */, &session);
  if (FAILED(result)) {
    refuseBiometric(hello::classifyBiometricFailure(static_cast<std::uint32_t>(result)), result,
                    "No fingerprint session");
  }
  {
    const CheckingLock lock;
    checkingWith = &winBio;
    checkingSession = session;
  }
  ULONG unit = 0;
  BOOLEAN match = FALSE;
  ULONG rejected = 0;
  result = winBio.verify(session, &*user, kAnySubtype, &unit, &match, &rejected);
  {
    const CheckingLock lock;
    checkingWith = nullptr;
    checkingSession = 0;
  }
  winBio.closeSession(session);
  if (SUCCEEDED(result)) return match != FALSE;
  if (result == kNoMatch) return false;
  const Failure failure = hello::classifyBiometricFailure(static_cast<std::uint32_t>(result));
  if (failure == Failure::Declined) return false;
  refuseBiometric(failure, result, "The fingerprint check failed");
}

bool cancelFingerprint() {
  const CheckingLock lock;
  if (!checkingWith) return false;
  return SUCCEEDED(checkingWith->cancel(checkingSession));
}
constexpr std::size_t kChallengeBytes = 32;
// The one user of the application's credential: the lock is the computer user's own.
constexpr char kUserId[] = "quenvar-app-lock";

// webauthn.dll and the functions the plug-in calls, resolved when it is loaded.
class WebAuthn {
 public:
  explicit WebAuthn(const std::wstring& path) : library_(path) {
    if (!library_) return;
    library_.resolve(isAvailable, "WebAuthNIsUserVerifyingPlatformAuthenticatorAvailable");
    library_.resolve(makeCredential, "WebAuthNAuthenticatorMakeCredential");
    library_.resolve(getAssertion, "WebAuthNAuthenticatorGetAssertion");
    library_.resolve(freeAttestation, "WebAuthNFreeCredentialAttestation");
    library_.resolve(freeAssertion, "WebAuthNFreeAssertion");
    library_.resolve(errorName, "WebAuthNGetErrorName");
  }

  bool loaded() const {
    return isAvailable && makeCredential && getAssertion && freeAttestation && freeAssertion;
  }

  // The error's name as Windows gives it, with its number.
  std::string describe(HRESULT result) const {
    std::string text = errorNumber(result);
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
  LoadedLibrary library_;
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
// id, or none when the user cancelled. With `excluded`, Windows refuses to make one beside that
// credential while it exists: `exists` is set and none given.
std::optional<std::string> makeCredential(const WebAuthn& webAuthn, HWND owner,
                                          std::optional<std::string> excluded = std::nullopt,
                                          bool* exists = nullptr) {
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
  WEBAUTHN_CREDENTIAL kept{};
  if (excluded) {
    kept = {WEBAUTHN_CREDENTIAL_CURRENT_VERSION, static_cast<DWORD>(excluded->size()),
            reinterpret_cast<PBYTE>(excluded->data()), WEBAUTHN_CREDENTIAL_TYPE_PUBLIC_KEY};
    options.CredentialList = {1, &kept};
  }
  PWEBAUTHN_CREDENTIAL_ATTESTATION attestation = nullptr;
  const HRESULT result = webAuthn.makeCredential(owner, &party, &user, &parameters, &client.data,
                                                 &options, &attestation);
  if (FAILED(result) || !attestation) {
    if (excluded && result == kExists) {
      if (exists) *exists = true;
      return std::nullopt;
    }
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

// Declined: Windows answered a cancel (or a time-out, an unknown face) instead of an assertion.
enum class Assertion { Verified, NotVerified, Declined, CredentialGone };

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
    if (failure == Failure::Declined) return Assertion::Declined;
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

// Windows Hello, for a face: the kept credential's user-verified assertion.
bool authenticateWithHello(const WebAuthn& webAuthn, const WindowsHelloSetup& setup) {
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
      case Assertion::Declined: {
        // A person's cancel, or Windows' own answer for a credential it no longer has (its "no
        // passkey" sheet, closed). Only a new credential that Windows makes beside the kept one
        // shows that one gone; "exists" is a plain cancel.
        bool exists = false;
        std::optional<std::string> made = makeCredential(webAuthn, owner, id, &exists);
        if (!made) return false;
        keepCredential(setup.credentialKey, made);
        break;
      }
      case Assertion::CredentialGone:
        keepCredential(setup.credentialKey, std::nullopt);
        break;
    }
  }
  throw ChannelException(local_auth::kAuthFailed, "Windows Hello does not keep the new key");
}

bool authenticate(const WindowsHelloSetup& setup) {
  WinBio winBio(setup.biometricLibrary);
  const Biometrics biometrics = biometricsOf(winBio);
  if (biometrics.fingerprint) return verifyFingerprint(winBio);
  if (biometrics.face) {
    const WebAuthn webAuthn(setup.library);
    if (webAuthn.loaded()) return authenticateWithHello(webAuthn, setup);
  }
  if (biometrics.unit) {
    throw ChannelException(local_auth::kNotEnrolled, "No fingerprint or face is enrolled");
  }
  throw ChannelException(local_auth::kNotAvailable, "No biometric check can be reached here");
}

bool available(const WindowsHelloSetup& setup) {
  WinBio winBio(setup.biometricLibrary);
  const Biometrics biometrics = biometricsOf(winBio);
  if (biometrics.fingerprint) return true;
  if (!biometrics.face) return false;
  const WebAuthn webAuthn(setup.library);
  return platformAuthenticator(webAuthn);
}

}  // namespace

WindowsHelloSetup systemWindowsHello() {
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // Only the system's own copy: never one found beside the program or in the working folder.
  std::wstring library =
      length > 0 && length < MAX_PATH ? std::wstring(system, length) + L"\\webauthn.dll" : L"";
  std::wstring biometric =
      length > 0 && length < MAX_PATH ? std::wstring(system, length) + L"\\winbio.dll" : L"";
  return {std::move(library), "localAuth.windowsHello.credential", std::move(biometric)};
}

PluginJson windowsHelloCall(const WindowsHelloSetup& setup, const std::string& method,
                            const PluginJson& arguments) {
  local_auth::checkLocalAuthCall(method, arguments);
  if (method == local_auth::kIsAvailable) return PluginJson{{"available", available(setup)}};
  if (method == local_auth::kCancel) return PluginJson{{"cancelled", cancelFingerprint()}};
  return PluginJson{{"authenticated", authenticate(setup)}};
}

PluginJson localAuthCall(const PluginHost&, const std::string& method,
                         const PluginJson& arguments) {
  return windowsHelloCall(systemWindowsHello(), method, arguments);
}

}  // namespace quenvar::runner

#endif  // _WIN32
