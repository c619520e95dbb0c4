/*
 * Describes the binary interface between this program and the WebView2 runtime. An environment
 * creates a controller, the controller gives access to the web view, and the web view takes event
 * handlers and hands out its settings; the event argument types carry the details of each
 * callback. IUnknown fills slots 0 to 2, so an interface's own methods start at 3. In a 64-bit
 * process slot n lies n * 8 bytes into the vtable: Navigate, slot 5, is at byte 40. Interfaces the
 * runtime implements may stop after the last slot needed, but the handlers, implemented here, must
 * be complete.
 */
#pragma once
// Our own declarations of the few WebView2 interfaces the window host calls.
// Slot positions match the runtime's vtables exactly; a slot we never call is
// a placeholder that only keeps the later ones in place. No virtual
// destructors: they would add vtable entries and shift every later slot.
#include <windows.h>
#include <objidl.h>
#include <eventtoken.h>

// Declared ahead because the handler interfaces below take pointers to these types before their
// definitions.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;

// Crosses the interface by value, so the size of four bytes and the order, alpha first, must stay.
// Opaque red is {255, 255, 0, 0}.
struct COREWEBVIEW2_COLOR {
  BYTE A, R, G, B;
};

// The fixed INT32 base keeps the enum at the four bytes the runtime expects. This value puts no
// limit on the kind of resource.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : INT32 { COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0 };
// Tells the runtime that the host's code moves the focus, as opposed to the user tabbing into the
// view.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : INT32 { COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0 };
// Only the kinds after which the view or its page is gone are named; newer
// runtimes add kinds (helper processes) after which the page goes on.
enum COREWEBVIEW2_PROCESS_FAILED_KIND : INT32 {
  // The whole browser process is gone and the controller with it; going on takes a new view.
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
  // The view object outlives its page's process, so the page can be loaded again in the same view.
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
  // The process still exists but does not react; it may recover, and the event can come more than
  // once while it hangs.
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
};

// Completion and event handlers: one method each, slot 3.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // Look at `result` first: after a failure there is no environment to use. As with any COM
  // in-parameter, the pointer is lent for the call, so a handler that keeps it must add a
  // reference.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* environment) = 0;
};
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  // Answers CreateCoreWebView2Controller. The controller is lent too, and the view needs a lasting
  // reference to it if it is to outlive this call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
};
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  // `id` identifies the registered script for a later removal. The text belongs to the runtime, so
  // copy it if it is needed after the call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  // Runs while the request waits. No deferral is declared here, so a response has to be set
  // through `args` before Invoke returns.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  // Receives what the page posts to its host; both the message and the address of the sending
  // document are read from `args`.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  // Serves two events, the one for the main frame and the one for subframes, because both
  // registrations take this type. Cancelling works only before Invoke returns.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  // Called when the page asks for a new window; the decision is made through put_Handled before
  // returning.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  // Comes for failed navigations as well as successful ones, so the handler has to read
  // get_IsSuccess.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  // Reports the end or hang of one of the runtime's processes; the kind in `args` decides how much
  // is lost.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// The first object obtained from the runtime, delivered through the callback given to
// create_environment in loader.cpp. Controllers and responses are both made from it.
struct ICoreWebView2Environment : IUnknown {
  // Asynchronous: a success code means just that the request was accepted. The controller, or the
  // failure, comes later through `handler`, so the thread must keep pumping messages.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
  // Builds the answer that is handed to put_Response. The body is read from `content`, `headers`
  // is one text with a header on each line, and the caller owns the reference returned in
  // `response`.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status_code, LPCWSTR reason,
                                                              LPCWSTR headers,
                                                              ICoreWebView2WebResourceResponse** response) = 0;  // 4
};

// The host's side of a view: its place in the parent window, visibility, focus and lifetime. What
// concerns the page itself is reached through get_CoreWebView2.
struct ICoreWebView2Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;     // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;      // 4
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;         // 5
  // The rectangle is in the parent window's client coordinates. The view does not follow its
  // parent's size by itself, so the host sets new bounds after a resize.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;          // 6
  // Placeholders carry no parameters, so calling one would pass the runtime garbage. To use one,
  // give it its real signature and leave it exactly where it stands.
  virtual HRESULT STDMETHODCALLTYPE slot_7_get_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_8_put_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_9_add_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_10_remove_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_11_SetBoundsAndZoomFactor() = 0;
  // Needed because giving the parent window the keyboard focus does not by itself put it into the
  // page.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE slot_13_add_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_14_remove_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_15_add_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_16_remove_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_17_add_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_18_remove_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_19_add_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_20_remove_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_21_get_ParentWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_22_put_ParentWindow() = 0;
  // To be called when the parent window moves: the bounds relative to it stay the same, yet the
  // runtime has to place popups and dialogs on the screen.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;  // 23
  // Shuts the view down explicitly instead of waiting for the last reference to go; afterwards the
  // controller and its web view are no longer usable.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                              // 24
  // Returns a new reference that the caller must release, as COM out-parameters do.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) = 0;  // 25
};

