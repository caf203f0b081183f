// The Windows runner's native plug-ins. `registerNativePlugins` asks the engine for each
// plug-in's registrar by its registration name and registers the plug-in with it, in the fixed
// order of runner/portable/native_plugin_order.h. Each plug-in serves its named channel with JSON
// calls, like the Linux runner's plug-ins:
//   audio               windows_audio.cpp (winmm)
//   connectivity        the system's network list ("check")
//   secure storage      windows_secure_storage.cpp (the user's data-protection file)
//   local authentication windows_hello.cpp (winbio.dll's fingerprint check; Windows Hello for a face)
//   printing            windows_print.cpp (the system print dialog and GDI)
//   URL launching       web links, mail and files through the shell
//   sharing             windows_share.cpp (save dialog, clipboard, default application)
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "runner/portable/engine_api.h"
#include "runner/windows/windows_plugin_ui.h"

namespace quenvar::runner {

using PluginJson = nlohmann::ordered_json;
// One channel's calls: the method and its arguments to the result; failures are thrown as
// ChannelException (platform/channels.h) with their stable code.
using PluginMethodHandler = PluginJson (*)(const PluginHost& host, const std::string& method,
                                           const PluginJson& arguments);

void registerNativePlugins(const QuenvarEngineApi& api, QuenvarEngine* engine);

PluginJson audioCall(const PluginHost& host, const std::string& method,
                     const PluginJson& arguments);
PluginJson connectivityCall(const PluginHost& host, const std::string& method,
                            const PluginJson& arguments);
PluginJson localAuthCall(const PluginHost& host, const std::string& method,
                         const PluginJson& arguments);
PluginJson printCall(const PluginHost& host, const std::string& method,
                     const PluginJson& arguments);
PluginJson shareCall(const PluginHost& host, const std::string& method,
                     const PluginJson& arguments);
// Where the local-authentication plug-in finds Windows Hello and the Windows Biometric Framework,
// and keeps its credential's id.
struct WindowsHelloSetup {
  std::wstring library;           // webauthn.dll's full path
  std::string credentialKey;      // the secure-storage key of the credential's id
  std::wstring biometricLibrary;  // winbio.dll's full path
};
// The system's webauthn.dll and winbio.dll (in the system folder only) and the plug-in's own key.
WindowsHelloSetup systemWindowsHello();
// localAuthCall with other libraries or key (the plug-in checks use stand-ins).
PluginJson windowsHelloCall(const WindowsHelloSetup& setup, const std::string& method,
                            const PluginJson& arguments);
// The secure-storage plug-in's calls: the user's data-protection file (windows_secure_storage.cpp).
PluginJson secureStorageCall(const std::string& method, const PluginJson& arguments);

// The assets folder, data\assets beside the program; empty when the program's path is unknown.
std::string windowsAssetsFolder();

// Draws one page of the document onto `target`'s area of areaWidth x areaHeight device pixels at
// `dpi` (placePage of runner/portable/plugin_rules.h); `pixels` is the buffer the engine draws
// into, kept between pages. False when the page has no size or could not be drawn.
bool drawDocumentPage(HDC target, const QuenvarEngineApi& api, QuenvarDocument* document, int page,
                      int areaWidth, int areaHeight, int dpi, std::vector<unsigned char>& pixels);

}  // namespace quenvar::runner

#endif  // _WIN32
