/*
 * Creates a top-level window, routes its messages to the object that owns it and tears down both
 * the window and the window class that all objects share. The owner's pointer travels through the
 * last argument of CreateWindowExW into WM_NCCREATE, where windowProc stores it in the window's
 * user data; later messages find it there and reach handleMessage until WM_DESTROY clears it. A
 * count of live objects and a registered flag, both static, decide when the class goes. Child
 * content is attached separately and then follows the client area through WM_SIZE.
 */
#ifdef _WIN32
#include "runner/windows/win32_window.h"

#include <dwmapi.h>

#include "runner/windows/resource.h"

namespace quenvar::runner {
namespace {

// The window attribute that asks for the dark title bar (Windows 10 20H1 and later).
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr UINT kColorizationColorChanged = 0x0320;  // WM_DWMCOLORIZATIONCOLORCHANGED

// Lets Windows scale the caption and frame with the monitor's DPI, where it can (Windows 10
// 1607 and later; with per-monitor awareness version 2 it does so anyway).
void enableNonClientDpiScaling(HWND window) {
  // Looking the function up at run time lets the program start where user32 does not export it;
  // the call is then skipped.
  HMODULE user32 = LoadLibraryW(L"User32.dll");
  if (!user32) return;
  using Enable = BOOL(WINAPI*)(HWND);
  auto enable = reinterpret_cast<Enable>(
      reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable) enable(window);
  FreeLibrary(user32);
}

}  // namespace

int Win32Window::liveWindows_ = 0;
bool Win32Window::classRegistered_ = false;

Win32Window::Win32Window(DpiQuery dpiQuery) : dpiQuery_(dpiQuery) { ++liveWindows_; }

Win32Window::~Win32Window() {
  // The count drops before destroy() reads it: with two objects, the first destructor leaves 1 and
  // the class stays, the second leaves 0 and the class can go. The onDestroy() reached from here
  // is this class's own, because the derived part is already gone.
  --liveWindows_;
  destroy();
}

void Win32Window::registerClassOnce() {
  if (classRegistered_) return;
  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kClassName;
  RegisterClassW(&windowClass);
  classRegistered_ = true;
}

bool Win32Window::create(const std::wstring& title, LogicalPoint origin, LogicalSize size) {
  // Drops any earlier window, so onDestroy() also runs before the first window exists and must
  // cope with having nothing to release.
  destroy();
  registerClassOnce();
  const POINT target{origin.x, origin.y};
  HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
  const PhysicalRect rect = scaleToDpi(origin, size, dpiQuery_ ? dpiQuery_(monitor) : kBaseDpi);
  HWND window =
      CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, rect.x, rect.y, rect.width,
                      rect.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!window) return false;
  applySystemTheme(window);
  // window_ was set during WM_NCCREATE, so onCreate() can already use handle() and
  // setChildContent(). If it answers false, the window stays until destroy() or the destructor.
  return onCreate();
}

// ShowWindow tells whether the window was visible before, so the first show of a hidden window
// answers false.
bool Win32Window::show() { return ShowWindow(window_, SW_SHOWNORMAL); }

void Win32Window::setChildContent(HWND content) {
  child_ = content;
  SetParent(content, window_);
  const RECT frame = clientArea();
  MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
             TRUE);
  SetFocus(child_);
}

RECT Win32Window::clientArea() const {
  RECT frame{};
  GetClientRect(window_, &frame);
  return frame;
}

void Win32Window::destroy() {
  onDestroy();
  if (window_) {
    // With window_ cleared first, the nested destroy() from WM_DESTROY does not call DestroyWindow
    // again. It does call onDestroy() again, so overrides must bear repeated calls.
    HWND window = window_;
    window_ = nullptr;
    // WM_DESTROY comes back here while the window still exists; the class can only go after.
    destroyingWindow_ = true;
    DestroyWindow(window);
    destroyingWindow_ = false;
  }
  child_ = nullptr;
  if (!destroyingWindow_ && liveWindows_ == 0 && classRegistered_ &&
      UnregisterClassW(kClassName, GetModuleHandleW(nullptr))) {
    classRegistered_ = false;
  }
}

void Win32Window::applySystemTheme(HWND window) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LSTATUS status = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  // A value that cannot be read becomes nullopt; when darkTitleBarFor gives no answer, the title
  // bar is left as it is.
  const auto dark =
      darkTitleBarFor(status == ERROR_SUCCESS ? std::optional<std::uint32_t>(value) : std::nullopt);
  if (!dark) return;
  const BOOL useDark = *dark ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &useDark, sizeof(useDark));
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    enableNonClientDpiScaling(window);
    self->window_ = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // Messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, find no owner yet and get the
  // default handling.
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return self->handleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      // Whatever destroys the window from here on must not reach this object any more.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      destroy();
      if (quitOnClose_) PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED: {
      // Windows proposes this rectangle for the new DPI; a size change then brings WM_SIZE, which
      // refits the child.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE: {
      if (child_) {
        const RECT frame = clientArea();
        MoveWindow(child_, frame.left, frame.top, frame.right - frame.left,
                   frame.bottom - frame.top, TRUE);
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (child_) SetFocus(child_);
      return 0;
    case kColorizationColorChanged:
      applySystemTheme(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace quenvar::runner

#endif  // _WIN32
