#pragma once
// The installer window with the page inside it: the borderless window, the
// web view serving the embedded page, the page's messages, and the window
// shell that the back-end commands use.
#include <windows.h>
#include <wrl/client.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/path.h"
#include "main/backend/window_shell.h"
#include "main/window/borderless_window.h"
#include "main/window/webview2/webview2.h"
#include "sys/handle.h"

namespace ks {

class PageWindow final : public WindowShell {
 public:
  using RequestHandler = std::function<void(std::string_view request_json)>;
  // True while a job runs: the window then refuses the system's close requests.
  using BusyFlag = std::function<bool()>;

  // Creates the window of class `window_class`, hidden, at the passive or the
  // normal size. `lang` and `box_caption`: the language and caption of the
  // message box that tells of a page lost after `ready`.
  [[nodiscard]] static std::expected<std::unique_ptr<PageWindow>, Failure> create(std::string_view window_class,
                                                                                  std::string_view title, bool passive,
                                                                                  Language lang,
                                                                                  std::string_view box_caption,
                                                                                  BusyFlag busy);
  ~PageWindow() override;
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  HWND handle() const { return window_; }
  // Page messages that are not for the window itself ({"host": ...}) go here.
  void on_request(RequestHandler handler) { on_request_ = std::move(handler); }

  // Starts the web view with the page. A failure found later ends the event
  // loop with the status `window_failed` and that failure; so does a page that is
  // not `ready` within kReadyLimitSeconds. A failed creation of the view is
  // tried again from a new environment a bounded number of times.
  [[nodiscard]] std::expected<void, Failure> start_web_view(const Path& user_data_folder);

  struct Outcome {
    int status = 0;
    std::optional<Failure> failure;  // why the web view could not be created or ended before `ready`
    bool page_lost = false;              // the page or its browser ended after `ready`; the user was told
  };
  static constexpr int kReadyLimitSeconds = 60;
  // Runs the event loop until `exit`, an accepted close request or a failure.
  Outcome run();

  void post_to_page(std::string json) override;
  void show_and_focus() override;
  void exit(int status) override;
  void open_address(std::string url) override;

  // Closes the view and waits a bounded time for the browser process to end,
  // so that its files in the user data folder are let go. Once the loop has ended.
  void close_web_view();

 private:
  PageWindow(Language lang, std::string_view box_caption, BusyFlag busy);

  // The window's life (page_window.cpp).
  std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void fail(Failure failure);
  // The page or its browser is gone: before `ready` the run ends with the
  // window failure; after it the user is told first. Once.
  void lose_page(Failure failure);
  void tell_page_lost(const Failure& failure);
  void follow_size(WPARAM kind);
  void show_web_view();
  void focus_web_view();
  void fit_web_view();

  // Creating the view (page_window_view.cpp).
  void on_environment(HRESULT result, ICoreWebView2Environment* environment);
  void on_controller(HRESULT result, ICoreWebView2Controller* controller);
  void configure_web_view();
  // A failed creation of the controller: tried again from a new environment, or the end.
  void controller_failed(HRESULT result);
  [[nodiscard]] HRESULT watch_failures();
  // Keeps the view on the page: foreign navigations and new windows are refused.
  [[nodiscard]] HRESULT confine_to_page();
  [[nodiscard]] HRESULT serve_page();
  // The checked call of every step that starts the web view: a failed step
  // ends the window with the failure `action` and its result. True when the step succeeded.
  bool succeeded(HRESULT result, Action action);

  // The page's messages (page_window_messages.cpp).
  void send_to_page(const std::string& json);
  void on_web_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
  void on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);

  const Language lang_;
  const std::string box_caption_;
  const BusyFlag busy_;
  HWND window_ = nullptr;  // set once, before any other thread can see it
  bool destroyed_ = false;
  MessageHook hook_;
  RequestHandler on_request_;
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
  Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
  Microsoft::WRL::ComPtr<ICoreWebView2> web_view_;
  Path user_data_folder_;
  int controller_attempts_ = 0;
  bool ready_ = false;
  bool page_lost_ = false;
  std::optional<UINT64> start_navigation_;
  // Waited for by close_web_view; held until the window goes, which in a run is
  // the process's end, after the data folder's removal was handed over.
  unique_handle browser_process_;
  int status_ = 0;
  std::optional<Failure> failure_;
};

}  // namespace ks
