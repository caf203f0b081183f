#ifdef _WIN32
// Checks of the Windows runner's plug-ins under wine (scripts/windows-runner.sh), called as the
// application calls them, with a stand-in engine for the language and the document pages:
// - audio: a WAV asset handed to the system's sound API (wine's null output), refused names,
//   files that are missing or are no sound;
// - sharing: the task dialog answered by a helper thread as a user would (a button clicked), a
//   save through the real save dialog into a file, a copy of a picture and of a text read back
//   from the clipboard, a cancel;
// - printing: refused paths and documents, the computer without a printer (wine has none: the
//   message is shown and closed), and a page drawn with GDI onto a 600 dpi bitmap;
// - local authentication: wine has neither the Windows Biometric Framework nor Windows Hello, so
//   the honest "not available" (also with a winbio.dll and a webauthn.dll planted beside the
//   program), and the refusals of bad arguments; then the same plug-in over a stand-in winbio.dll
//   (standin_winbio.cpp): available or not by the units and the user's enrolments, a fingerprint
//   verified for the signed-in user, refused, cancelled, locked out, and a waiting check ended by
//   "cancel"; and, for a face, over a stand-in webauthn.dll (standin_webauthn.cpp): the credential
//   made once and kept, an assertion with the user verified for each check, cancels, lock-outs,
//   errors and a credential that Windows lost (said as not found, or as a cancel).
// Prints one line per failed check and "windows-plugins: N failures"; the exit code is the
// number of failures.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels.h"
#include "runner/portable/plugin_rules.h"
#include "runner/windows/engine_library.h"
#include "runner/windows/windows_plugin_ui.h"
#include "runner/windows/windows_plugins.h"

namespace {

using namespace quenvar::runner;
using quenvar::ChannelException;

int failures = 0;

void check(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
  }
}

// "ok <json>" or "error <code>", as the application would see the call end.
std::string call(PluginMethodHandler handler, const PluginHost& host, const char* method,
                 const PluginJson& arguments) {
  try {
    return "ok " + handler(host, method, arguments).dump();
  } catch (const ChannelException& e) {
    return "error " + e.code();
  } catch (const std::exception& e) {
    return std::string("exception ") + e.what();
  }
}

void expect(const std::string& got, const std::string& wanted, const std::string& what) {
  check(got == wanted, what + ": got '" + got + "', expected '" + wanted + "'");
}

// ---- a stand-in engine: the interface language and a PDF of two pages ---------------------------

const char* language = "en";

struct StandinDocument {
  int pages = 2;
};

const char* interfaceLanguage() { return language; }

// Any file that starts with "%PDF" is a document of an A4 page and an A5 page on its side.
QuenvarDocument* openDocument(const char* path) {
  HANDLE file = CreateFileW(toWide(path ? path : "").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  char head[4] = {};
  DWORD read = 0;
  ReadFile(file, head, 4, &read, nullptr);
  CloseHandle(file);
  if (read != 4 || std::memcmp(head, "%PDF", 4) != 0) return nullptr;
  return reinterpret_cast<QuenvarDocument*>(new StandinDocument);
}
int documentPageCount(QuenvarDocument* d) { return reinterpret_cast<StandinDocument*>(d)->pages; }
void documentPageSize(QuenvarDocument*, int page, double* width, double* height) {
  *width = page == 0 ? 595 : page == 1 ? 595 : 0;
  *height = page == 0 ? 842 : page == 1 ? 420 : 0;
}
// The upper left quarter black, the rest white.
int renderDocumentPage(QuenvarDocument*, int, int width, int height, void* pixels) {
  auto* bytes = static_cast<unsigned char*>(pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char v = x < width / 2 && y < height / 2 ? 0 : 255;
      std::memset(bytes + (std::size_t(y) * width + x) * 4, v, 4);
    }
  }
  return 1;
}
void closeDocument(QuenvarDocument* d) { delete reinterpret_cast<StandinDocument*>(d); }

QuenvarEngineApi standinApi() {
  QuenvarEngineApi api{};
  api.abiVersion = QUENVAR_ENGINE_ABI_VERSION;
  api.size = sizeof api;
  api.interfaceLanguage = interfaceLanguage;
  api.openDocument = openDocument;
  api.documentPageCount = documentPageCount;
  api.documentPageSize = documentPageSize;
  api.renderDocumentPage = renderDocumentPage;
  api.closeDocument = closeDocument;
  return api;
}

