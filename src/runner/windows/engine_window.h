// EngineWindow: the runner's one top-level window, hosting the engine. When the window is
// created it makes the engine's view controller for the engine project at the client area's
// size, registers the seven native plug-ins, embeds the engine's view as the child content and
// shows the window only once the engine has drawn its first frame. Top-level messages go to the
// engine first.
// Keeps: the view controller owned by the window, released (engine shut down) when the window is
// destroyed, before anything else of the object.
// Refuses: a controller without engine or view: `create` answers false.
#pragma once
#ifdef _WIN32

#include "runner/portable/engine_api.h"
#include "runner/portable/engine_project.h"
#include "runner/windows/win32_window.h"

namespace quenvar::runner {

class EngineWindow : public Win32Window {
 public:
  // `api` must outlive the window.
  EngineWindow(const QuenvarEngineApi& api, EngineProject project);
  ~EngineWindow() override;

 protected:
  LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool onCreate() override;
  void onDestroy() override;

 private:
  void releaseController();

  const QuenvarEngineApi& api_;
  EngineProject project_;
  QuenvarViewController* controller_ = nullptr;
};

}  // namespace quenvar::runner

#endif  // _WIN32
