/*
 * Declares the COM objects that answer a host's WebView2 calls inside its own process, with a test
 * driver reporting what the page does. The host goes from an environment to a controller and from
 * there to the web view, registering handlers that are kept in per-event lists. Driver messages
 * arrive as JSON through the runtime's link, and the web view has an entry point for each kind of
 * page report. The runtime holds references to the controller and the web view, so both can
 * outlive the host's own references. Windows, handler depth and view state are plain unlocked
 * fields, so the code relies on callbacks being brought to the UI thread through the runtime's
 * queue.
 */
#pragma once
// The one runtime instance of a process: its environment, controller and web
// view, the hidden window through which every callback reaches the host on
// its UI thread, the line to the test driver, and failures injected on request.
// The link first: Winsock must come before <windows.h>.
#include "driver_link.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "com_object.h"
#include "objects.h"
#include "runtime_abi.h"

namespace standin {

// Registered event handlers of one kind, in the order they were added.
// The handler the host passed, asked for its own interface as the runtime asks
// it; nothing when it does not answer.
template <typename Handler>
Ref<Handler> own_handler(Handler* handler, const GUID& iid) {
  // Starts as null so that a handler that reports success without writing a pointer still counts
  // as no answer. The cast from void* is right only when iid is the id of Handler itself; the
  // compiler cannot check that the two belong together.
  void* answered = nullptr;
  if (!handler || FAILED(handler->QueryInterface(iid, &answered)) || !answered) return {};
  return Ref<Handler>(static_cast<Handler*>(answered));
}

// Each entry pairs the token's 64-bit value with a counted reference, so a registered handler
// stays alive until it is removed, even if the host drops its own reference. Events should be
// raised over current(), never over handlers_ directly: a removal during the loop would invalidate
// the iterators.
template <typename Handler>
class HandlerList {
 public:
  // The id is fixed for the list's lifetime and must be that of the interface named by the
  // template argument.
  explicit HandlerList(const GUID& iid) : iid_(iid) {}
  HRESULT add(Handler* handler, EventRegistrationToken* token);
  HRESULT remove(EventRegistrationToken token);
  // A copy: a handler may remove itself while it runs.
  std::vector<Ref<Handler>> current() const;
  bool empty() const { return handlers_.empty(); }

 private:
  GUID iid_;
  std::vector<std::pair<INT64, Ref<Handler>>> handlers_;
};

// Runtime holds pointers and references to these before they are defined. Code that releases or
// calls through them has to be compiled after the full classes further down.
class WebViewObject;
class ControllerObject;

class Runtime {
 public:
  // The constructor is private, so code outside the class reaches the runtime through this call.
  static Runtime& get();

  HRESULT create_environment(LPCWSTR user_data_folder, EnvironmentCompletedHandler* handler);
  // Runs `work` on the UI thread, from its message loop, as the runtime's callbacks arrive.
  void post(std::function<void()> work);
  // Hands the message to the link at once, on the calling thread; unlike post, it does not wait
  // for the message loop.
  void send(const nlohmann::json& message) { link_.send(message); }
  // The failure injected for `point` (KS_STANDIN_FAULTS), used up one at a time.
  std::optional<HRESULT> fault(std::string_view point);
  std::string version() const { return version_; }

  // The runtime keeps its own references: the host may release its own at any time.
  void controller_created(ControllerObject* controller, WebViewObject* web_view);
  void process_ending();
  // The host's handlers run inside these: a message dispatched meanwhile is a nested loop in a handler.
  void enter_handler(const char* event);
  // Must run once for each enter_handler, on early exits too. A handler that opens a modal loop
  // leaves the depth at 1 while other messages are dispatched, and an event raised from there
  // takes it to 2; the two leaves bring it back to 0. One leave too few would make later messages
  // look nested, and one too many would take the depth to -1, as nothing here stops at zero.
  void leave_handler() { --handler_depth_; }
  // The browser process's id: the helper that holds the profile, or this process without it.
  DWORD browser_process() const { return browser_pid_ ? browser_pid_ : GetCurrentProcessId(); }
  // The view was closed: the browser process ends a moment later.
  void browser_closing();
  void browser_gone();

 private:
  Runtime();
  void on_driver_message(const nlohmann::json& message);
  void on_window_action(const nlohmann::json& message);
  nlohmann::json window_state() const;
  void prepare_user_data_folder(const std::wstring& folder);
  void start_browser_processes(const std::wstring& folder);

