/*
 * Opens a centred, DPI-scaled window with no visible frame and passes its messages to a hook the
 * caller supplies. Creation registers the class, then hands the hook's pointer to the window
 * procedure, which keeps it in the window's user data. The procedure settles the frame, sizing and
 * DPI messages itself, offers the rest to the hook, and gives the system what the hook declines.
 * Only the pointer is kept, so the hook must outlive the window.
 */
#include "main/window/borderless_window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/system_library.h"

namespace ks {
namespace {

constexpr WORD kMainIcon = 32512;

// Messages answered by a return in the switch never reach the hook. WM_NCCREATE does reach it, so
// the hook can run before CreateWindowExW has returned the handle.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  switch (message) {
    case WM_NCCALCSIZE:
      // The whole window is client area; the thick frame stays only for the shadow.
      if (wparam) return 0;
      break;
    case WM_NCHITTEST:
      // No resizing edges; the page moves the window by its drag region.
      return HTCLIENT;
    case WM_SYSCOMMAND: {
      // The system uses the low four bits itself: a caption double click sends 0xF032, which must
      // be masked to 0xF030 to match SC_MAXIMIZE.
      const WPARAM command = wparam & 0xFFF0;
      if (command == SC_MAXIMIZE || command == SC_SIZE) return 0;
      break;
    }
    case WM_NCLBUTTONDBLCLK:
      return 0;  // a double click on the drag region would maximise
    case WM_DPICHANGED: {
      // The system's rectangle is already scaled for the new DPI; taking its position as well as
      // its size keeps the window from bouncing between monitors.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  // The pointer is still null for messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO.
  if (auto* hook = reinterpret_cast<MessageHook*>(GetWindowLongPtrW(window, GWLP_USERDATA)); hook && *hook) {
    if (const auto handled = (*hook)(window, message, wparam, lparam)) return *handled;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

std::expected<void, SystemCause> register_window_class(const std::wstring& class_name) {
  const DWORD error = [&] {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kMainIcon));
    window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kMainIcon), IMAGE_ICON,
                                                         GetSystemMetrics(SM_CXSMICON),
                                                         GetSystemMetrics(SM_CYSMICON), 0));
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    window_class.hbrBackground = CreateSolidBrush(kWindowBackground);
    window_class.lpszClassName = class_name.c_str();
    if (RegisterClassExW(&window_class)) return DWORD{0};
    // Read before DeleteObject, which could overwrite the last error. The brush belongs to the
    // system only once registration succeeds.
    const DWORD failure = GetLastError();
    // A second window of the process (the tests make several) reuses the class.
    DeleteObject(window_class.hbrBackground);
    return failure == ERROR_CLASS_ALREADY_EXISTS ? DWORD{0} : failure;
  }();
  if (error) return std::unexpected(os_cause(error));
  return {};
}

UINT dpi_of(HMONITOR monitor) {
  static const auto get_dpi =
      system_function_as<decltype(&GetDpiForMonitor)>(L"shcore.dll", "GetDpiForMonitor");
  UINT dpi_x = 0, dpi_y = 0;
  // Without the function or a usable answer the window is laid out at 96 DPI, that is, unscaled.
  if (!get_dpi || FAILED(get_dpi(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0)
    return USER_DEFAULT_SCREEN_DPI;
  return dpi_x;
}

}  // namespace

SIZE logical_client_size(bool passive) { return passive ? SIZE{440, 172} : SIZE{600, 440}; }

std::expected<HWND, SystemCause> create_borderless_window(std::string_view class_name, std::string_view title,
                                                         SIZE logical, MessageHook* hook) {
  const std::wstring wide_class = to_wide(class_name);
  if (auto registered = register_window_class(wide_class); !registered) return std::unexpected(registered.error());

  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(primary, &monitor);
  const UINT dpi = dpi_of(primary);
  // At 144 DPI, 600 x 440 becomes 900 x 660; in a work area of 1920 x 1040 at the origin that
  // gives left 510 and top 190.
  const int width = MulDiv(logical.cx, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  const int height = MulDiv(logical.cy, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  const RECT& area = monitor.rcWork;
  const int left = area.left + (area.right - area.left - width) / 2;
  const int top = area.top + (area.bottom - area.top - height) / 2;

  // The thick frame and caption give the system shadow and the minimise animation;
  // WM_NCCALCSIZE takes their drawing away again.
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
  const HWND window = CreateWindowExW(0, wide_class.c_str(), to_wide(title).c_str(), kStyle, left, top, width, height, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), hook);
  if (!window) return std::unexpected(last_os_cause());

  // The shadow is a nicety: a system without the library still gets a window.
  static const auto extend_frame = system_function_as<decltype(&DwmExtendFrameIntoClientArea)>(
      L"dwmapi.dll", "DwmExtendFrameIntoClientArea");
  const MARGINS shadow{1, 1, 1, 1};
  if (extend_frame) extend_frame(window, &shadow);
  // Creation sends WM_NCCALCSIZE with wparam FALSE, which gets default handling; SWP_FRAMECHANGED
  // sends it again with TRUE, and only then does the frame give way to client area.
  SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return window;
}

}  // namespace ks
