#ifdef _WIN32
// quenvar.exe: the Windows runner. Prepares the process (console, COM), describes to the engine
// where the application is (the folder "data" beside the program), opens the window "Tolumbra"
// that hosts the engine and runs the message loop until it is closed.
// Exit codes: 0 after the window closed; 1 when the application library, the window or the
// engine's view cannot be made (no message of the runner's own).
// Refuses: the working directory takes no part in finding the application library or its DLLs.
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "runner/portable/command_line.h"
#include "runner/portable/engine_project.h"
#include "runner/portable/window_metrics.h"
#include "runner/windows/engine_library.h"
#include "runner/windows/engine_window.h"

namespace {

using namespace quenvar::runner;

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows texts are UTF-16");

const char16_t* asUtf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

// Opens a console for a program started under a debugger. Answers whether the standard streams
// were reopened on it.
bool attachConsoleForDebugging() {
  if (!AllocConsole()) return false;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
  return true;
}

std::vector<std::string> gatherCommandLineArguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return {};
  std::vector<const char16_t*> texts;
  for (int i = 0; i < count; ++i) texts.push_back(asUtf16(arguments[i]));
  std::vector<std::string> result = argumentsAfterProgram(count, texts.data());
  LocalFree(arguments);
  return result;
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  // Libraries loaded by name are never looked up in the working directory.
  SetDllDirectoryW(L"");

  bool reopenedStreams = false;
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
    reopenedStreams = attachConsoleForDebugging();
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project;
  std::unique_ptr<EngineLibrary> library;
  try {
    project = resolvedEngineProject(programPath());
    project.entrypointArguments = gatherCommandLineArguments();
    library = std::make_unique<EngineLibrary>(toWide(project.appLibraryPath));
  } catch (const std::exception&) {
    CoUninitialize();
    return 1;
  }
  // The engine's streams, reopened on the console opened before it was loaded.
  if (reopenedStreams) library->api().resyncOutputStreams();

  auto window = std::make_unique<EngineWindow>(library->api(), std::move(project));
  if (!window->create(toWide(kWindowTitle), kWindowOrigin, kWindowSize)) {
    window.reset();
    CoUninitialize();
    return 1;
  }
  window->setQuitOnClose(true);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  CoUninitialize();
  window.reset();
  return 0;
}

#endif  // _WIN32