// ---- the user: answers the plug-ins' dialogs from a thread of its own
// -----------------------------

struct Step {
  int button = 0;       // a task dialog's button to click
  std::wstring saveAs;  // or: a path to type into the save dialog, then Save
  bool lock = false;    // or: the app lock comes and the plug-ins close their dialogs (with a
                        // saveAs text: once the save dialog is open)
};

// The toolchain's threads are the system's own: a critical section guards the steps.
CRITICAL_SECTION stepsLock;
struct Locked {
  Locked() { EnterCriticalSection(&stepsLock); }
  ~Locked() { LeaveCriticalSection(&stepsLock); }
};
std::vector<Step> steps;
volatile LONG quitting = 0;
volatile LONG locking = 0;
std::vector<std::wstring> dialogTexts;  // the texts of the task dialogs seen

void plan(std::vector<Step> next) {
  Locked lock;
  steps = std::move(next);
}

bool planDone() {
  Locked lock;
  return steps.empty();
}

BOOL CALLBACK collectText(HWND child, LPARAM texts) {
  wchar_t text[512] = {};
  GetWindowTextW(child, text, 512);
  if (text[0]) reinterpret_cast<std::wstring*>(texts)->append(text).append(L"|");
  return TRUE;
}

BOOL CALLBACK answerDialog(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
      std::wcscmp(name, L"#32770") != 0) {
    return TRUE;
  }
  Locked lock;
  if (steps.empty()) return FALSE;
  const Step step = steps.front();
  HWND fileName = GetDlgItem(window, 0x47C);  // the save dialog's file name box
  if (!fileName) fileName = GetDlgItem(window, 0x480);
  if (step.lock) {
    // A lock meant for the save dialog waits for it (the sheet before it may still be closing).
    if (!step.saveAs.empty() && !fileName) return TRUE;
    InterlockedExchange(&locking, 1);
    steps.erase(steps.begin());
    return FALSE;
  }
  if (!step.saveAs.empty() && fileName) {
    SetWindowTextW(fileName, step.saveAs.c_str());
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  } else if (step.button && !fileName) {
    std::wstring texts;
    EnumChildWindows(window, collectText, reinterpret_cast<LPARAM>(&texts));
    dialogTexts.push_back(texts);
    PostMessageW(window, TDM_CLICK_BUTTON, step.button, 0);
  } else {
    return TRUE;
  }
  steps.erase(steps.begin());
  return FALSE;
}

DWORD WINAPI user(void*) {
  while (!InterlockedCompareExchange(&quitting, 0, 0)) {
    Sleep(150);  // lets a dialog finish opening before it is answered
    EnumWindows(answerDialog, 0);
    if (InterlockedExchange(&locking, 0)) closePluginDialogs();
  }
  return 0;
}

// ---- files -----------------------------------------------------------------------------------

std::wstring folder;

std::wstring programFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path);
  return text.substr(0, text.find_last_of(L'\\'));
}

void writeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string readFile(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(1 << 20, '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

std::string utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

// A WAV file of 800 samples of silence, 8 kHz, 8 bits, mono.
std::string silence() {
  const auto little = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  const std::string samples(800, char(0x80));
  return "RIFF" + little(36 + samples.size(), 4) + "WAVE" + "fmt " + little(16, 4) + little(1, 2) +
         little(1, 2) + little(8000, 4) + little(8000, 4) + little(1, 2) + little(8, 2) + "data" +
         little(samples.size(), 4) + samples;
}

// A picture of two pixels, red then blue.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
    "\x01\x08\x02\x00\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
    "\x00\x04\xff\x01\x07\x00\x01\xff\xe2\x23\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
    "\x82",
    70);

// ---- the checks ------------------------------------------------------------------------------

void checkAudio(const PluginHost& host) {
  const std::wstring assets = folder + L"\\data\\assets";
  CreateDirectoryW((folder + L"\\data").c_str(), nullptr);
  CreateDirectoryW(assets.c_str(), nullptr);
  CreateDirectoryW((assets + L"\\sounds").c_str(), nullptr);
  writeFile(assets + L"\\sounds\\beep.wav", silence());
  writeFile(assets + L"\\sounds\\text.wav", "RIFF, but no sound");
  check(windowsAssetsFolder() == utf8(assets),
        "the assets folder is data\\assets beside the program");

  expect(call(audioCall, host, "playAsset", {{"asset", "sounds/beep.wav"}, {"lowLatency", true}}),
         R"(ok {"status":"started","player":"winmm"})", "a beep");
  // Again at once: the sound kept from the first call is started over.
  expect(call(audioCall, host, "playAsset", {{"asset", "sounds/beep.wav"}}),
         R"(ok {"status":"started","player":"winmm"})", "a second beep");
  Sleep(300);
  for (const char* refused : {"../beep.wav", "/sounds/beep.wav", "C:/x.wav", "sounds\\beep.wav"}) {
    expect(call(audioCall, host, "playAsset", {{"asset", refused}}), "error invalid_arguments",
           std::string("asset ") + refused);
  }
  expect(call(audioCall, host, "playAsset", PluginJson::object()), "error invalid_arguments",
         "no asset");
  expect(call(audioCall, host, "playAsset", {{"asset", "sounds/none.wav"}}),
         "error asset_not_found", "a missing sound");
  expect(call(audioCall, host, "playAsset", {{"asset", "sounds/text.wav"}}), "error invalid_sound",
         "a file that is no sound");
  expect(call(audioCall, host, "stop", {}), "error not_implemented", "an unknown method");
}

void checkShare(const PluginHost& host) {
  const std::wstring picture = folder + L"\\statement.png";
  writeFile(picture, kPng);
  // The path as the application's toolkit writes it, with "/" between folders.
  std::string forward = utf8(picture);
  for (char& c : forward) c = c == '\\' ? '/' : c;
  const PluginJson shared{
      {"files", PluginJson::array(
                    {{{"path", forward}, {"mimeType", "image/png"}, {"name", "statement.png"}}})}};
  expect(call(shareCall, host, "shareFiles", {{"files", PluginJson::array()}}),
         "error invalid_arguments", "no file");
  expect(call(shareCall, host, "shareFiles",
              {{"files", PluginJson::array({{{"path", "statement.png"}}})}}),
         "error invalid_arguments", "a relative path");

  // Save as: the save dialog writes the copy where the user typed.
  const std::wstring target = folder + L"\\saved statement.png";
  DeleteFileW(target.c_str());
  plan({{101, L""}, {0, target}});
  expect(call(shareCall, host, "shareFiles", shared), R"(ok {"status":"success","action":"save"})",
         "save");
  check(planDone(), "the save dialog was answered");
  check(readFile(target) == kPng, "the saved copy holds the file's bytes");
  check(GetFileAttributesW((target + L".part").c_str()) == INVALID_FILE_ATTRIBUTES,
        "no partial file is left");
  check(!dialogTexts.empty() && dialogTexts.back().find(L"Save as") != std::wstring::npos,
        "the sheet offers Save as in English");

  // Copy: the file and the picture, read back from the clipboard.
  plan({{102, L""}});
  expect(call(shareCall, host, "shareFiles", shared), R"(ok {"status":"success","action":"copy"})",
         "copy");
  check(OpenClipboard(nullptr), "the clipboard opens");
  std::wstring dropped;
  if (HANDLE drop = GetClipboardData(CF_HDROP)) {
    wchar_t path[MAX_PATH] = {};
    if (DragQueryFileW(static_cast<HDROP>(drop), 0xFFFFFFFF, nullptr, 0) == 1 &&
        DragQueryFileW(static_cast<HDROP>(drop), 0, path, MAX_PATH)) {
      dropped = path;
    }
  }
  check(dropped == picture, "the clipboard holds the file, with the system's separators");
  bool redThenBlue = false;
  if (HANDLE dib = GetClipboardData(CF_DIB)) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    const auto* bits = reinterpret_cast<const unsigned char*>(header + 1);
    redThenBlue = header->biWidth == 2 && header->biHeight == 1 && header->biBitCount == 32 &&
                  bits[2] == 255 && bits[0] == 0 && bits[4] == 255 && bits[6] == 0;
    GlobalUnlock(dib);
  }
  check(redThenBlue, "the clipboard holds the picture, red then blue");
  CloseClipboard();

  // Cancel, in Dari: the sheet is laid out right to left with its Dari texts.
  language = "fa";
  plan({{IDCANCEL, L""}});
  expect(call(shareCall, host, "shareFiles", shared), R"(ok {"status":"dismissed"})", "cancel");
  check(!dialogTexts.empty() &&
            dialogTexts.back().find(L"\u0630\u062e\u06cc\u0631\u0647") != std::wstring::npos,
        "the sheet speaks Dari");
  language = "en";

  // The app lock comes while the sheet, then the save dialog, is open: each closes as a cancel.
  expect(call(shareCall, host, "closeDialogs", PluginJson::object()), R"(ok {"closed":0})",
         "nothing to close");
  plan({{0, L"", true}});
  expect(call(shareCall, host, "shareFiles", shared), R"(ok {"status":"dismissed"})",
         "the sheet under the lock");
  check(planDone(), "the lock came over the sheet");
  DeleteFileW(target.c_str());
  plan({{101, L""}, {0, L"the save dialog", true}});
  expect(call(shareCall, host, "shareFiles", shared), R"(ok {"status":"dismissed"})",
         "the save dialog under the lock");
  check(planDone(), "the lock came over the save dialog");
  check(GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES, "nothing was saved");
  expect(call(printCall, host, "closeDialogs", PluginJson::object()), R"(ok {"closed":0})",
         "the printing plug-in closes its dialogs too");

  // A text: copied as Unicode text.
  const std::string text = "\u0628\u0627\u0642\u06cc 1,250 AFN";
  plan({{102, L""}});
  expect(call(shareCall, host, "shareText", {{"text", text}}),
         R"(ok {"status":"success","action":"copy"})", "copy a text");
  std::string copied;
  if (OpenClipboard(nullptr)) {
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      copied = utf8(static_cast<const wchar_t*>(GlobalLock(data)));
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  check(copied == text, "the clipboard holds the text");
  expect(call(shareCall, host, "shareText", PluginJson::object()), "error invalid_arguments",
         "no text");
}

void checkPrint(const PluginHost& host) {
  const std::wstring pdf = folder + L"\\invoice.pdf";
  const std::wstring other = folder + L"\\note.pdf";
  writeFile(pdf, "%PDF-1.4 stand-in");
  writeFile(other, "no pdf");
  expect(call(printCall, host, "layoutPdf", {{"path", "invoice.pdf"}}), "error invalid_arguments",
         "a relative path");
  expect(call(printCall, host, "layoutPdf", {{"path", utf8(folder + L"\\none.pdf")}}),
         "error invalid_arguments", "a missing file");
  expect(call(printCall, host, "layoutPdf", {{"path", utf8(other)}}), "error invalid_document",
         "a file that is no PDF");
  // Wine has no printer: the user is told so and the call says "unavailable".
  plan({{IDOK, L""}});
  expect(call(printCall, host, "layoutPdf", {{"path", utf8(pdf)}, {"name", "Invoice 7"}}),
         R"(ok {"status":"unavailable"})", "no printer");
  check(!dialogTexts.empty() && dialogTexts.back().find(L"No printer") != std::wstring::npos,
        "the user is told that there is no printer");

  // A page drawn onto a bitmap at a printer's 600 dpi: A4 of 4960 x 7016 pixels, the A5 page on
  // its side scaled to the width, both at the top.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4960, -7016, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const auto pixel = [&](int x, int y) {
    return static_cast<const unsigned char*>(bits)[(std::size_t(y) * 4960 + x) * 4];
  };
  QuenvarDocument* document = host.api->openDocument(utf8(pdf).c_str());
  std::vector<unsigned char> buffer;
  PatBlt(dc, 0, 0, 4960, 7016, BLACKNESS);
  check(drawDocumentPage(dc, *host.api, document, 0, 4960, 7016, 600, buffer), "page 1 drawn");
  check(pixel(100, 100) == 0 && pixel(4800, 100) == 255 && pixel(100, 6900) == 255,
        "page 1: black quarter at the top left, white elsewhere");
  const auto place = placePage(595, 842, 4960, 7016, 600);
  check(place && place->renderWidth <= 2480 && place->width > 4900 &&
            buffer.size() == std::size_t(place->renderWidth) * place->renderHeight * 4,
        "page 1 drawn at 300 dpi, then stretched to 600");
  PatBlt(dc, 0, 0, 4960, 7016, BLACKNESS);
  check(drawDocumentPage(dc, *host.api, document, 1, 4960, 7016, 600, buffer), "page 2 drawn");
  check(pixel(4800, 100) == 255 && pixel(100, 3600) == 0,
        "page 2 fills the width at the top and nothing below it");
  check(!drawDocumentPage(dc, *host.api, document, 2, 4960, 7016, 600, buffer),
        "a page the document lacks is not drawn");
  host.api->closeDocument(document);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// ---- local authentication ------------------------------------------------------------------

WindowsHelloSetup standinHello;

PluginJson standinHelloCall(const PluginHost&, const std::string& method,
                            const PluginJson& arguments) {
  return windowsHelloCall(standinHello, method, arguments);
}

// The stand-in's requests, one a line: "make", "get <allowed id>", "free ...".
std::string requests(const char* log) {
  std::string out;
  std::string text(log);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    const std::size_t allowed = line.find(" allowed=") + 9;
    std::string request = line;  // "free attestation", "free assertion"
    if (line.rfind("make ", 0) == 0) {
      const std::size_t excluded = line.find(" excluded=") + 10;
      const std::string ids = line.substr(excluded, line.find(' ', excluded) - excluded);
      request = ids.empty() ? "make" : "make excluding " + ids;
    }
    if (line.rfind("get ", 0) == 0) {
      request = "get " + line.substr(allowed, line.find(' ', allowed) - allowed);
    }
    out += (out.empty() ? "" : "; ") + request;
  }
  return out;
}