  // Windows delivers a window's messages on the thread that created it, so this window has to be
  // created on the UI thread for posted work to run there.
  HWND queue_window_ = nullptr;
  DriverLink link_;
  // The transparent std::less<> lets a string_view be looked up without building a std::string. A
  // point can carry several failures: with two listed, two calls for that point fail and the third
  // gets an empty optional.
  std::map<std::string, std::vector<HRESULT>, std::less<>> faults_;
  std::string version_;
  // Empty is INVALID_HANDLE_VALUE here, the value CreateFile returns on failure, while the two
  // browser handles below are empty as null. A check or a close has to use the matching value.
  HANDLE profile_lock_ = INVALID_HANDLE_VALUE;
  Ref<ControllerObject> controller_;
  Ref<WebViewObject> web_view_;
  int handler_depth_ = 0;
  // Zero means there is no helper process; browser_process() then answers with the id of the
  // current one.
  DWORD browser_pid_ = 0;
  HANDLE browser_ = nullptr;
  HANDLE browser_close_ = nullptr;
};

// Has no fields of its own: whatever its methods need comes from their arguments or from the
// runtime.
class EnvironmentObject final : public ComObject<Environment> {
 public:
  EnvironmentObject() : ComObject({kEnvironment}) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown*, EventRegistrationToken* token) override;
  // There is no handler list for this event, so there is nothing to drop and any token succeeds.
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return S_OK; }
};

// Methods answering E_NOTIMPL fail visibly if a host begins to use them, and they leave their
// output arguments untouched. To support one of those events, add a handler list and change its
// add and remove methods together, so that a token given out can also be taken back.
class WebViewObject final : public ComObject<WebView> {
 public:
  // The settings object is made with the view and kept by it, so it exists before the host first
  // asks for it.
  WebViewObject() : ComObject({kWebView}), settings_(new SettingsObject) {}

  // What the driver reports from the page.
  void on_page_request(const nlohmann::json& message);
  // Both visibilities are passed in because the web view holds neither a window nor a reference to
  // its controller.
  void on_page_message(const nlohmann::json& message, bool window_visible, bool view_visible);
  void on_new_window(const nlohmann::json& message);
  // The driver's word that the page's document finished loading, or failed to.
  void on_navigation_completed(const nlohmann::json& message);
  void raise_process_failed(INT32 kind);
  // Just sets the flag: handlers stay registered, so code that raises events has to check closed_
  // itself.
  void closed() { closed_ = true; }

  HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) override;
  // The address is kept as narrow text and handed out as a wide copy. By the WebView2 convention
  // the caller frees that copy with CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return task_text(source_, uri); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStartingHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
    return navigation_starting_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(NavigationCompletedHandler* handler,
                                                    EventRegistrationToken* token) override {
    return navigation_completed_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
    return navigation_completed_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(NavigationStartingHandler* handler,
                                                        EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
    return frame_navigation_starting_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ProcessFailedHandler* handler, EventRegistrationToken* token) override {
    return process_failed_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override {
    return process_failed_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script, ScriptAddedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CapturePreview(INT32, IStream*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
  // In WebView2 this text is parsed as JSON, while PostWebMessageAsString delivers its text as a
  // string: the text 1 reaches the page as a number through the first and as "1" through the
  // second.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceivedHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
    return web_message_received_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override;
  // The view keeps one address and no history, so going back or forward is never possible. GoBack
  // and GoForward therefore succeed without doing anything.
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can) override { return no(can); }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* can) override { return no(can); }
  HRESULT STDMETHODCALLTYPE GoBack() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  // Leaves current_navigation_ as it is, so a navigation under way is not ended by this call.
  HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequestedHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
    return new_window_requested_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) override { return no(contains); }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequestedHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
    return web_resource_requested_.remove(token);
  }
  // In WebView2 a registered handler receives no resource requests by itself; a filter must also
  // match the request's address and context. A host therefore needs both this call and
  // add_WebResourceRequested.
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, INT32 context) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, INT32 context) override;
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override { return E_NOTIMPL; }

 private:
  // Shared answer of the BOOL getters whose value is always false. A null output is refused before
  // the write.
  static HRESULT no(BOOL* out) {
    if (!out) return E_POINTER;
    *out = FALSE;
    return S_OK;
  }
  // Asks the host's NavigationStarting handlers; true when one cancelled.
  bool offer_navigation(const std::string& uri, bool user_initiated);
  bool filtered(const std::string& uri, INT32 context) const;
  void complete_navigation(bool success, INT32 status, UINT64 id);

  Ref<SettingsObject> settings_;
  std::string source_;
  bool closed_ = false;
  bool page_gone_ = false;  // its renderer ended: nothing more reaches the page
  // Separate from page_gone_, because a renderer that does not respond still exists and may
  // recover, while one that ended does not come back.
  bool unresponsive_ = false;
  // Ids begin at 1 so that 0 in current_navigation_ can mean that none is under way. The first
  // navigation takes id 1, and the field returns to 0 once it completes.
  UINT64 next_navigation_ = 1;
  UINT64 current_navigation_ = 0;  // of the main document, until it completes
  int next_script_ = 1;
  // Each list's id has to match its Handler type. Any GUID compiles here, so a wrong one shows up
  // only at run time, when the host's handler is asked for an interface it does not have.
  HandlerList<NavigationStartingHandler> navigation_starting_{kNavigationStartingHandler};
  // Shares the handler type and id of the main document's list but is a separate list: a token
  // from add_FrameNavigationStarting has to go back through remove_FrameNavigationStarting.
  HandlerList<NavigationStartingHandler> frame_navigation_starting_{kNavigationStartingHandler};
  HandlerList<WebMessageReceivedHandler> web_message_received_{kWebMessageReceivedHandler};
  HandlerList<WebResourceRequestedHandler> web_resource_requested_{kWebResourceRequestedHandler};
  HandlerList<NewWindowRequestedHandler> new_window_requested_{kNewWindowRequestedHandler};
  HandlerList<NavigationCompletedHandler> navigation_completed_{kNavigationCompletedHandler};
  HandlerList<ProcessFailedHandler> process_failed_{kProcessFailedHandler};
  // Address and context together form one filter, so the same address may be listed under several
  // contexts. Being a vector, it can also hold the same pair twice.
  std::vector<std::pair<std::string, INT32>> filters_;
};

