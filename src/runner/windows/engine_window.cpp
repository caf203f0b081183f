/*
 * Ties the engine's view controller to the life of a Win32 window. Creation builds the controller,
 * registers the plug-ins, embeds the view and asks for a first frame, whose callback shows the
 * window. From then on messages pass through the engine before the base class. Destruction of the
 * window or of the object ends in the same release, which may run twice.
 */
#ifdef _WIN32
#include "runner/windows/engine_window.h"

#include <vector>

#include "runner/windows/windows_plugins.h"

namespace quenvar::runner {

EngineWindow::EngineWindow(const QuenvarEngineApi& api, EngineProject project)
    : Win32Window(api.dpiForMonitor), api_(api), project_(std::move(project)) {}

EngineWindow::~EngineWindow() {
  // Needed although onDestroy releases too: once the base destructor runs, virtual calls no longer
  // reach this class's onDestroy.
  releaseController();
  // The window goes with the base destructor; by then no engine is left to reach.
}

void EngineWindow::releaseController() {
  if (!controller_) return;
  QuenvarViewController* controller = controller_;
  // Cleared before the destroy call, so a message arriving during it finds no controller in
  // handleMessage and goes to the base class.
  controller_ = nullptr;
  api_.destroyViewController(controller);
}

bool EngineWindow::onCreate() {
  if (!Win32Window::onCreate()) return false;
  const RECT frame = clientArea();
  std::vector<const char*> arguments;
  // These pointers borrow from project_, whose strings must stay unchanged while they are in use.
  for (const auto& argument : project_.entrypointArguments) arguments.push_back(argument.c_str());
  const QuenvarEngineProject project{
      project_.assetsPath.c_str(),
      project_.icuDataPath.c_str(),
      project_.appLibraryPath.c_str(),
      project_.entrypoint.empty() ? nullptr : project_.entrypoint.c_str(),
      static_cast<int>(arguments.size()),
      arguments.data()};
  QuenvarViewController* controller =
      api_.createViewController(frame.right - frame.left, frame.bottom - frame.top, &project);
  releaseController();
  controller_ = controller;
  if (!controller_) return false;
  QuenvarEngine* engine = api_.viewControllerEngine(controller_);
  HWND view = static_cast<HWND>(api_.viewControllerView(controller_));
  // The controller stays in controller_ on this failure and is released by onDestroy or the
  // destructor.
  if (!engine || !view) return false;
  // The plug-ins' dialogs belong to this window, also those of calls made off its thread.
  setDialogOwner(handle());
  registerNativePlugins(api_, engine);
  setChildContent(view);
  // Set before forceRedraw, so that the frame it asks for is the one that shows the window. The
  // callback holds a bare `this`.
  api_.setNextFrameCallback(
      engine, [](void* self) { static_cast<EngineWindow*>(self)->show(); }, this);
  api_.forceRedraw(controller_);
  return true;
}

void EngineWindow::onDestroy() { releaseController(); }

LRESULT EngineWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (controller_) {
    intptr_t result = 0;
    // A message the engine takes ends here with its result; the base class does not see it.
    if (api_.handleTopLevelWindowMessage(controller_, window, message, wparam, lparam, &result)) {
      return result;
    }
  }
  // Reached only if the engine left the message alone; the base class still gets it afterwards.
  if (message == WM_FONTCHANGE && controller_) {
    api_.reloadSystemFonts(api_.viewControllerEngine(controller_));
  }
  return Win32Window::handleMessage(window, message, wparam, lparam);
}

}  // namespace quenvar::runner

#endif  // _WIN32
