#pragma once
// The work the page window hands to its own UI thread, from the runtime's
// handlers and from the workers. A posted text or failure travels as an owned heap value.
#include <windows.h>

#include <memory>
#include <string>

namespace ks::window_queue {

constexpr UINT kPostToPage = WM_APP + 1;  // lparam: std::string*
constexpr UINT kShowAndFocus = WM_APP + 2;
constexpr UINT kExit = WM_APP + 3;          // wparam: status
constexpr UINT kFailure = WM_APP + 4;       // lparam: Failure*
constexpr UINT kPageLost = WM_APP + 5;      // after `ready`; lparam: Failure*
constexpr UINT kOpenAddress = WM_APP + 6;   // lparam: std::string*
constexpr UINT kRetryWebView = WM_APP + 7;  // a new environment for a failed controller
constexpr UINT_PTR kReadyTimer = 1;

template <typename Value>
bool post_owned(HWND window, UINT message, Value value) {
  auto* owned = new Value(std::move(value));
  if (PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(owned))) return true;
  delete owned;
  return false;
}

template <typename Value>
Value take_owned(LPARAM lparam) {
  std::unique_ptr<Value> owned(reinterpret_cast<Value*>(lparam));
  return std::move(*owned);
}

inline bool post_text(HWND window, UINT message, std::string text) {
  return post_owned(window, message, std::move(text));
}
inline std::string take_text(LPARAM lparam) { return take_owned<std::string>(lparam); }

}  // namespace ks::window_queue
