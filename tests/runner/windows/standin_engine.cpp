/*
 * Hands its host a table of engine functions and records, as name=value lines, what the host
 * passes in and how its window behaves. The host creates a controller, fetches its engine,
 * registers channels and a next-frame callback, then asks for a redraw. That request travels as a
 * posted message to the view's window procedure, which runs the frame: it fires the callback,
 * measures the host window, calls the registered channels and appends the result to the report
 * file. Handles given out are plain pointers to the controller, its engine member or a registrar,
 * so they hold until the controller is destroyed.
 */
#ifdef _WIN32
// A stand-in for the application library, for the wine smoke test of the Windows runner
// (scripts/windows-runner.sh): it serves the engine interface of runner/portable/engine_api.h
// without any toolkit. Its view is a plain child window; a frame is "drawn" on a posted message.
// It writes what the runner handed it and what it sees of the host window to a report file:
//   QUENVAR_STANDIN_REPORT                 the report's path (UTF-8 lines "name=value")
//   QUENVAR_STANDIN_NO_VIEW=1              the view controller has no view
//   QUENVAR_STANDIN_CLOSE_AFTER_FIRST_FRAME=1  close the host window after the first frame
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runner/portable/engine_api.h"

namespace {

constexpr UINT kDrawFrame = WM_APP + 1;

// Converts in two passes: the first call measures, the second fills. The length is passed
// explicitly, so no terminator is counted. Empty text returns early because the API fails on a
// zero length.
std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string environment(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  // On success n excludes the terminator; when the buffer is too small it is the size needed
  // instead. So up to 4095 characters are accepted, and a longer, empty or unset variable gives an
  // empty string.
  return n > 0 && n < 4096 ? utf8(std::wstring(buffer, n)) : std::string();
}

struct Channel {
  std::string name;
  QuenvarChannelHandler handler;
  void* data;
};

struct Engine;

// Created by registrarForPlugin and deleted with the controller. The engine pointer refers to a
// member of that controller, so a registrar must not be used after it.
struct Registrar {
  std::string pluginName;
  Engine* engine;
};

// Shared by all controllers in the process, since handleTopLevelWindowMessage ignores the
// controller it is given.
int topLevelMessages = 0;

struct Engine {
  std::vector<std::string> arguments;
  std::vector<Registrar*> registrars;
  std::vector<Channel> channels;
  QuenvarCallback nextFrame = nullptr;
  void* nextFrameData = nullptr;
  int frames = 0;
  int fontReloads = 0;
};

struct Controller {
  Engine engine;
  HWND view = nullptr;
  int width = 0;
  int height = 0;
  // Lines gathered since the last write. It is cleared after each write because the file is
  // appended to, and old lines would otherwise appear again.
  std::string report;
};

void line(std::string& report, const std::string& name, const std::string& value) {
  report += name + "=" + value + "\n";
}

// Gives left, top, width and height rather than the four edges: edges 10, 20, 110, 220 become
// "10,20,100,200".
std::string rectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top);
}

// Calls a channel as the application would and gives "ok <json>" or "error <code>".
std::string invoke(Engine& engine, const std::string& channel, const char* method,
                   const char* arguments) {
  // The first channel with the name is used, so a later registration under the same name has no
  // effect here.
  for (const Channel& c : engine.channels) {
    if (c.name != channel) continue;
    std::string answer = "no answer";
    // The handler must answer before it returns, because the context points at the local string.
    // If it does not, the report shows "no answer".
    c.handler(
        c.data, method, arguments,
        [](void* context, int ok, const char* code, const char* text) {
          *static_cast<std::string*>(context) =
              ok ? std::string("ok ") + text : std::string("error ") + (code ? code : "?");
        },
        &answer);
    return answer;
  }
  return "missing";
}

// Looks in one fixed string table of the block; a name that is absent there, or empty, gives "?".
// The value found points into the block, so it is copied out before returning.
std::string versionValue(const std::vector<BYTE>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return "?";
  return utf8(std::wstring(static_cast<const wchar_t*>(value)));
}

