/*
 * Runs the installer window's event loop and brings up the web view inside it in asynchronous
 * steps: environment, controller, configuration, then navigation. Each step starts the next from
 * its completion callback, and a failed one posts a message that ends the loop with a status and a
 * text. Calls from outside are also posted as window messages, so the state they touch changes on
 * the window's thread. Once the page is loaded, its requests are answered by the page server, and
 * its messages either act on the window or go to the request handler.
 */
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
#include "sys/wide.h"

namespace ks {
namespace {

using Microsoft::WRL::ComPtr;

// Work handed to the UI thread; a posted text travels as an owned heap string.
constexpr UINT kPostToPage = WM_APP + 1;  // lparam: std::string*
constexpr UINT kShowAndFocus = WM_APP + 2;
constexpr UINT kExit = WM_APP + 3;     // wparam: status
constexpr UINT kFailure = WM_APP + 4;  // lparam: std::string*

// The fields run alpha, red, green, blue; 255 makes the colour opaque.
constexpr COREWEBVIEW2_COLOR kWebViewBackground{255, GetRValue(kWindowBackground), GetGValue(kWindowBackground),
                                                GetBValue(kWindowBackground)};

// The string belongs to the message once it is posted. If posting fails, for instance because the
// window is gone, no one will receive it, so it is deleted here.
bool post_text(HWND window, UINT message, std::string text) {
  auto* owned = new std::string(std::move(text));
  if (PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(owned))) return true;
  delete owned;
  return false;
}

// Takes back ownership from post_text, so it may be called only once for each message.
std::string take_text(LPARAM lparam) {
  std::unique_ptr<std::string> owned(reinterpret_cast<std::string*>(lparam));
  return std::move(*owned);
}

// A call that succeeded without handing over its object failed all the same.
HRESULT with_object(HRESULT result, const void* object) { return SUCCEEDED(result) && !object ? E_POINTER : result; }

}  // namespace

PageWindow::PageWindow(BusyFlag busy) : busy_(std::move(busy)) {}

// The controller is closed while its parent window still exists. DestroyWindow sends WM_DESTROY at
// once, back into on_message, which works because the members are still alive in the destructor's
// body.
PageWindow::~PageWindow() {
  if (controller_) controller_->Close();
  if (!destroyed_) DestroyWindow(window_);
}

std::expected<std::unique_ptr<PageWindow>, std::string> PageWindow::create(std::string_view window_class,
                                                                          std::string_view title, bool passive,
                                                                          BusyFlag busy) {
  std::unique_ptr<PageWindow> page(new PageWindow(std::move(busy)));
  // The hook holds a raw pointer and the window holds the address of hook_, so the object lives on
  // the heap and cannot be copied. Messages already arrive during creation, while window_ and the
  // web view pointers are still null.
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
  // WM_QUIT gives 0 and an error gives -1; both end the loop. The status and failure were stored
  // before the window was destroyed.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return {status_, failure_};
}

void PageWindow::post_to_page(std::string json) { post_text(window_, kPostToPage, std::move(json)); }

void PageWindow::show_and_focus() { PostMessageW(window_, kShowAndFocus, 0, 0); }

void PageWindow::exit(int status) { PostMessageW(window_, kExit, static_cast<WPARAM>(status), 0); }

void PageWindow::fail(std::string text) { post_text(window_, kFailure, std::move(text)); }

// The failure is only posted, so the window is torn down after the current web view callback has
// returned, not from inside it.
bool PageWindow::succeeded(HRESULT result, FailureText text) {
  if (SUCCEEDED(result)) return true;
  fail(text(hresult_text(result)));
  return false;
}

std::optional<LRESULT> PageWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kPostToPage: {
      // Taken before the web view is tested, so the string is freed even when there is no page to
      // receive it.
      const std::string json = take_text(lparam);
      // Before the page exists nothing can be waiting for an answer.
      if (web_view_) web_view_->PostWebMessageAsJson(to_wide(json).c_str());
      return 0;
    }
    case kShowAndFocus:
      ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
      SetForegroundWindow(window_);
      if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case kExit:
      // Set before DestroyWindow, which runs the WM_DESTROY case before it returns and passes
      // status_ to PostQuitMessage. The busy flag is not asked here; it holds back only WM_CLOSE.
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
      // Tells the destructor not to destroy the window a second time, and fit_web_view to leave
      // the controller alone.
      destroyed_ = true;
      PostQuitMessage(status_);
      return 0;
    case WM_SIZE:
      fit_web_view();
      return 0;
    case WM_MOVE:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      return 0;
    default:
      return std::nullopt;
  }
}

