#include "main/window/page_window.h"

#include <objbase.h>

#include <nlohmann/json.hpp>

#include "core/exit_status.h"
#include "core/texts.h"
#include "main/window/page_files.h"
#include "main/window/page_server.h"
#include "main/window/webview2/handler.h"
#include "main/window/webview2/loader.h"
#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/shell.h"
#include "sys/wide.h"

namespace ks {
namespace {

using Microsoft::WRL::ComPtr;

// Work handed to the UI thread; a posted text travels as an owned heap string.
constexpr UINT kPostToPage = WM_APP + 1;  // lparam: std::string*
constexpr UINT kShowAndFocus = WM_APP + 2;
constexpr UINT kExit = WM_APP + 3;     // wparam: status
constexpr UINT kFailure = WM_APP + 4;  // lparam: std::string*
constexpr UINT kPageLost = WM_APP + 5;      // after `ready`; lparam: std::string*
constexpr UINT kOpenAddress = WM_APP + 6;   // lparam: std::string*
constexpr UINT kRetryWebView = WM_APP + 7;  // a new environment for a failed controller
constexpr UINT_PTR kReadyTimer = 1;

// Creating the controller, the first time included; Microsoft asks for a retry from a new environment.
constexpr int kControllerAttempts = 3;
// How long the browser process may take to end once the view is closed.
constexpr DWORD kBrowserExitWaitMs = 5000;

constexpr COREWEBVIEW2_COLOR kWebViewBackground{255, GetRValue(kWindowBackground), GetGValue(kWindowBackground),
                                                GetBValue(kWindowBackground)};

bool post_text(HWND window, UINT message, std::string text) {
  auto* owned = new std::string(std::move(text));
  if (PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(owned))) return true;
  delete owned;
  return false;
}

std::string take_text(LPARAM lparam) {
  std::unique_ptr<std::string> owned(reinterpret_cast<std::string*>(lparam));
  return std::move(*owned);
}

// A call that succeeded without handing over its object failed all the same.
HRESULT with_object(HRESULT result, const void* object) { return SUCCEEDED(result) && !object ? E_POINTER : result; }

}  // namespace

PageWindow::PageWindow(Language lang, std::string_view box_caption, BusyFlag busy)
    : lang_(lang), box_caption_(box_caption), busy_(std::move(busy)) {}

PageWindow::~PageWindow() {
  if (controller_) controller_->Close();
  if (!destroyed_) DestroyWindow(window_);
}

std::expected<std::unique_ptr<PageWindow>, std::string> PageWindow::create(std::string_view window_class,
                                                                          std::string_view title, bool passive,
                                                                          Language lang, std::string_view box_caption,
                                                                          BusyFlag busy) {
  std::unique_ptr<PageWindow> page(new PageWindow(lang, box_caption, std::move(busy)));
  page->hook_ = [raw = page.get()](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    return raw->on_message(message, wparam, lparam);
  };
  auto window = create_borderless_window(window_class, title, logical_client_size(passive), &page->hook_);
  if (!window) return std::unexpected(window.error());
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
  // Pumped: the runtime's own windows of this thread still get their messages while it ends.
  const ULONGLONG end = GetTickCount64() + kBrowserExitWaitMs;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &browser_process_, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    if (woke != WAIT_OBJECT_0 + 1) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

void PageWindow::post_to_page(std::string json) { post_text(window_, kPostToPage, std::move(json)); }

void PageWindow::show_and_focus() { PostMessageW(window_, kShowAndFocus, 0, 0); }

void PageWindow::exit(int status) { PostMessageW(window_, kExit, static_cast<WPARAM>(status), 0); }

void PageWindow::open_address(std::string url) { post_text(window_, kOpenAddress, std::move(url)); }

void PageWindow::fail(std::string text) { post_text(window_, kFailure, std::move(text)); }

void PageWindow::lose_page(std::string text) {
  if (page_lost_ || destroyed_) return;
  if (!ready_) return fail(std::move(text));
  page_lost_ = true;
  // Told from the window's own queue: never a modal box inside a runtime handler.
  post_text(window_, kPageLost, std::move(text));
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

bool PageWindow::succeeded(HRESULT result, FailureText text) {
  if (SUCCEEDED(result)) return true;
  fail(text(hresult_text(result)));
  return false;
}

std::optional<LRESULT> PageWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kPostToPage: {
      const std::string json = take_text(lparam);
      // Before the page exists nothing can be waiting for an answer. A lost
      // answer would leave the page waiting: the run cannot go on silently.
      if (web_view_ && !page_lost_)
        if (const HRESULT posted = web_view_->PostWebMessageAsJson(to_wide(json).c_str()); FAILED(posted))
          lose_page(web_view_message_not_sent(hresult_text(posted)));
      return 0;
    }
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
    case kPageLost: {
      const std::string text = take_text(lparam);
      ShowWindow(window_, SW_HIDE);
      MessageBoxW(nullptr, to_wide(texts(lang_).window_stopped).c_str(), to_wide(box_caption_).c_str(),
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
      status_ = static_cast<int>(ExitStatus::window_failed);
      DestroyWindow(window_);
      return 0;
    }
    case WM_TIMER:
      if (wparam != kReadyTimer) return std::nullopt;
      KillTimer(window_, kReadyTimer);
      if (!ready_) fail(web_view_page_not_ready(std::to_string(kReadyLimitSeconds)));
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
      failure_ = take_text(lparam);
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
      // The view has no minimise or restore of its own: its visibility follows the window's.
      if (!controller_ || !ready_ || page_lost_) {
        fit_web_view();
      } else if (wparam == SIZE_MINIMIZED) {
        controller_->put_IsVisible(FALSE);
      } else {
        fit_web_view();
        if (IsWindowVisible(window_)) {
          controller_->put_IsVisible(TRUE);
          focus_web_view();
        }
      }
      return 0;
    case WM_MOVE:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      return 0;
    default:
      return std::nullopt;
  }
}

void PageWindow::fit_web_view() {
  if (!controller_ || destroyed_) return;
  RECT bounds;
  GetClientRect(window_, &bounds);
  controller_->put_Bounds(bounds);
}

std::expected<void, std::string> PageWindow::start_web_view(const Path& user_data_folder) {
  user_data_folder_ = user_data_folder;
  if (controller_attempts_ == 0) SetTimer(window_, kReadyTimer, kReadyLimitSeconds * 1000u, nullptr);
  // The runtime's place is found again each time: it may have been updated while the setup ran.
  return webview2::create_environment(
      user_data_folder, [this](HRESULT result, ICoreWebView2Environment* environment) { on_environment(result, environment); });
}

void PageWindow::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (!succeeded(with_object(result, environment), web_view_environment_failed)) return;
  environment_ = environment;  // borrowed: the ComPtr takes its own reference
  const auto handler = webview2::ControllerCompleted::make([this](HRESULT result, ICoreWebView2Controller* controller) {
    on_controller(result, controller);
    return S_OK;
  });
  ++controller_attempts_;
  if (const HRESULT started = environment_->CreateCoreWebView2Controller(window_, handler.Get()); FAILED(started))
    controller_failed(started);
}

