/*
 * Shows the plug-ins' dialogs in the application's language and can close them again from outside.
 * Texts and layout direction ask the engine for its language at each call, so nothing here has to
 * be told when the language changes. A caller usually gets its owner window from dialogOwner and
 * passes it to askChoice or to tellUser, which is askChoice with a single button. Open dialogs are
 * not recorded; closing them searches the desktop's windows instead.
 */
#ifdef _WIN32
#include "runner/windows/windows_plugin_ui.h"

#include <commctrl.h>

#include <atomic>

#include <cstring>
#include <cwchar>

#include "localization/texts/app_texts.h"
#include "runner/windows/engine_library.h"

namespace quenvar::runner {
namespace {

// A missing engine link, a missing function or a null answer all give an empty code, which the
// callers treat as English, left to right.
std::string language(const PluginHost& host) {
  const char* code = host.api && host.api->interfaceLanguage ? host.api->interfaceLanguage() : "";
  return code ? code : "";
}

// TRUE continues the enumeration and FALSE ends it at the first match. For a popup GetParent gives
// the owner, so owned dialogs are passed over too.
BOOL CALLBACK firstVisibleWindow(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) || GetParent(window)) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The program's window, set on its own thread and read on any.
std::atomic<HWND> programWindow{nullptr};

}  // namespace

std::wstring pluginText(const PluginHost& host, const Text& text) {
  const std::string code = language(host);
  // The code must match exactly: "ps" picks text.ps, while a longer form such as "ps-AF" would
  // give English.
  const char* form = code == "fa" ? text.fa : code == "ps" ? text.ps : text.en;
  return toWide(form);
}

bool rightToLeft(const PluginHost& host) {
  const std::string code = language(host);
  return code == "fa" || code == "ps";
}

void setDialogOwner(HWND window) { programWindow.store(window); }

HWND dialogOwner() {
  // The stored handle is not cleared when its window is destroyed, hence the IsWindow test before
  // use.
  if (HWND window = programWindow.load(); window && IsWindow(window)) return window;
  if (HWND active = GetActiveWindow()) return GetAncestor(active, GA_ROOT);
  HWND found = nullptr;
  EnumWindows(firstVisibleWindow, reinterpret_cast<LPARAM>(&found));
  if (found) return found;
  // A window that is never shown, kept for the process: dialogs and the clipboard need one.
  static HWND own = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  return own;
}

int askChoice(const PluginHost& host, HWND owner, const std::wstring& title,
              const std::wstring& heading, const std::wstring& body,
              const std::vector<Choice>& choices) {
  std::vector<TASKDIALOG_BUTTON> buttons;
  // The buttons only point at the labels, so `choices` must stay unchanged until the modal call
  // returns.
  for (const Choice& choice : choices) buttons.push_back({choice.id, choice.label.c_str()});
  TASKDIALOGCONFIG config;
  std::memset(&config, 0, sizeof config);
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW |
                   (rightToLeft(host) ? TDF_RTL_LAYOUT : 0);
  config.pszWindowTitle = title.c_str();
  config.pszMainInstruction = heading.c_str();
  config.pszContent = body.empty() ? nullptr : body.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = choices.empty() ? IDCANCEL : choices.front().id;
  int chosen = IDCANCEL;
  // To the caller, a dialog that could not be shown is the same as one the user cancelled.
  if (FAILED(TaskDialogIndirect(&config, &chosen, nullptr, nullptr))) return IDCANCEL;
  return chosen;
}

void tellUser(const PluginHost& host, HWND owner, const std::wstring& title,
              const std::wstring& message) {
  askChoice(host, owner, title, message, {}, {{IDOK, pluginText(host, texts::app::ok)}});
}

namespace {

BOOL CALLBACK closeIfPluginDialog(HWND window, LPARAM closed) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (process == GetCurrentProcessId() && std::wcscmp(name, L"#32770") == 0) {
    // Posting does not wait for the dialog's thread, so a counted dialog may still be on screen
    // when closePluginDialogs returns.
    PostMessageW(window, WM_CLOSE, 0, 0);
    ++*reinterpret_cast<int*>(closed);
  }
  return TRUE;
}

}  // namespace

int closePluginDialogs() {
  int closed = 0;
  EnumWindows(closeIfPluginDialog, reinterpret_cast<LPARAM>(&closed));
  return closed;
}

}  // namespace quenvar::runner

#endif  // _WIN32
