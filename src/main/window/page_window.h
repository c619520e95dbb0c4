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

#include "core/path.h"
#include "main/backend/window_shell.h"
#include "main/window/borderless_window.h"
#include "main/window/webview2/webview2.h"

namespace ks {

class PageWindow final : public WindowShell {
 public:
  using RequestHandler = std::function<void(std::string_view request_json)>;
  // True while a job runs: the window then refuses the system's close requests.
  using BusyFlag = std::function<bool()>;

  // Creates the window of class `window_class`, hidden, at the passive or the
  // normal size. Error: the system error text.
  [[nodiscard]] static std::expected<std::unique_ptr<PageWindow>, std::string> create(std::string_view window_class,
                                                                                      std::string_view title,
                                                                                      bool passive, BusyFlag busy);
  ~PageWindow() override;
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  HWND handle() const { return window_; }
  // Page messages that are not for the window itself ({"host": ...}) go here.
  void on_request(RequestHandler handler) { on_request_ = std::move(handler); }

  // Starts the web view with the page. A failure found later ends the event
  // loop with the status `window_failed` and its text.
  [[nodiscard]] std::expected<void, std::string> start_web_view(const Path& user_data_folder);

  struct Outcome {
    int status = 0;
    std::optional<std::string> failure;  // why the web view could not be created
  };
  // Runs the event loop until `exit`, an accepted close request or a failure.
  Outcome run();

  void post_to_page(std::string json) override;
  void show_and_focus() override;
  void exit(int status) override;

 private:
  explicit PageWindow(BusyFlag busy);
  std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void on_environment(HRESULT result, ICoreWebView2Environment* environment);
  void on_controller(HRESULT result, ICoreWebView2Controller* controller);
  void configure_web_view();
  void on_web_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
  void on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  // Keeps the view on the page: foreign navigations and new windows are refused.
  [[nodiscard]] HRESULT confine_to_page();
  void fail(std::string text);
  using FailureText = std::string (*)(std::string_view error);
  // The checked call of every step that starts the web view: a failed step
  // ends the window with `text` of its error. True when the step succeeded.
  bool succeeded(HRESULT result, FailureText text);
  void fit_web_view();

  const BusyFlag busy_;
  HWND window_ = nullptr;  // set once, before any other thread can see it
  bool destroyed_ = false;
  MessageHook hook_;
  RequestHandler on_request_;
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
  Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
  Microsoft::WRL::ComPtr<ICoreWebView2> web_view_;
  int status_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace ks