void PageWindow::controller_failed(HRESULT result) {
  environment_.Reset();
  // The user data folder in use by another browser, or the window already gone: no new environment helps.
  const bool may_pass = result != HRESULT_FROM_WIN32(ERROR_INVALID_STATE) && result != E_ABORT;
  if (may_pass && !destroyed_ && IsWindow(window_) && controller_attempts_ < kControllerAttempts &&
      PostMessageW(window_, kRetryWebView, 0, 0))
    return;
  fail(web_view_not_created(hresult_text(result)));
}

void PageWindow::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (const HRESULT created = with_object(result, controller); FAILED(created)) return controller_failed(created);
  controller_ = controller;
  const HRESULT got = controller_->get_CoreWebView2(&web_view_);
  if (!succeeded(with_object(got, web_view_.Get()), web_view_not_created)) return;
  // Its files in the user data folder are let go only once it has ended.
  if (UINT32 id = 0; SUCCEEDED(web_view_->get_BrowserProcessId(&id)) && id)
    browser_process_ = OpenProcess(SYNCHRONIZE, FALSE, id);
  configure_web_view();
}

void PageWindow::configure_web_view() {
  // The page's own dark colour, so no white flashes before it is drawn.
  ComPtr<ICoreWebView2Controller2> controller2;
  if (SUCCEEDED(controller_.As(&controller2))) controller2->put_DefaultBackgroundColor(kWebViewBackground);
  // The runtime starts a view visible; it shows once its window does, at `ready`.
  controller_->put_IsVisible(FALSE);
  fit_web_view();

  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(web_view_->get_Settings(&settings)) && settings) {
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
  }

  if (!succeeded(confine_to_page(), web_view_page_not_connected)) return;
  if (!succeeded(watch_failures(), web_view_page_not_connected)) return;

  EventRegistrationToken token;
  const auto resources = webview2::WebResourceRequested::make(
      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        on_web_resource_requested(args);
        return S_OK;
      });
  if (!succeeded(web_view_->add_WebResourceRequested(resources.Get(), &token), web_view_page_not_connected)) return;
  const std::wstring filter = to_wide(std::string(kPageOrigin) + "/*");
  if (!succeeded(web_view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
                 web_view_page_not_connected))
    return;

  const auto messages = webview2::WebMessageReceived::make(
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        on_web_message(args);
        return S_OK;
      });
  if (!succeeded(web_view_->add_WebMessageReceived(messages.Get(), &token), web_view_page_not_connected)) return;

  // The bridge must be in place before the page's own script runs, so the page
  // is loaded only once the runtime has taken the script.
  const auto added = webview2::ScriptAdded::make([this](HRESULT result, LPCWSTR) {
    if (succeeded(result, web_view_bridge_not_added))
      succeeded(web_view_->Navigate(to_wide(kStartPage).c_str()), web_view_page_not_opened);
    return S_OK;
  });
  succeeded(web_view_->AddScriptToExecuteOnDocumentCreated(to_wide(embedded_bridge_script()).c_str(), added.Get()),
            web_view_bridge_not_added);
}