void checkLocalAuth(const PluginHost& host) {
  const PluginJson unlock{{"reason", "Unlock Tolumbra"},
                          {"biometricOnly", true},
                          {"useErrorDialogs", false},
                          {"stickyAuth", true},
                          {"sensitiveTransaction", true}};
  // Wine has neither; the stand-ins beside the program are not taken for the system's.
  check(GetFileAttributesW((folder + L"\\webauthn.dll").c_str()) != INVALID_FILE_ATTRIBUTES,
        "the stand-in webauthn.dll lies beside the program");
  check(GetFileAttributesW((folder + L"\\winbio.dll").c_str()) != INVALID_FILE_ATTRIBUTES,
        "the stand-in winbio.dll lies beside the program");
  expect(call(localAuthCall, host, "isAvailable", PluginJson::object()),
         R"(ok {"available":false})", "Windows Hello under wine");
  expect(call(localAuthCall, host, "authenticate", unlock), "error not_available",
         "a check under wine");
  // The refusals of the Linux plug-in.
  const std::pair<const char*, PluginJson> refused[] = {
      {"authenticate", PluginJson::array({1})},
      {"isAvailable", nullptr},
      {"authenticate", {{"reason", 7}}},
      {"authenticate", {{"reason", std::string(1001, 'x')}}},
      {"authenticate", {{"stickyAuth", "yes"}}},
  };
  for (const auto& [method, arguments] : refused) {
    expect(call(localAuthCall, host, method, arguments), "error invalid_arguments",
           std::string(method) + " " + arguments.dump().substr(0, 40));
  }
  expect(call(localAuthCall, host, "cancelAuthentication", PluginJson::object()),
         "error not_implemented", "an unknown method");
  expect(call(localAuthCall, host, "cancel", PluginJson::object()), R"(ok {"cancelled":false})",
         "cancel with no check");

  const std::wstring library = folder + L"\\webauthn.dll";
  const std::wstring biometricLibrary = folder + L"\\winbio.dll";
  HMODULE standin = LoadLibraryW(library.c_str());
  HMODULE standinBio = LoadLibraryW(biometricLibrary.c_str());
  const auto mode = reinterpret_cast<void (*)(const char*)>(
      reinterpret_cast<void*>(GetProcAddress(standin, "standinWebAuthnMode")));
  const auto log = reinterpret_cast<const char* (*)()>(
      reinterpret_cast<void*>(GetProcAddress(standin, "standinWebAuthnLog")));
  const auto bioMode = reinterpret_cast<void (*)(const char*)>(
      reinterpret_cast<void*>(GetProcAddress(standinBio, "standinWinBioMode")));
  const auto bioLog = reinterpret_cast<const char* (*)()>(
      reinterpret_cast<void*>(GetProcAddress(standinBio, "standinWinBioLog")));
  check(mode && log, "the stand-in webauthn.dll loads");
  check(bioMode && bioLog, "the stand-in winbio.dll loads");
  if (!mode || !log || !bioMode || !bioLog) return;
  standinHello = {library, "localAuth.check.credential", biometricLibrary};
  secureStorageCall("delete", {{"key", standinHello.credentialKey}});

  // The fingerprint through the framework: the signed-in user's own, on the system pool.
  mode("ready");  // Windows Hello is set up too: a PIN alone must not make it available
  struct BioCase {
    const char* mode;
    const char* method;
    const char* answer;
    bool verifies;  // the framework is asked to check a finger
  };
  const BioCase bioCases[] = {
      {"absent", "isAvailable", R"(ok {"available":false})", false},
      {"absent", "authenticate", "error not_available", false},
      {"unenrolled", "isAvailable", R"(ok {"available":false})", false},
      {"unenrolled", "authenticate", "error not_enrolled", false},
      {"verified", "isAvailable", R"(ok {"available":true})", false},
      {"verified", "authenticate", R"(ok {"authenticated":true})", true},
      {"refused", "authenticate", R"(ok {"authenticated":false})", true},
      {"cancelled", "authenticate", R"(ok {"authenticated":false})", true},
      {"locked", "authenticate", "error locked_out", true},
  };
  // The stand-in numbers its sessions from 41.
  int session = 41;
  const auto lines = [](const char* text) {
    std::string out;
    for (const char ch : std::string(text)) out += ch == '\n' ? std::string("; ") : std::string(1, ch);
    return out.size() >= 2 ? out.substr(0, out.size() - 2) : out;
  };
  for (const BioCase& c : bioCases) {
    bioMode(c.mode);
    mode("ready");
    const PluginJson arguments =
        std::string(c.method) == "isAvailable" ? PluginJson::object() : unlock;
    const std::string what = std::string("winbio ") + c.mode + " " + c.method;
    expect(call(standinHelloCall, host, c.method, arguments), c.answer, what);
    std::string wanted = "enrolled user=self";
    if (c.verifies) {
      const std::string id = std::to_string(session++);
      wanted += "; open factor=8 pool=1 flags=0 units=0 database=default; verify " + id +
                " user=self subtype=ff; close " + id;
    }
    expect(lines(bioLog()), wanted, what + ", the requests");
    expect(requests(log()), "", what + ": Windows Hello is not asked");
  }

  // A check that waits for a finger ends at "cancel", from another thread, as not unlocked.
  bioMode("wait");
  struct Waiting {
    const PluginHost* host;
    PluginJson arguments;
    std::string answer;
  } waiting{&host, unlock, {}};
  HANDLE checkThread = CreateThread(
      nullptr, 0,
      [](LPVOID data) -> DWORD {
        auto* w = static_cast<Waiting*>(data);
        w->answer = call(standinHelloCall, *w->host, "authenticate", w->arguments);
        return 0;
      },
      &waiting, 0, nullptr);
  for (int i = 0; i < 1000 && std::string(bioLog()).find("verify ") == std::string::npos; ++i) {
    Sleep(10);
  }
  expect(call(standinHelloCall, host, "cancel", PluginJson::object()), R"(ok {"cancelled":true})",
         "cancel of a waiting fingerprint check");
  check(WaitForSingleObject(checkThread, 30000) == WAIT_OBJECT_0, "the cancelled check returns");
  CloseHandle(checkThread);
  expect(waiting.answer, R"(ok {"authenticated":false})", "a cancelled fingerprint check");
  expect(call(standinHelloCall, host, "cancel", PluginJson::object()),
         R"(ok {"cancelled":false})", "cancel with no check waiting");

  // A face alone: Windows Hello.
  bioMode("face");

  struct Case {
    const char* mode;
    const char* method;
    const char* answer;
    const char* requests;
  };
  const Case cases[] = {
      {"absent", "isAvailable", R"(ok {"available":false})", ""},
      {"absent", "authenticate", "error not_available", ""},
      {"ready", "isAvailable", R"(ok {"available":true})", ""},
      // A cancel while the key is made keeps nothing.
      {"cancel", "authenticate", R"(ok {"authenticated":false})", "make"},
      {"ready", "authenticate", R"(ok {"authenticated":true})",
       "make; free attestation; get key-1; free assertion"},
      // The key is kept: every later check is one assertion.
      {"ready", "authenticate", R"(ok {"authenticated":true})", "get key-1; free assertion"},
      // A person's cancel: the kept key still exists, and is kept.
      {"cancel", "authenticate", R"(ok {"authenticated":false})",
       "get key-1; make excluding key-1"},
      {"unverified", "authenticate", R"(ok {"authenticated":false})", "get key-1; free assertion"},
      {"locked", "authenticate", "error locked_out", "get key-1"},
      {"broken", "authenticate", "error auth_failed", "get key-1"},
      // Windows lost the key and says so: a new one is made and asked at once.
      {"forget", "authenticate", R"(ok {"authenticated":true})",
       "get key-1; make; free attestation; get key-2; free assertion"},
      {"ready", "authenticate", R"(ok {"authenticated":true})", "get key-2; free assertion"},
      // Windows lost the key and answers a cancel: a key made with the kept one excluded shows it
      // gone, and is used.
      {"lost", "authenticate", R"(ok {"authenticated":true})",
       "get key-2; make excluding key-2; free attestation; get key-3; free assertion"},
      {"ready", "authenticate", R"(ok {"authenticated":true})", "get key-3; free assertion"},
  };
  std::vector<std::string> challenges;
  for (const Case& c : cases) {
    mode(c.mode);
    const PluginJson arguments =
        std::string(c.method) == "isAvailable" ? PluginJson::object() : unlock;
    const std::string what = std::string(c.mode) + " " + c.method;
    expect(call(standinHelloCall, host, c.method, arguments), c.answer, what);
    expect(requests(log()), c.requests, what + ", the requests");
    const std::string lines(log());
    for (std::size_t at = lines.find("client="); at != std::string::npos;
         at = lines.find("client=", at + 1)) {
      const std::size_t end = lines.find('\n', at);
      const std::string json = lines.substr(at + 7, end - at - 7);
      const std::string line = lines.substr(lines.rfind('\n', at) + 1, end);
      const bool make = line.rfind("make", 0) == 0;
      const PluginJson client = PluginJson::parse(json, nullptr, false);
      check(client.is_object() &&
                client.value("type", "") == (make ? "webauthn.create" : "webauthn.get") &&
                client.value("origin", "") == "https://com.quenvarapp",
            what + ": the client data " + json);
      challenges.push_back(client.is_object() ? client.value("challenge", "") : "");
      check(line.find(" rp=com.quenvarapp ") != std::string::npos &&
                line.find(" platform=1 uv=required hash=SHA-256 ") != std::string::npos &&
                (!make || line.find(" user=quenvar-app-lock algorithms=2 ") != std::string::npos),
            what + ": the request " + line.substr(0, 80));
    }
  }
  std::sort(challenges.begin(), challenges.end());
  check(std::adjacent_find(challenges.begin(), challenges.end()) == challenges.end() &&
            !challenges.empty() && challenges.front().size() == 43,
        "every request has a challenge of its own (32 random bytes)");
  secureStorageCall("delete", {{"key", standinHello.credentialKey}});
  FreeLibrary(standin);
  FreeLibrary(standinBio);
}

}  // namespace

int wmain() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  folder = programFolder();
  const QuenvarEngineApi api = standinApi();
  const PluginHost host{&api};
  InitializeCriticalSection(&stepsLock);
  HANDLE answering = CreateThread(nullptr, 0, user, nullptr, 0, nullptr);

  checkAudio(host);
  checkShare(host);
  checkPrint(host);
  checkLocalAuth(host);

  InterlockedExchange(&quitting, 1);
  WaitForSingleObject(answering, INFINITE);
  CloseHandle(answering);
  DeleteCriticalSection(&stepsLock);
  CoUninitialize();
  std::printf("windows-plugins: %d failures\n", failures);
  return failures;
}

#endif  // _WIN32
