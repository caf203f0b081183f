// What the Windows runner's plug-ins share for talking to the user: the application's language
// and its texts, the window their dialogs belong to, and a message or a choice in a task dialog
// laid out right to left for Dari and Pashto.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

#include "localization/text.h"
#include "runner/portable/engine_api.h"

namespace quenvar::runner {

// The plug-ins' link to the engine they serve.
struct PluginHost {
  const QuenvarEngineApi* api = nullptr;
};

// The form of `text` in the application's interface language (English when unknown).
std::wstring pluginText(const PluginHost& host, const Text& text);
bool rightToLeft(const PluginHost& host);

// The window the plug-ins' dialogs belong to: the program's window as the runner gave it on its
// own thread (setDialogOwner), while it exists; else (a program without one, the plug-in checks)
// the calling thread's active window, else the process's first visible top-level window, else a
// hidden window of the plug-ins' own. Plug-ins called from a worker thread (the biometric check)
// get the program's window, never a guess.
HWND dialogOwner();
// Called by the runner on its window's thread once the window exists.
void setDialogOwner(HWND window);

struct Choice {
  int id;
  std::wstring label;
};

// A modal task dialog over `owner` with a heading, an optional body and the given buttons
// (Escape and the close box answer IDCANCEL); the id of the button chosen.
int askChoice(const PluginHost& host, HWND owner, const std::wstring& title,
              const std::wstring& heading, const std::wstring& body,
              const std::vector<Choice>& choices);

// A message with one OK button.
void tellUser(const PluginHost& host, HWND owner, const std::wstring& title,
              const std::wstring& message);

// Closes, as a cancel, every dialog the plug-ins have open in this process (the task, save and
// print dialogs; windows of the dialog class "#32770"): the app lock's cover must have none above
// it. Only posts their close; safe from any thread. Gives how many it closed.
int closePluginDialogs();

}  // namespace quenvar::runner

#endif  // _WIN32