// Inherits the 23 methods above, slots 3 to 25, so its own begin at 26. It is obtained with
// QueryInterface on the controller, which fails on a runtime that does not have this interface;
// callers must allow for that.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) = 0;  // 26
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) = 0;   // 27
};

// The page's side of a view: navigation, scripts, messages and events. The declaration ends at
// slot 57, the last one needed; anything added must first fill the slots between.
struct ICoreWebView2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE slot_4_get_Source() = 0;
  // Returns once the navigation has been started, not when the page is loaded; the outcome arrives
  // in NavigationCompleted. The address needs its scheme.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE slot_6_NavigateToString() = 0;
  // The runtime holds a reference to `handler` while it is registered. `token` would identify it
  // for removal, but the remove methods are placeholders here, so a registration lasts as long as
  // the view.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE slot_8_remove_NavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_9_add_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_10_remove_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_11_add_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_12_remove_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_13_add_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_14_remove_HistoryChanged() = 0;
  // Can be matched to its NavigationStarting event by the navigation id, which both argument types
  // offer.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                            EventRegistrationToken* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE slot_16_remove_NavigationCompleted() = 0;
  // Covers iframes alone; add_NavigationStarting does not report them, so a rule for every frame
  // has to be registered with both.
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                                EventRegistrationToken* token) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE slot_18_remove_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_19_add_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_20_remove_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_21_add_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_22_remove_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_23_add_PermissionRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_24_remove_PermissionRequested() = 0;
  // Register it early: a process that fails before this call is not reported to the handler.
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                      EventRegistrationToken* token) = 0;  // 25
  virtual HRESULT STDMETHODCALLTYPE slot_26_remove_ProcessFailed() = 0;
  // The script runs in each document created later, before the page's own scripts. A document
  // already loaded does not get it, so wait for `handler` before navigating if the first page
  // depends on it.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // 27
  virtual HRESULT STDMETHODCALLTYPE slot_28_RemoveScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_29_ExecuteScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_30_CapturePreview() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_31_Reload() = 0;
  // `json` has to be valid JSON text: a plain string needs its own quotes inside it. The page
  // receives the parsed value, not the text.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;  // 32
  virtual HRESULT STDMETHODCALLTYPE slot_33_PostWebMessageAsString() = 0;
  // Messages posted before the registration are not delivered later, so this belongs before the
  // first Navigate.
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 34
  virtual HRESULT STDMETHODCALLTYPE slot_35_remove_WebMessageReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_36_CallDevToolsProtocolMethod() = 0;
  // The id names a running process; once that process has ended, Windows may give the same number
  // to another.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) = 0;  // 37
  virtual HRESULT STDMETHODCALLTYPE slot_38_get_CanGoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_39_get_CanGoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_40_GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_41_GoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_42_GetDevToolsProtocolEventReceiver() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_43_Stop() = 0;
  // Without a handler that marks the request as handled, the runtime opens a window of its own.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 44
  virtual HRESULT STDMETHODCALLTYPE slot_45_remove_NewWindowRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_46_add_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_47_remove_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_48_get_DocumentTitle() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_49_AddHostObjectToScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_50_RemoveHostObjectFromScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_51_OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_52_add_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_53_remove_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_54_get_ContainsFullScreenElement() = 0;
  // Registering the handler is not enough: the event is raised just for requests that match a
  // filter added through slot 57.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;  // 55
  virtual HRESULT STDMETHODCALLTYPE slot_56_remove_WebResourceRequested() = 0;
  // In `uri`, * stands for any run of characters and ? for a single one. Several filters can be
  // added; a request needs to match one of them.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) = 0;  // 57
};

// Belongs to one web view. Changes take hold with the next navigation, so they are best made
// before the first one.
struct ICoreWebView2Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot_3_get_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_4_put_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_5_get_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_6_put_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_7_get_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_8_put_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_9_get_IsStatusBarEnabled() = 0;
  // BOOL is a four-byte integer, unlike C++ bool; the setters here must keep it to match the
  // runtime's signature.
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE slot_11_get_AreDevToolsEnabled() = 0;
  // Governs whether the user can open the developer tools, by menu or by keyboard.
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE slot_13_get_AreDefaultContextMenusEnabled() = 0;
  // Concerns the runtime's own menu; a page can still draw one itself.
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE slot_15_get_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_16_put_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_17_get_IsZoomControlEnabled() = 0;
  // Affects zooming by the user, such as Ctrl with the wheel; the controller's zoom factor is
  // separate.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;  // 18
};

// Ties one request to its answer: the handler reads the address through get_Request and supplies
// the content with put_Response.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;     // 3
  virtual HRESULT STDMETHODCALLTYPE slot_4_get_Response() = 0;
  // If no response is set, the request goes on to its normal destination.
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;  // 5
};

struct ICoreWebView2WebResourceRequest : IUnknown {
  // The runtime allocates the text and the caller frees it with CoTaskMemFree; the same holds for
  // the other LPWSTR results below.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
};

