// Win32Window: a small general top-level window. It registers its window class once for the
// process, opens at a position and size given in logical units scaled to the DPI of the monitor
// it opens on (cut toward zero), lets Windows scale its frame, follows DPI changes, keeps one
// child window filling its client area and gives its title bar the user's light or dark app theme.
// Keeps: the class registered while any window object lives, unregistered with the last one.
// Refuses: nothing; a window that cannot be made makes `create` answer false.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <cstdint>
#include <string>

#include "runner/portable/window_metrics.h"

namespace quenvar::runner {

class Win32Window {
 public:
  // The DPI of a monitor (an HMONITOR), as the engine tells it.
  using DpiQuery = std::uint32_t (*)(void* monitor);

  explicit Win32Window(DpiQuery dpiQuery);
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window, hidden; answers whether the window and its content were made.
  bool create(const std::wstring& title, LogicalPoint origin, LogicalSize size);
  bool show();
  void setChildContent(HWND content);
  void setQuitOnClose(bool quitOnClose) { quitOnClose_ = quitOnClose; }
  RECT clientArea() const;
  HWND handle() const { return window_; }
  void destroy();

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static void applySystemTheme(HWND window);

  static constexpr const wchar_t* kClassName = L"QUENVAR_RUNNER_WINDOW";

 protected:
  virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool onCreate() { return true; }
  virtual void onDestroy() {}

 private:
  static void registerClassOnce();

  static int liveWindows_;
  static bool classRegistered_;

  DpiQuery dpiQuery_;
  HWND window_ = nullptr;
  HWND child_ = nullptr;
  bool quitOnClose_ = false;
  bool destroyingWindow_ = false;
};

}  // namespace quenvar::runner

#endif  // _WIN32
