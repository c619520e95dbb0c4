#pragma once
// The installer's top-level window: no system frame or title bar, the system
// drop shadow kept, fixed size in logical pixels, minimise but no maximise.
#include <windows.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"

namespace ks {

// Messages the frame leaves to its owner; nothing means "not handled here".
using MessageHook = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// 600 x 440, or 440 x 172 for the passive window.
SIZE logical_client_size(bool passive);

// Creates the window of class `class_name` hidden, centred on the primary
// monitor, at `logical` size scaled to that monitor's DPI. `hook` must outlive
// the window. Error: the system's cause.
[[nodiscard]] std::expected<HWND, SystemCause> create_borderless_window(std::string_view class_name, std::string_view title,
                                                                        SIZE logical, MessageHook* hook);

// The page's own background colour, #09090B.
inline constexpr COLORREF kWindowBackground = RGB(0x09, 0x09, 0x0B);

}  // namespace ks
