#ifdef _WIN32
// Checks of Win32Window under wine (scripts/windows-runner.sh): the window class registered once
// and unregistered with the last window object, the DPI of the monitor nearest to the origin,
// the suggested rectangle on a DPI change, the child content filling the client area, a hidden
// window until shown, quit-on-close and a refused creation. Prints one line per failed check and
// "win32-window: N failures"; the exit code is the number of failures.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "runner/windows/win32_window.h"

namespace {

using quenvar::runner::LogicalPoint;
using quenvar::runner::LogicalSize;
using quenvar::runner::Win32Window;

int failures = 0;
std::uint32_t fakeDpi = 96;
void* askedMonitor = nullptr;

void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAIL: %s\n", what);
    ++failures;
  }
}

std::uint32_t dpiQuery(void* monitor) {
  askedMonitor = monitor;
  return fakeDpi;
}

bool classRegistered() {
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::kClassName, &info);
}

bool sameRect(HWND window, int x, int y, int width, int height) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.left == x && r.top == y && r.right - r.left == width && r.bottom - r.top == height;
}

class RefusingWindow : public Win32Window {
 public:
  RefusingWindow() : Win32Window(dpiQuery) {}

 protected:
  bool onCreate() override { return false; }
};

}  // namespace

int wmain() {
  check(!classRegistered(), "no class before the first window");
  auto first = std::make_unique<Win32Window>(dpiQuery);
  auto second = std::make_unique<Win32Window>(dpiQuery);

  fakeDpi = 120;
  check(first->create(L"first", LogicalPoint{10, 10}, LogicalSize{1280, 720}), "create");
  check(classRegistered(), "class registered by the first window");
  check(sameRect(first->handle(), 12, 12, 1600, 900), "120 DPI placement, cut toward zero");
  check(!IsWindowVisible(first->handle()), "hidden until shown");
  first->show();
  check(IsWindowVisible(first->handle()), "shown");

  // An origin on no monitor: the DPI of the nearest one.
  fakeDpi = 96;
  check(second->create(L"second", LogicalPoint{-30000, -30000}, LogicalSize{200, 100}),
        "create far away");
  check(askedMonitor != nullptr &&
            askedMonitor == MonitorFromPoint(POINT{-30000, -30000}, MONITOR_DEFAULTTONEAREST),
        "DPI asked of the nearest monitor");

  // A DPI change moves and sizes the window to the suggested rectangle.
  RECT suggested{100, 120, 900, 720};
  SendMessageW(first->handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  check(sameRect(first->handle(), 100, 120, 800, 600), "suggested rectangle taken");

  // The child content fills the client area, and keeps filling it when the window is resized.
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  first->setChildContent(child);
  auto fills = [&] {
    RECT client = first->clientArea();
    RECT content{};
    GetWindowRect(child, &content);
    return GetParent(child) == first->handle() && content.right - content.left == client.right &&
           content.bottom - content.top == client.bottom;
  };
  check(fills(), "child fills the client area");
  SetWindowPos(first->handle(), nullptr, 0, 0, 500, 400, SWP_NOZORDER | SWP_NOMOVE);
  check(fills(), "child fills the client area after a resize");

  // Destroying one of two objects keeps the class; the last one takes it away.
  second.reset();
  check(classRegistered(), "class kept while a window object lives");

  // Closing with quit-on-close posts the quit message with exit code 0.
  first->setQuitOnClose(true);
  DestroyWindow(first->handle());
  check(first->handle() == nullptr, "handle forgotten on destroy");
  MSG message{};
  check(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && message.wParam == 0,
        "quit posted with 0");
  first.reset();
  check(!classRegistered(), "class unregistered with the last window object");

  {
    RefusingWindow refusing;
    check(!refusing.create(L"refused", LogicalPoint{10, 10}, LogicalSize{100, 100}),
          "a refused onCreate makes create answer false");
  }
  check(!classRegistered(), "class unregistered after the refused window");

  std::printf("win32-window: %d failures\n", failures);
  return failures;
}

#endif  // _WIN32
