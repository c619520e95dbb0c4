#include "main/window/page_window.h"

#include "core/exit_status.h"
#include "core/texts.h"
#include "core/wide.h"
#include "main/window/page_window_queue.h"
#include "sys/setup_log.h"
#include "sys/shell.h"

// The window's life: created hidden, shown at `ready`, closed through the
// guard, and the view let go of once the loop has ended.
namespace ks {

using namespace window_queue;

namespace {

// How long the browser process may take to end once the view is closed.
constexpr DWORD kBrowserExitWaitMs = 5000;

}  // namespace

PageWindow::PageWindow(Language lang, std::string_view box_caption, BusyFlag busy)
    : lang_(lang), box_caption_(box_caption), busy_(std::move(busy)) {}

// The controller is closed while its parent window still exists. DestroyWindow sends WM_DESTROY at
// once, back into on_message, which works because the members are still alive in the destructor's
// body.
PageWindow::~PageWindow() {
  if (controller_) controller_->Close();
  if (!destroyed_) DestroyWindow(window_);
}

std::expected<std::unique_ptr<PageWindow>, Failure> PageWindow::create(std::string_view window_class,
                                                                      std::string_view title, bool passive,
                                                                      Language lang, std::string_view box_caption,
                                                                      BusyFlag busy) {
  std::unique_ptr<PageWindow> page(new PageWindow(lang, box_caption, std::move(busy)));
  page->hook_ = [raw = page.get()](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    return raw->on_message(message, wparam, lparam);
  };
  auto window = create_borderless_window(window_class, title, logical_client_size(passive), &page->hook_);
  if (!window) return std::unexpected(Failure{Action::create_window, std::string(window_class), window.error()});
  page->window_ = *window;
  return page;
}

PageWindow::Outcome PageWindow::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return {status_, failure_, page_lost_};
}

void PageWindow::close_web_view() {
  if (controller_) controller_->Close();
  web_view_.Reset();
  controller_.Reset();
  environment_.Reset();
  if (!browser_process_) return;
  const HANDLE browser = browser_process_.get();
  // Pumped: the runtime's own windows of this thread still get their messages while it ends.
  const ULONGLONG end = GetTickCount64() + kBrowserExitWaitMs;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &browser, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    if (woke != WAIT_OBJECT_0 + 1) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

void PageWindow::post_to_page(std::string json) { post_text(window_, kPostToPage, std::move(json)); }

void PageWindow::show_and_focus() { PostMessageW(window_, kShowAndFocus, 0, 0); }

void PageWindow::exit(int status) { PostMessageW(window_, kExit, static_cast<WPARAM>(status), 0); }

void PageWindow::open_address(std::string url) { post_text(window_, kOpenAddress, std::move(url)); }

void PageWindow::fail(Failure failure) { post_owned(window_, kFailure, std::move(failure)); }

void PageWindow::lose_page(Failure failure) {
  if (page_lost_ || destroyed_) return;
  if (!ready_) return fail(std::move(failure));
  page_lost_ = true;
  // Told from the window's own queue: never a modal box inside a runtime handler.
  post_owned(window_, kPageLost, std::move(failure));
}

void PageWindow::tell_page_lost(const Failure& failure) {
  log_event("the page was lost after it was shown: ", log_text(failure));
  ShowWindow(window_, SW_HIDE);
  MessageBoxW(nullptr, to_wide(texts(lang_).window_stopped).c_str(), to_wide(box_caption_).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | message_box_reading(lang_));
  status_ = static_cast<int>(ExitStatus::window_failed);
  DestroyWindow(window_);
}

void PageWindow::show_web_view() {
  if (!controller_ || page_lost_) return;
  controller_->put_IsVisible(TRUE);
  fit_web_view();
  controller_->NotifyParentWindowPositionChanged();
  focus_web_view();
}

void PageWindow::focus_web_view() {
  if (controller_ && ready_ && !page_lost_ && !IsIconic(window_))
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void PageWindow::fit_web_view() {
  // WM_SIZE can arrive before the controller exists; configure_web_view calls this again once it
  // does.
  if (!controller_ || destroyed_) return;
  RECT bounds;
  GetClientRect(window_, &bounds);
  controller_->put_Bounds(bounds);
}

void PageWindow::follow_size(WPARAM kind) {
  // The view has no minimise or restore of its own: its visibility follows the window's.
  if (!controller_ || !ready_ || page_lost_) {
    fit_web_view();
  } else if (kind == SIZE_MINIMIZED) {
    controller_->put_IsVisible(FALSE);
  } else {
    fit_web_view();
    if (IsWindowVisible(window_)) {
      controller_->put_IsVisible(TRUE);
      focus_web_view();
    }
  }
}

std::optional<LRESULT> PageWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kPostToPage:
      send_to_page(take_text(lparam));
      return 0;
    case kShowAndFocus:
      // The window first, then its view: a view made visible in a window never shown stays blank.
      KillTimer(window_, kReadyTimer);
      ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
      SetForegroundWindow(window_);
      ready_ = true;
      show_web_view();
      return 0;
    case kOpenAddress:
      open_url(take_text(lparam));
      return 0;
    case kRetryWebView:
      if (auto started = start_web_view(user_data_folder_); !started) fail(started.error());
      return 0;
    case kPageLost:
      tell_page_lost(take_owned<Failure>(lparam));
      return 0;
    case WM_TIMER:
      if (wparam != kReadyTimer) return std::nullopt;
      KillTimer(window_, kReadyTimer);
      if (!ready_) fail(Failure{Action::page_not_ready, std::to_string(kReadyLimitSeconds)});
      return 0;
    case WM_ACTIVATE:
      // Back into the view, not the window that holds it.
      if (LOWORD(wparam) == WA_INACTIVE || !ready_) return std::nullopt;
      focus_web_view();
      return 0;
    case WM_SETFOCUS:
      focus_web_view();
      return 0;
    case kExit:
      status_ = static_cast<int>(wparam);
      DestroyWindow(window_);
      return 0;
    case kFailure:
      failure_ = take_owned<Failure>(lparam);
      status_ = static_cast<int>(ExitStatus::window_failed);
      DestroyWindow(window_);
      return 0;
    case WM_CLOSE:
      // The close guard: a job in progress keeps the window open.
      if (!busy_ || !busy_()) DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      destroyed_ = true;
      PostQuitMessage(status_);
      return 0;
    case WM_SIZE:
      follow_size(wparam);
      return 0;
    case WM_MOVE:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace ks