// Gives the ids of the first, second and fourth revisions of the controller interface. Those
// revisions extend one another, so a single object with one method table can serve them.
class ControllerObject final : public ComObject<Controller> {
 public:
  ControllerObject(HWND parent, HWND view, WebViewObject* web_view)
      : ComObject({kController, kController2, kController4}), parent_(parent), view_(view), web_view_(web_view) {}
  HWND parent() const { return parent_; }
  HWND view() const { return view_; }
  // Its browser process ended: the view's window goes, and nothing reaches it any more.
  void browser_gone() {
    // Set before the window is destroyed, because DestroyWindow calls window procedures before it
    // returns and code reached from them must already see the view as gone.
    gone_ = true;
    // The window may already be gone, since Windows destroys child windows with their parent; the
    // check also makes a second call harmless. DestroyWindow works only on the thread that created
    // the window. view_ keeps its value afterwards, so view() can name a window that no longer
    // exists.
    if (IsWindow(view_)) DestroyWindow(view_);
  }
  nlohmann::json state() const;

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override;
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(INT32 reason) override;
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  // Refused, so a host cannot move the view to another window through this call once the
  // controller exists.
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
  // Windows sends a child window no move message when its parent moves, which is why the host has
  // to report it.
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** web_view) override;
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color* color) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) override;
  // Placeholders that hold positions in the method table, because a COM caller finds a method by
  // its position. Counting from 0 with IUnknown's three methods first, get_IsVisible is 3 and
  // put_DefaultBackgroundColor is 27; these eight fill 28 to 35, so get_AllowExternalDrop lands on
  // 36. Dropping or adding one would send calls for the later methods to the wrong place.
  HRESULT STDMETHODCALLTYPE slot_28() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE slot_29() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE slot_30() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE slot_31() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE slot_32() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE slot_33() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE slot_34() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE slot_35() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override;

 private:
  void report_bounds() const;

  HWND parent_;
  HWND view_;  // the view's own child window, as the real runtime makes one
  // Keeps the web view alive as long as the controller. The web view holds no reference back, so
  // the two form no cycle.
  Ref<WebViewObject> web_view_;
  // Separate from gone_, which browser_gone() sets: the browser process can end without the host
  // having closed the view.
  bool closed_ = false;
  bool gone_ = false;
  // A factor, not a percentage: 1.0 is normal size and 1.5 would be 150%.
  double zoom_ = 1.0;
  // Opaque white until the host chooses another colour.
  Color background_{255, 255, 255, 255};
  // Starts as true, which is also WebView2's default, so a host that wants drops refused has to
  // turn them off.
  bool allow_external_drop_ = true;
  int position_notices_ = 0;
};

}  // namespace standin
