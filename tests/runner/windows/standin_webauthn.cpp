#ifdef _WIN32
// A stand-in for Windows Hello's webauthn.dll, for the plug-in checks under wine
// (plugins_check.cpp), which has no Windows Hello: it serves the functions the local-authentication
// plug-in loads, keeps the credentials it made in memory, and writes down what it was asked.
// The checks steer it and read it through two functions of its own:
//   standinWebAuthnMode(mode)  "absent" no authenticator; "ready" every request answered, the
//                              user verified; "cancel" the user cancels; "unverified" an
//                              assertion without the user verified; "locked" too many attempts;
//                              "broken" an error Windows has no meaning for; "forget" the
//                              authenticator loses every credential, then answers as "ready";
//                              "lost" the same, but a request for a lost credential is answered
//                              as a cancel (Windows' own "no passkey" sheet, closed)
//   A credential made with kept credentials excluded is refused as existing (NTE_EXISTS) while
//   one of them is known, before any other answer, as Windows checks that first.
//   standinWebAuthnLog()       the requests since the last mode, one line each
#include <windows.h>

#include <webauthn.h>

#include <string>
#include <vector>

namespace {

std::string mode = "absent";
std::string log;
std::vector<std::string> credentials;  // the ids made, in order
int made = 0;
// Results stay until they are freed.
WEBAUTHN_CREDENTIAL_ATTESTATION attestation{};
WEBAUTHN_ASSERTION assertion{};
std::string attestationId;
std::string assertionData;
std::string assertionId;

std::string utf8(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

std::string requirement(DWORD value) {
  return value == WEBAUTHN_USER_VERIFICATION_REQUIREMENT_REQUIRED ? "required" : "other";
}

// The end of a request's line: the attachment, the user verification and the client data.
std::string request(DWORD attachment, DWORD verification, PCWEBAUTHN_CLIENT_DATA data) {
  const std::string json(reinterpret_cast<const char*>(data->pbClientDataJSON),
                         data->cbClientDataJSON);
  return " platform=" + std::to_string(attachment == WEBAUTHN_AUTHENTICATOR_ATTACHMENT_PLATFORM) +
         " uv=" + requirement(verification) + " hash=" + utf8(data->pwszHashAlgId) +
         " client=" + json + "\n";
}

// How the mode answers any request; S_OK: as asked.
HRESULT refusal() {
  if (mode == "cancel") return NTE_USER_CANCELLED;
  if (mode == "locked") return HRESULT_FROM_WIN32(ERROR_ACCOUNT_LOCKED_OUT);
  if (mode == "broken") return E_FAIL;
  return S_OK;
}

}  // namespace

extern "C" {

__declspec(dllexport) void standinWebAuthnMode(const char* next) {
  mode = next;
  log.clear();
  if (mode == "forget") {
    credentials.clear();
    mode = "ready";
  }
  if (mode == "lost") credentials.clear();
}

__declspec(dllexport) const char* standinWebAuthnLog() { return log.c_str(); }

__declspec(dllexport) HRESULT WINAPI
    WebAuthNIsUserVerifyingPlatformAuthenticatorAvailable(WINBOOL* available) {
  *available = mode != "absent";
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    WebAuthNAuthenticatorMakeCredential(HWND, PCWEBAUTHN_RP_ENTITY_INFORMATION party,
                                        PCWEBAUTHN_USER_ENTITY_INFORMATION user,
                                        PCWEBAUTHN_COSE_CREDENTIAL_PARAMETERS parameters,
                                        PCWEBAUTHN_CLIENT_DATA data,
                                        PCWEBAUTHN_AUTHENTICATOR_MAKE_CREDENTIAL_OPTIONS options,
                                        PWEBAUTHN_CREDENTIAL_ATTESTATION* result) {
  std::string excluded;
  bool exists = false;
  for (DWORD i = 0; i < options->CredentialList.cCredentials; ++i) {
    const WEBAUTHN_CREDENTIAL& c = options->CredentialList.pCredentials[i];
    const std::string id(reinterpret_cast<const char*>(c.pbId), c.cbId);
    excluded += (i ? "," : "") + id;
    for (const std::string& known : credentials) exists = exists || known == id;
  }
  log += "make excluded=" + excluded + " rp=" + utf8(party->pwszId) +
         " user=" + std::string(reinterpret_cast<const char*>(user->pbId), user->cbId) +
         " algorithms=" + std::to_string(parameters->cCredentialParameters) +
         request(options->dwAuthenticatorAttachment, options->dwUserVerificationRequirement, data);
  if (exists) return NTE_EXISTS;
  if (const HRESULT refused = refusal(); refused != S_OK) return refused;
  attestationId = "key-" + std::to_string(++made);
  credentials.push_back(attestationId);
  attestation = {};
  attestation.dwVersion = WEBAUTHN_CREDENTIAL_ATTESTATION_VERSION_1;
  attestation.cbCredentialId = static_cast<DWORD>(attestationId.size());
  attestation.pbCredentialId = reinterpret_cast<PBYTE>(attestationId.data());
  *result = &attestation;
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    WebAuthNAuthenticatorGetAssertion(HWND, LPCWSTR party, PCWEBAUTHN_CLIENT_DATA data,
                                      PCWEBAUTHN_AUTHENTICATOR_GET_ASSERTION_OPTIONS options,
                                      PWEBAUTHN_ASSERTION* result) {
  std::string allowed;
  for (DWORD i = 0; i < options->CredentialList.cCredentials; ++i) {
    const WEBAUTHN_CREDENTIAL& c = options->CredentialList.pCredentials[i];
    allowed += (i ? "," : "") + std::string(reinterpret_cast<const char*>(c.pbId), c.cbId);
  }
  log += "get rp=" + utf8(party) + " allowed=" + allowed +
         request(options->dwAuthenticatorAttachment, options->dwUserVerificationRequirement, data);
  if (const HRESULT refused = refusal(); refused != S_OK) return refused;
  bool known = false;
  for (const std::string& id : credentials) known = known || id == allowed;
  if (!known) return mode == "lost" ? NTE_USER_CANCELLED : NTE_NOT_FOUND;
  // The relying party's hash (not checked by the plug-in), the flags, the counter.
  assertionData =
      std::string(32, '\x11') + (mode == "unverified" ? '\x01' : '\x05') + std::string(4, '\0');
  assertionId = allowed;
  assertion = {};
  assertion.dwVersion = WEBAUTHN_ASSERTION_VERSION_1;
  assertion.cbAuthenticatorData = static_cast<DWORD>(assertionData.size());
  assertion.pbAuthenticatorData = reinterpret_cast<PBYTE>(assertionData.data());
  assertion.Credential = {
      WEBAUTHN_CREDENTIAL_CURRENT_VERSION, static_cast<DWORD>(assertionId.size()),
      reinterpret_cast<PBYTE>(assertionId.data()), WEBAUTHN_CREDENTIAL_TYPE_PUBLIC_KEY};
  *result = &assertion;
  return S_OK;
}

__declspec(dllexport) void WINAPI
    WebAuthNFreeCredentialAttestation(PWEBAUTHN_CREDENTIAL_ATTESTATION) {
  log += "free attestation\n";
}

__declspec(dllexport) void WINAPI WebAuthNFreeAssertion(PWEBAUTHN_ASSERTION) {
  log += "free assertion\n";
}

__declspec(dllexport) PCWSTR WINAPI WebAuthNGetErrorName(HRESULT) { return L"StandinError"; }

}  // extern "C"

#endif  // _WIN32