HRESULT PageWindow::watch_failures() {
  // The browser or the page's renderer gone; a helper process after which the page goes on changes nothing.
  const auto failed = webview2::ProcessFailed::make([this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) lose_page(web_view_browser_ended());
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) lose_page(web_view_page_ended());
    return S_OK;
  });
  EventRegistrationToken token;
  if (const HRESULT added = web_view_->add_ProcessFailed(failed.Get(), &token); FAILED(added)) return added;
  // Only the load of the start page counts; the page's own later navigations are its business.
  const auto completed =
      webview2::NavigationCompleted::make([this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        UINT64 id = 0;
        BOOL success = FALSE;
        INT32 status = 0;
        if (!start_navigation_ || FAILED(args->get_NavigationId(&id)) || id != *start_navigation_) return S_OK;
        if (SUCCEEDED(args->get_IsSuccess(&success)) && success) return S_OK;
        args->get_WebErrorStatus(&status);
        lose_page(web_view_page_not_loaded(std::to_string(status)));
        return S_OK;
      });
  return web_view_->add_NavigationCompleted(completed.Get(), &token);
}

HRESULT PageWindow::confine_to_page() {
  const auto navigations = webview2::NavigationStarting::make(
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR raw_uri = nullptr;
        const HRESULT got = args->get_Uri(&raw_uri);
        const unique_cotaskmem<wchar_t> uri(raw_uri);
        if (FAILED(got) || !uri || !is_page_address(from_wide(uri.get()))) {
          args->put_Cancel(TRUE);
        } else if (UINT64 id = 0; !start_navigation_ && from_wide(uri.get()) == kStartPage &&
                                  SUCCEEDED(args->get_NavigationId(&id))) {
          start_navigation_ = id;
        }
        return S_OK;
      });
  EventRegistrationToken token;
  if (const HRESULT added = web_view_->add_NavigationStarting(navigations.Get(), &token); FAILED(added)) return added;
  if (const HRESULT added = web_view_->add_FrameNavigationStarting(navigations.Get(), &token); FAILED(added))
    return added;

  // Handled without a new window: nothing opens. The page's own link goes to
  // the browser through its command instead.
  const auto new_windows = webview2::NewWindowRequested::make(
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        args->put_Handled(TRUE);
        return S_OK;
      });
  return web_view_->add_NewWindowRequested(new_windows.Get(), &token);
}

void PageWindow::on_web_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  // The page may still ask while the view is being closed: nothing to answer with then.
  if (!environment_) return;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(&request)) || !request) return;
  LPWSTR raw_uri = nullptr;
  if (FAILED(request->get_Uri(&raw_uri)) || !raw_uri) return;
  const unique_cotaskmem<wchar_t> uri(raw_uri);

  const PageResponse answer = serve_page_request(from_wide(uri.get()));
  // A stream of its own over a copy of the bytes, which the runtime may read from any thread.
  ComPtr<IStream> content;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &content))) return;
  ULONG written = 0;
  content->Write(answer.body.data(), static_cast<ULONG>(answer.body.size()), &written);
  content->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(environment_->CreateWebResourceResponse(content.Get(), answer.status, to_wide(answer.reason).c_str(),
                                                        to_wide(answer.headers).c_str(), &response)))
    args->put_Response(response.Get());
}

void PageWindow::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR raw_source = nullptr;
  const HRESULT got_source = args->get_Source(&raw_source);
  const unique_cotaskmem<wchar_t> source(raw_source);
  if (FAILED(got_source) || !source) return;
  LPWSTR raw_json = nullptr;
  const HRESULT got_json = args->get_WebMessageAsJson(&raw_json);
  const unique_cotaskmem<wchar_t> owned(raw_json);
  if (FAILED(got_json) || !owned) return;
  const std::string json = from_wide(owned.get());

  switch (route_page_message(from_wide(source.get()), json)) {
    case PageMessageRoute::minimise:
      ShowWindow(window_, SW_MINIMIZE);
      break;
    case PageMessageRoute::drag: {
      // Hands the press to the system's move loop, as a press on a title bar would.
      ReleaseCapture();
      const DWORD cursor = GetMessagePos();
      PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(cursor));
      break;
    }
    case PageMessageRoute::command:
      if (on_request_) on_request_(json);
      break;
    case PageMessageRoute::ignore:
      break;
  }
}

}  // namespace ks
