// Creating the web view: the environment, the controller (tried again from a
// new environment when it fails), the settings, the watchers of failures and
// navigations, and the bridge before the page.
#include "core/wide.h"
#include "main/window/page_files.h"
#include "main/window/page_server.h"
#include "main/window/page_window.h"
#include "main/window/page_window_queue.h"
#include "main/window/webview2/handler.h"
#include "main/window/webview2/loader.h"
#include "sys/error_text.h"
#include "sys/handle.h"

namespace ks {

using namespace window_queue;

namespace {

using Microsoft::WRL::ComPtr;

// Creating the controller, the first time included; Microsoft asks for a retry from a new environment.
constexpr int kControllerAttempts = 3;

constexpr COREWEBVIEW2_COLOR kWebViewBackground{255, GetRValue(kWindowBackground), GetGValue(kWindowBackground),
                                                GetBValue(kWindowBackground)};

// A call that succeeded without handing over its object failed all the same.
HRESULT with_object(HRESULT result, const void* object) { return SUCCEEDED(result) && !object ? E_POINTER : result; }

}  // namespace

bool PageWindow::succeeded(HRESULT result, Action action) {
  if (SUCCEEDED(result)) return true;
  fail(Failure{action, {}, hresult_cause(result)});
  return false;
}

std::expected<void, Failure> PageWindow::start_web_view(const Path& user_data_folder) {
  user_data_folder_ = user_data_folder;
  if (controller_attempts_ == 0) SetTimer(window_, kReadyTimer, kReadyLimitSeconds * 1000u, nullptr);
  // The runtime's place is found again each time: it may have been updated while the setup ran.
  return webview2::create_environment(
      user_data_folder, [this](HRESULT result, ICoreWebView2Environment* environment) { on_environment(result, environment); });
}

void PageWindow::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (!succeeded(with_object(result, environment), Action::create_web_view_environment)) return;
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
  fail(Failure{Action::create_web_view, {}, hresult_cause(result)});
}

void PageWindow::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (const HRESULT created = with_object(result, controller); FAILED(created)) return controller_failed(created);
  controller_ = controller;
  const HRESULT got = controller_->get_CoreWebView2(&web_view_);
  if (!succeeded(with_object(got, web_view_.Get()), Action::create_web_view)) return;
  // Its files in the user data folder are let go only once it has ended.
  if (UINT32 id = 0; SUCCEEDED(web_view_->get_BrowserProcessId(&id)) && id)
    browser_process_.reset(OpenProcess(SYNCHRONIZE, FALSE, id));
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

  if (!succeeded(confine_to_page(), Action::connect_page)) return;
  if (!succeeded(watch_failures(), Action::connect_page)) return;
  if (!succeeded(serve_page(), Action::connect_page)) return;

  // The bridge must be in place before the page's own script runs, so the page
  // is loaded only once the runtime has taken the script.
  const auto added = webview2::ScriptAdded::make([this](HRESULT result, LPCWSTR) {
    if (succeeded(result, Action::add_bridge))
      succeeded(web_view_->Navigate(to_wide(kStartPage).c_str()), Action::open_page);
    return S_OK;
  });
  succeeded(web_view_->AddScriptToExecuteOnDocumentCreated(to_wide(embedded_bridge_script()).c_str(), added.Get()),
            Action::add_bridge);
}

HRESULT PageWindow::serve_page() {
  EventRegistrationToken token;
  const auto resources = webview2::WebResourceRequested::make(
      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        on_web_resource_requested(args);
        return S_OK;
      });
  if (const HRESULT added = web_view_->add_WebResourceRequested(resources.Get(), &token); FAILED(added)) return added;
  const std::wstring filter = to_wide(std::string(kPageOrigin) + "/*");
  if (const HRESULT added = web_view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
      FAILED(added))
    return added;

  const auto messages = webview2::WebMessageReceived::make(
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        on_web_message(args);
        return S_OK;
      });
  return web_view_->add_WebMessageReceived(messages.Get(), &token);
}

HRESULT PageWindow::watch_failures() {
  // The browser or the page's renderer gone; a helper process after which the page goes on changes nothing.
  const auto failed = webview2::ProcessFailed::make([this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) lose_page(Failure{Action::browser_ended, {}});
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
      lose_page(Failure{Action::page_process_ended, {}});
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
        lose_page(Failure{Action::load_page, std::to_string(status)});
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

}  // namespace ks