// The host program's version block, as the application reads it at run time.
void reportVersionBlock(std::string& report) {
  wchar_t program[MAX_PATH];
  // A null module means the running program, not this library, so the version block read is the
  // host's.
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program, &ignored);
  std::vector<BYTE> block(size);
  if (size == 0 || !GetFileVersionInfoW(program, 0, size, block.data())) {
    line(report, "version", "missing");
    return;
  }
  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                              L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    line(report, "version." + utf8(name), versionValue(block, name));
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    line(report, "version.numbers",
         std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
             std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
             std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
             std::to_string(LOWORD(fixed->dwFileVersionLS)));
  }
}

void writeReport(const std::string& report) {
  const std::string path = environment(L"QUENVAR_STANDIN_REPORT");
  if (path.empty()) return;
  // A length of -1 includes the terminator in the count, so the wide buffer ends in the null that
  // _wfopen needs.
  const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
  // Append mode lets the separate writes, such as the dpi line and the frame's lines, collect in
  // one file; binary mode keeps each newline a single byte.
  if (FILE* file = _wfopen(wide.c_str(), L"ab")) {
    std::fwrite(report.data(), 1, report.size(), file);
    std::fclose(file);
  }
}

void drawFrame(Controller& controller) {
  Engine& engine = controller.engine;
  ++engine.frames;
  // The view starts under a message-only parent, so its root is the host window once the host has
  // adopted it.
  HWND host = GetAncestor(controller.view, GA_ROOT);
  std::string& report = controller.report;
  line(report, "visibleBeforeFirstFrame", IsWindowVisible(host) ? "1" : "0");
  if (QuenvarCallback callback = engine.nextFrame) {
    // The slot is emptied before the call, so the callback runs once per registration and may
    // register a new one without losing it.
    engine.nextFrame = nullptr;
    callback(engine.nextFrameData);
  }
  line(report, "visibleAfterFirstFrame", IsWindowVisible(host) ? "1" : "0");
  wchar_t text[256] = {};
  GetClassNameW(host, text, 256);
  line(report, "hostClass", utf8(text));
  GetWindowTextW(host, text, 256);
  line(report, "hostTitle", utf8(text));
  line(report, "hostIcon", GetClassLongPtrW(host, GCLP_HICON) ? "1" : "0");
  RECT frame{};
  GetWindowRect(host, &frame);
  line(report, "window", rectText(frame));
  RECT client{};
  // A client rectangle starts at 0,0, so its right and bottom are the width and height. A view
  // spanning 100 to 900 on screen matches a client right of 800.
  GetClientRect(host, &client);
  RECT view{};
  GetWindowRect(controller.view, &view);
  line(report, "viewFillsClient",
       GetParent(controller.view) == host && view.right - view.left == client.right &&
               view.bottom - view.top == client.bottom
           ? "1"
           : "0");
  // This is the size asked for at creation, not the view's present size.
  line(report, "controllerSize",
       std::to_string(controller.width) + "x" + std::to_string(controller.height));
  for (const Registrar* registrar : engine.registrars)
    line(report, "plugin", registrar->pluginName);
  for (const Channel& channel : engine.channels) line(report, "channel", channel.name);
  line(report, "call.localAuth", invoke(engine, "quenvar/local_auth", "isAvailable", "{}"));
  // The raw string needs its own delimiter j, because the URL contains a closing parenthesis
  // followed by a quote, which would end a plain one.
  line(report, "call.urlRefused",
       invoke(engine, "quenvar/url_launcher", "launch", R"j({"url":"javascript:alert(1)"})j"));
  line(report, "call.secureWrite",
       invoke(engine, "quenvar/secure_storage", "write",
              R"({"key":"lock.pin","value":"s3cr\u00e9t"})"));
  line(report, "call.secureRead",
       invoke(engine, "quenvar/secure_storage", "read", R"({"key":"lock.pin"})"));
  line(report, "call.secureDelete",
       invoke(engine, "quenvar/secure_storage", "delete", R"({"key":"lock.pin"})"));
  line(report, "call.secureReadGone",
       invoke(engine, "quenvar/secure_storage", "read", R"({"key":"lock.pin"})"));
  line(report, "call.badArguments", invoke(engine, "quenvar/secure_storage", "read", "not json"));
  line(report, "call.audio",
       invoke(engine, "quenvar/audio", "playAsset", R"({"asset":"sounds/beep.wav"})"));
  line(report, "call.printRefused",
       invoke(engine, "quenvar/printing", "layoutPdf", R"({"path":"relative.pdf"})"));
  line(report, "call.shareRefused", invoke(engine, "quenvar/share", "shareFiles", "{}"));
  // Sent rather than posted, so the host has finished handling it before the reload counter is
  // read on the next line.
  SendMessageW(host, WM_FONTCHANGE, 0, 0);
  line(report, "fontReloads", std::to_string(engine.fontReloads));
  line(report, "topLevelMessagesOffered", topLevelMessages > 0 ? "1" : "0");
  reportVersionBlock(report);
  writeReport(report);
  report.clear();
  if (environment(L"QUENVAR_STANDIN_CLOSE_AFTER_FIRST_FRAME") == "1") {
    // Posted so that this function and the view's procedure return before the host handles the
    // close, which may destroy the controller in use here.
    PostMessageW(host, WM_CLOSE, 0, 0);
  }
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until createViewController stores the pointer, so messages sent while the window is being
  // created take the default path.
  auto* controller = reinterpret_cast<Controller*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == kDrawFrame && controller) {
    drawFrame(*controller);
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint also validates the dirty region; without it Windows would keep sending paint
    // messages.
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(RGB(0x0B, 0x1F, 0x3A));
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HINSTANCE thisModule() {
  HMODULE module = nullptr;
  // Finds the module that contains viewProc, which is this library rather than the program. The
  // reference count is left alone, so the handle must not be freed.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&viewProc), &module);
  return module;
}

uint32_t dpiForMonitor(void* monitor) {
  using Query = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  uint32_t dpi = 0;
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT x = 0, y = 0;
    if (query && SUCCEEDED(query(static_cast<HMONITOR>(monitor), 0, &x, &y))) dpi = x;
    FreeLibrary(shcore);
  }
  // Reached when the library, the function or the query itself fails; the screen's own value is
  // used instead.
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = static_cast<uint32_t>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  // Uses a local report because no controller is passed in. Each call appends its own dpi line at
  // once.
  std::string report;
  line(report, "dpi", std::to_string(dpi));
  writeReport(report);
  return dpi;
}