void PageWindow::fit_web_view() {
  // WM_SIZE can arrive before the controller exists; configure_web_view calls this again once it
  // does.
  if (!controller_ || destroyed_) return;
  RECT bounds;
  GetClientRect(window_, &bounds);
  controller_->put_Bounds(bounds);
}

// Success means only that creation has begun. The outcome arrives in on_environment, so the event
// loop must run for the page to appear.
std::expected<void, std::string> PageWindow::start_web_view(const Path& user_data_folder) {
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
  // This result covers only the start of the call; on_controller receives the result of the
  // creation itself.
  succeeded(environment_->CreateCoreWebView2Controller(window_, handler.Get()), web_view_not_created);
}

void PageWindow::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (!succeeded(with_object(result, controller), web_view_not_created)) return;
  controller_ = controller;
  const HRESULT got = controller_->get_CoreWebView2(&web_view_);
  if (!succeeded(with_object(got, web_view_.Get()), web_view_not_created)) return;
  configure_web_view();
}

// The order matters: the navigation limits, the resource handler with its filter and the message
// handler are all in place before the bridge script is added, and only its completion navigates.
// Navigating earlier could request the page before anything here can answer. The visual settings
// may fail without ending the start; the later steps may not.
void PageWindow::configure_web_view() {
  // The page's own dark colour, so no white flashes before it is drawn.
  ComPtr<ICoreWebView2Controller2> controller2;
  if (SUCCEEDED(controller_.As(&controller2))) controller2->put_DefaultBackgroundColor(kWebViewBackground);
  fit_web_view();
  controller_->put_IsVisible(TRUE);

  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(web_view_->get_Settings(&settings)) && settings) {
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
  }

  if (!succeeded(confine_to_page(), web_view_page_not_connected)) return;

  // Reused for several registrations because no handler is ever removed; they stay for the life of
  // the web view.
  EventRegistrationToken token;
  const auto resources = webview2::WebResourceRequested::make(
      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        on_web_resource_requested(args);
        return S_OK;
      });
  if (!succeeded(web_view_->add_WebResourceRequested(resources.Get(), &token), web_view_page_not_connected)) return;
  // The resource event is raised only for addresses that match a filter, so the handler above does
  // nothing without this.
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
    // Two failures are told apart: the runtime refusing the script, and the navigation not
    // starting.
    if (succeeded(result, web_view_bridge_not_added))
      succeeded(web_view_->Navigate(to_wide(kStartPage).c_str()), web_view_page_not_opened);
    return S_OK;
  });
  succeeded(web_view_->AddScriptToExecuteOnDocumentCreated(to_wide(embedded_bridge_script()).c_str(), added.Get()),
            web_view_bridge_not_added);
}

HRESULT PageWindow::confine_to_page() {
  const auto navigations = webview2::NavigationStarting::make(
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR raw_uri = nullptr;
        const HRESULT got = args->get_Uri(&raw_uri);
        const unique_cotaskmem<wchar_t> uri(raw_uri);
        // An address that cannot be read is cancelled like a foreign one.
        if (FAILED(got) || !uri || !is_page_address(from_wide(uri.get()))) args->put_Cancel(TRUE);
        return S_OK;
      });
  EventRegistrationToken token;
  if (const HRESULT added = web_view_->add_NavigationStarting(navigations.Get(), &token); FAILED(added)) return added;
  // The same handler serves frames, so an embedded frame is held to the page's origin too.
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
  // Writing leaves the position at the end; without the rewind the runtime would read an empty
  // body.
  content->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(environment_->CreateWebResourceResponse(content.Get(), answer.status, to_wide(answer.reason).c_str(),
                                                        to_wide(answer.headers).c_str(), &response)))
    args->put_Response(response.Get());
}

// The sender's address comes from the runtime and not from the message text, and routing depends
// on it. Each string is given an owner before its result is checked, so the early returns free it.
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
      // The position is already packed as screen coordinates, the form WM_NCLBUTTONDOWN expects in
      // lparam.
      const DWORD cursor = GetMessagePos();
      // Posted, so the move loop starts after this callback returns. Neither the window procedure
      // nor on_message handles the message, so it reaches DefWindowProcW, which runs the loop.
      PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(cursor));
      break;
    }
    case PageMessageRoute::command:
      // The text goes on unchanged, and is dropped if no handler has been set.
      if (on_request_) on_request_(json);
      break;
    case PageMessageRoute::ignore:
      break;
  }
}

}  // namespace ks