// Passed back to the runtime only; none of its methods is called.
struct ICoreWebView2WebResourceResponse : IUnknown {};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // The address of the document that posted the message, which lets the handler tell pages apart
  // before it acts on the content.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;          // 3
  // Works for any value the page posts. The string hi arrives as four characters, quotes included,
  // so it must be parsed as JSON.
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;  // 4
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  // The address about to be loaded. A redirect raises the event again with the new address, so
  // each one can be judged.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE slot_4_get_IsUserInitiated() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_5_get_IsRedirected() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_6_get_RequestHeaders() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_7_get_Cancel() = 0;
  // TRUE stops the navigation. The navigation then still completes, reported as unsuccessful.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;       // 8
  // Stays the same through redirects, which is what makes it fit for pairing with the completed
  // event.
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;  // 9
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;        // 3
  // Gives the reason when get_IsSuccess yields FALSE. INT32 takes the place of the runtime's enum,
  // which has the same size.
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(INT32* status) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;       // 5
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  // May yield a number that the enum above does not name. Its fixed base type can hold any INT32,
  // so compare with the named kinds and give the rest a default branch.
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;  // 3
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot_3_get_Uri() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_4_put_NewWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_5_get_NewWindow() = 0;
  // TRUE with no new window supplied suppresses the popup: the runtime opens nothing, and the
  // page's window.open gets no window.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // 6
};

// Attaches an IID to each interface so that __uuidof and IID_PPV_ARGS work; the macro comes from
// the MinGW headers and must stay at global scope. A mistyped digit still compiles and shows up at
// run time, as QueryInterface answering E_NOINTERFACE.
__CRT_UUID_DECL(ICoreWebView2Environment, 0xB96D755E, 0x0319, 0x4E92, 0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4E8A3389, 0xC9D8, 0x4BD2, 0xB6, 0xB5,
                0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6C4819F3, 0xC9B7, 0x4260, 0x81, 0x27,
                0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C)
__CRT_UUID_DECL(ICoreWebView2Controller, 0x4D00C0D1, 0x9434, 0x4EB6, 0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F)
__CRT_UUID_DECL(ICoreWebView2Controller2, 0xC979903E, 0xD4CA, 0x4228, 0x92, 0xEB, 0x47, 0xEE, 0x3F, 0xA9, 0x6E, 0xAB)
__CRT_UUID_DECL(ICoreWebView2, 0x76ECEACB, 0x0462, 0x4D94, 0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E)
__CRT_UUID_DECL(ICoreWebView2Settings, 0xE562E4F0, 0xD7FA, 0x43AC, 0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventHandler, 0xAB00B74C, 0x15F1, 0x4646, 0x80, 0xE8, 0xE7, 0x63,
                0x41, 0xD2, 0x5D, 0x71)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventArgs, 0x453E667F, 0x12C7, 0x49D4, 0xBE, 0x6D, 0xDD, 0xBE, 0x79,
                0x56, 0xF5, 0x7A)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequest, 0x97055CD4, 0x512C, 0x4264, 0x8B, 0x5F, 0xE3, 0xF4, 0x46, 0xCE, 0xA6,
                0xA5)
__CRT_UUID_DECL(ICoreWebView2WebResourceResponse, 0xAAFCC94F, 0xFA27, 0x48FD, 0x97, 0xDF, 0x83, 0x0E, 0xF7, 0x5A, 0xAE,
                0xC9)
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventHandler, 0x57213F19, 0x00E6, 0x49FA, 0x8E, 0x07, 0x89, 0x8E, 0xA0,
                0x1E, 0xCB, 0xD2)
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventArgs, 0x0F99A40C, 0xE962, 0x4207, 0x9E, 0x92, 0xE3, 0xD5, 0x42,
                0xEF, 0xF8, 0x49)
__CRT_UUID_DECL(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xB99369F3, 0x9B11, 0x47B5, 0xBC,
                0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventHandler, 0x9ADBE429, 0xF36D, 0x432B, 0x9D, 0xDC, 0xF8, 0x88, 0x1F,
                0xBD, 0x76, 0xE3)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventArgs, 0x5B495469, 0xE119, 0x438A, 0x9B, 0x18, 0x76, 0x04, 0xF2, 0x5F,
                0x2E, 0x49)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventHandler, 0xD4C185FE, 0xC81C, 0x4989, 0x97, 0xAF, 0x2D, 0x3F, 0xA7,
                0xAB, 0x56, 0x51)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventArgs, 0x34ACB11C, 0xFC37, 0x4418, 0x91, 0x32, 0xF9, 0xC2, 0x1D, 0x1E,
                0xAF, 0xB9)
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventHandler, 0xD33A35BF, 0x1C49, 0x4F98, 0x93, 0xAB, 0x00, 0x6E, 0x05,
                0x33, 0xFE, 0x1C)
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventArgs, 0x30D68B7D, 0x20D9, 0x4752, 0xA9, 0xCA, 0xEC, 0x84, 0x48, 0xFB,
                0xB5, 0xC1)
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventHandler, 0x79E0AEA4, 0x990B, 0x42D9, 0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B,
                0xC7, 0xF1)
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventArgs, 0x8155A9A4, 0x1474, 0x4A86, 0x8C, 0xAE, 0x15, 0x1B, 0x0F, 0xA6, 0xB8,
                0xCA)
