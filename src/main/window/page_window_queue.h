#pragma once
// The work the page window hands to its own UI thread, from the runtime's
// handlers and from the workers. A posted text travels as an owned heap string.
#include <windows.h>

#include <memory>
#include <string>

namespace ks::window_queue {

constexpr UINT kPostToPage = WM_APP + 1;  // lparam: std::string*
constexpr UINT kShowAndFocus = WM_APP + 2;
constexpr UINT kExit = WM_APP + 3;          // wparam: status
constexpr UINT kFailure = WM_APP + 4;       // lparam: std::string*
constexpr UINT kPageLost = WM_APP + 5;      // after `ready`; lparam: std::string*
constexpr UINT kOpenAddress = WM_APP + 6;   // lparam: std::string*
constexpr UINT kRetryWebView = WM_APP + 7;  // a new environment for a failed controller
constexpr UINT_PTR kReadyTimer = 1;

inline bool post_text(HWND window, UINT message, std::string text) {
  auto* owned = new std::string(std::move(text));
  if (PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(owned))) return true;
  delete owned;
  return false;
}

inline std::string take_text(LPARAM lparam) {
  std::unique_ptr<std::string> owned(reinterpret_cast<std::string*>(lparam));
  return std::move(*owned);
}

}  // namespace ks::window_queue