void resyncOutputStreams() {}

QuenvarViewController* createViewController(int width, int height,
                                            const QuenvarEngineProject* project) {
  auto* controller = new Controller;
  controller->width = width;
  controller->height = height;
  for (int i = 0; i < project->argumentCount; ++i) {
    // Arguments are copied into strings, so nothing here refers to the project after the call
    // returns.
    controller->engine.arguments.emplace_back(project->arguments[i]);
    line(controller->report, "argument", project->arguments[i]);
  }
  line(controller->report, "argumentCount", std::to_string(project->argumentCount));
  line(controller->report, "appLibrary", project->appLibraryPath);
  line(controller->report, "assets", project->assetsPath);
  line(controller->report, "icuData", project->icuDataPath);
  if (environment(L"QUENVAR_STANDIN_NO_VIEW") == "1") {
    // With no view there is no frame to write the report, so the lines so far are written now. The
    // controller is still returned, with a null view.
    writeReport(controller->report);
    controller->report.clear();
    return reinterpret_cast<QuenvarViewController*>(controller);
  }
  WNDCLASSW viewClass{};
  viewClass.lpfnWndProc = viewProc;
  viewClass.hInstance = thisModule();
  viewClass.lpszClassName = L"QuenvarStandInView";
  // For a second controller this call fails because the class exists already, and the window is
  // created from the existing class.
  RegisterClassW(&viewClass);
  // A child window cannot be created without a parent, so the message-only one stands in until the
  // host sets its own.
  controller->view = CreateWindowExW(0, L"QuenvarStandInView", L"", WS_CHILD | WS_VISIBLE, 0, 0,
                                     width, height, HWND_MESSAGE, nullptr, thisModule(), nullptr);
  SetWindowLongPtrW(controller->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
  return reinterpret_cast<QuenvarViewController*>(controller);
}

Controller* of(QuenvarViewController* controller) {
  return reinterpret_cast<Controller*>(controller);
}

void destroyViewController(QuenvarViewController* handle) {
  Controller* controller = of(handle);
  // The window goes first, since its user data points at the controller and it still receives
  // messages while being destroyed.
  if (controller->view) DestroyWindow(controller->view);
  for (Registrar* registrar : controller->engine.registrars) delete registrar;
  delete controller;
}

QuenvarEngine* viewControllerEngine(QuenvarViewController* controller) {
  return reinterpret_cast<QuenvarEngine*>(&of(controller)->engine);
}

void* viewControllerView(QuenvarViewController* controller) { return of(controller)->view; }

int handleTopLevelWindowMessage(QuenvarViewController*, void*, uint32_t, uintptr_t, intptr_t,
                                intptr_t*) {
  ++topLevelMessages;
  return 0;
}

void forceRedraw(QuenvarViewController* controller) {
  // Posting means the frame is drawn later, when the thread's message loop dispatches it, not
  // inside this call.
  PostMessageW(of(controller)->view, kDrawFrame, 0, 0);
}

Engine* of(QuenvarEngine* engine) { return reinterpret_cast<Engine*>(engine); }

QuenvarRegistrar* registrarForPlugin(QuenvarEngine* engine, const char* name) {
  auto* registrar = new Registrar{name, of(engine)};
  of(engine)->registrars.push_back(registrar);
  return reinterpret_cast<QuenvarRegistrar*>(registrar);
}

void setChannelHandler(QuenvarRegistrar* registrar, const char* channel,
                       QuenvarChannelHandler handler, void* data) {
  // The channel name is copied, but data is kept as a bare pointer and must stay valid for as long
  // as calls can be made.
  reinterpret_cast<Registrar*>(registrar)->engine->channels.push_back({channel, handler, data});
}

void setNextFrameCallback(QuenvarEngine* engine, QuenvarCallback callback, void* data) {
  // There is one slot, so setting a callback again before the frame replaces the earlier one.
  of(engine)->nextFrame = callback;
  of(engine)->nextFrameData = data;
}

void reloadSystemFonts(QuenvarEngine* engine) { ++of(engine)->fontReloads; }

const char* interfaceLanguage() { return "en"; }

// The stand-in reads no PDF (the plug-in checks have their own stand-in documents).
QuenvarDocument* openDocument(const char*) { return nullptr; }
int documentPageCount(QuenvarDocument*) { return 0; }
void documentPageSize(QuenvarDocument*, int, double* width, double* height) {
  *width = 0;
  *height = 0;
}
int renderDocumentPage(QuenvarDocument*, int, int, int, void*) { return 0; }
void closeDocument(QuenvarDocument*) {}

// Entries are matched by position, so their order must follow the struct's members exactly.
const QuenvarEngineApi kApi{
    QUENVAR_ENGINE_ABI_VERSION,
    sizeof(QuenvarEngineApi),
    dpiForMonitor,
    resyncOutputStreams,
    createViewController,
    destroyViewController,
    viewControllerEngine,
    viewControllerView,
    handleTopLevelWindowMessage,
    forceRedraw,
    registrarForPlugin,
    setChannelHandler,
    setNextFrameCallback,
    reloadSystemFonts,
    interfaceLanguage,
    openDocument,
    documentPageCount,
    documentPageSize,
    renderDocumentPage,
    closeDocument,
};

}  // namespace

// C linkage exports the name unmangled, so it can be looked up by that name. The table is static:
// callers must not free it, and it is gone once the library is unloaded.
extern "C" __declspec(dllexport) const QuenvarEngineApi* quenvar_engine_api() { return &kApi; }

#endif  // _WIN32
