#ifdef _WIN32
// A stand-in for the Windows Biometric Framework's winbio.dll, for the plug-in checks under wine
// (plugins_check.cpp), which has no biometric service: it serves the functions the
// local-authentication plug-in loads and writes down what it was asked. The checks steer it and
// read it through two functions of its own:
//   standinWinBioMode(mode)  "absent" no biometric unit; "unenrolled" a fingerprint unit with
//                            nothing enrolled; "face" a face unit with a face enrolled (the
//                            plug-in goes to Windows Hello); "verified" a fingerprint unit whose
//                            check matches; "refused" no match; "cancelled" the check is
//                            cancelled; "locked" too many attempts; "wait" the check waits until
//                            WinBioCancel ends it
//   standinWinBioLog()       the requests since the last mode, one line each
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr ULONG kFingerprint = 0x00000008;
constexpr ULONG kFace = 0x00000002;

struct Identity {
  ULONG type;
  union {
    ULONG null;
    GUID templateGuid;
    struct {
      ULONG size;
      UCHAR data[SECURITY_MAX_SID_SIZE];
    } accountSid;
  } value;
};

std::string mode = "absent";
std::string log;
CRITICAL_SECTION lock;
HANDLE cancelled = nullptr;  // set by WinBioCancel
ULONG nextSession = 40;

struct Locked {
  Locked() { EnterCriticalSection(&lock); }
  ~Locked() { LeaveCriticalSection(&lock); }
};

void write(const std::string& line) {
  Locked held;
  log += line + "\n";
}

// "self" when the identity is this process's user, else what it is.
std::string who(const Identity* identity) {
  if (!identity || identity->type != 3) return "not-a-sid";
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "unknown";
  std::vector<BYTE> buffer(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE);
  DWORD length = 0;
  const BOOL read = GetTokenInformation(token, TokenUser, buffer.data(),
                                        static_cast<DWORD>(buffer.size()), &length);
  CloseHandle(token);
  if (!read) return "unknown";
  const PSID self = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  const bool same = identity->value.accountSid.size == GetLengthSid(self) &&
                    EqualSid(const_cast<UCHAR*>(identity->value.accountSid.data), self);
  return same ? "self" : "other";
}

ULONG unitsOf(ULONG factor) {
  if (mode == "absent") return 0;
  if (mode == "face") return factor == kFace ? 1 : 0;
  return factor == kFingerprint ? 1 : 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    InitializeCriticalSection(&lock);
    cancelled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  return TRUE;
}

extern "C" {

__declspec(dllexport) void standinWinBioMode(const char* next) {
  Locked held;
  mode = next;
  log.clear();
  ResetEvent(cancelled);
}

__declspec(dllexport) const char* standinWinBioLog() {
  static std::string copy;
  Locked held;
  copy = log;
  return copy.c_str();
}

__declspec(dllexport) HRESULT WINAPI WinBioEnumBiometricUnits(ULONG factor, void** schemas,
                                                              SIZE_T* count) {
  const ULONG units = unitsOf(factor);
  // The plug-in reads the count only; the array is freed through WinBioFree.
  *schemas = units ? HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 2588) : nullptr;
  *count = units;
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioGetEnrolledFactors(Identity* owner, ULONG* factors) {
  write("enrolled user=" + who(owner));
  *factors = mode == "face" ? kFace : mode == "absent" || mode == "unenrolled" ? 0 : kFingerprint;
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioFree(void* address) {
  if (address) HeapFree(GetProcessHeap(), 0, address);
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioOpenSession(ULONG factor, ULONG pool, ULONG flags,
                                                       ULONG* units, SIZE_T unitCount,
                                                       GUID* database, ULONG* session) {
  write("open factor=" + std::to_string(factor) + " pool=" + std::to_string(pool) +
        " flags=" + std::to_string(flags) + " units=" + std::to_string(units ? unitCount : 0) +
        " database=" + (database == reinterpret_cast<GUID*>(1) ? "default" : "other"));
  *session = ++nextSession;
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioCloseSession(ULONG session) {
  write("close " + std::to_string(session));
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioCancel(ULONG session) {
  write("cancel " + std::to_string(session));
  SetEvent(cancelled);
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI WinBioVerify(ULONG session, Identity* identity,
                                                  UCHAR subtype, ULONG* unit, BOOLEAN* match,
                                                  ULONG* reject) {
  char sub[8];
  wsprintfA(sub, "%02x", subtype);
  write("verify " + std::to_string(session) + " user=" + who(identity) + " subtype=" + sub);
  *unit = 1;
  *match = FALSE;
  *reject = 0;
  std::string now;
  {
    Locked held;
    now = mode;
  }
  if (now == "verified") {
    *match = TRUE;
    return S_OK;
  }
  if (now == "refused") return static_cast<HRESULT>(0x80098005);    // WINBIO_E_NO_MATCH
  if (now == "cancelled") return static_cast<HRESULT>(0x80098004);  // WINBIO_E_CANCELED
  if (now == "locked") return HRESULT_FROM_WIN32(ERROR_ACCOUNT_LOCKED_OUT);
  if (now == "wait") {
    WaitForSingleObject(cancelled, 60000);
    return static_cast<HRESULT>(0x80098004);
  }
  return E_FAIL;
}

}  // extern "C"

#endif  // _WIN32
