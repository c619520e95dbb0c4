/*
 * Describes the COM interfaces of the WebView2 runtime as abstract structs, so that an object
 * implementing them has the vtable a host calls by position. IUnknown fills slots 0 to 2 and
 * declaration order alone fixes the rest, so the slot numbers beside the methods have to stay
 * true. Control starts at Environment, which delivers a Controller through a completion handler;
 * the Controller hands out the WebView, which gives access to Settings and takes the event
 * handlers. An event calls its handler with an args object to read from or answer through. The
 * GUIDs at the end identify the interfaces in QueryInterface.
 */
#pragma once
// The web-view runtime's side of the interfaces, declared for the stand-in on
// its own, from the published slot order, so that a slot the host gets wrong
// does not get mirrored here. Every slot up to the last one implemented is
// declared with its real parameters; no virtual destructors (they would shift
// the slots).
#include <windows.h>
#include <objidl.h>
#include <eventtoken.h>

namespace standin {

// The interfaces name one another: a handler takes a WebView before WebView is defined, and
// WebView in turn takes that handler. Pointers need only these names.
struct Environment;
struct Controller;
struct WebView;
struct Settings;
struct WebResourceRequestedArgs;
struct WebResourceRequest;
struct WebResourceResponse;
struct HttpResponseHeaders;
struct WebMessageReceivedArgs;
struct NavigationStartingArgs;
struct NewWindowRequestedArgs;
struct NavigationCompletedArgs;
struct ProcessFailedArgs;

// Crosses the interface by value, so size and member order are part of the contract: four bytes
// without padding, alpha first. Opaque red is {255, 255, 0, 0}.
struct Color {
  BYTE A, R, G, B;
};

// Gives the head of a method; the parameter list and = 0 follow at each use. STDMETHODCALLTYPE is
// stdcall on Windows, where on 32-bit x86 the callee pops the arguments, so both sides must agree
// on the convention and on the parameters. The macro is undefined after the last interface so that
// it does not reach including files.
#define STANDIN_METHOD(name) virtual HRESULT STDMETHODCALLTYPE name

// Completion and event handlers, as the host implements them: slot 3 Invoke.
struct EnvironmentCompletedHandler : IUnknown {
  // The outcome arrives here and not as the return value of the create call. The result has to be
  // read first, since the pointer is of use only on success; a handler that keeps the pointer
  // takes its own reference with AddRef.
  STANDIN_METHOD(Invoke)(HRESULT result, Environment* environment) = 0;
};
struct ControllerCompletedHandler : IUnknown {
  STANDIN_METHOD(Invoke)(HRESULT result, Controller* controller) = 0;
};
struct ScriptAddedHandler : IUnknown {
  // The id is what RemoveScriptToExecuteOnDocumentCreated takes to withdraw the script. The string
  // belongs to the caller, so a handler that needs it later copies it.
  STANDIN_METHOD(Invoke)(HRESULT result, LPCWSTR id) = 0;
};
struct WebResourceRequestedHandler : IUnknown {
  // Runs for a request that matches a filter set with AddWebResourceRequestedFilter. The handler
  // answers by giving args a response; without one the request goes on as usual.
  STANDIN_METHOD(Invoke)(WebView* sender, WebResourceRequestedArgs* args) = 0;
};
struct WebMessageReceivedHandler : IUnknown {
  STANDIN_METHOD(Invoke)(WebView* sender, WebMessageReceivedArgs* args) = 0;
};
struct NavigationStartingHandler : IUnknown {
  // Serves two events with one signature, add_NavigationStarting in slot 7 and
  // add_FrameNavigationStarting in slot 17. The parameter types do not tell which one called, so a
  // host that treats them differently needs two handler objects.
  STANDIN_METHOD(Invoke)(WebView* sender, NavigationStartingArgs* args) = 0;
};
struct NewWindowRequestedHandler : IUnknown {
  STANDIN_METHOD(Invoke)(WebView* sender, NewWindowRequestedArgs* args) = 0;
};
struct NavigationCompletedHandler : IUnknown {
  STANDIN_METHOD(Invoke)(WebView* sender, NavigationCompletedArgs* args) = 0;
};
struct ProcessFailedHandler : IUnknown {
  STANDIN_METHOD(Invoke)(WebView* sender, ProcessFailedArgs* args) = 0;
};

// Root of the object chain: controllers and responses are both made here. Interface pointers
// returned through out parameters follow the COM rule that the caller owns one reference and
// releases it.
struct Environment : IUnknown {
  // The HRESULT says only whether creation was started; the handler gets the final result.
  STANDIN_METHOD(CreateCoreWebView2Controller)(HWND parent, ControllerCompletedHandler* handler) = 0;     // 3
  // Builds the object that put_Response on the request args accepts. Headers come as one text
  // block here, while AppendHeader on the finished response adds them one at a time.
  STANDIN_METHOD(CreateWebResourceResponse)(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                            WebResourceResponse** response) = 0;                         // 4
  // A string returned through LPWSTR* is allocated with CoTaskMemAlloc and freed by the caller
  // with CoTaskMemFree, here and in the getters below. Handing out a static buffer would break
  // that free.
  STANDIN_METHOD(get_BrowserVersionString)(LPWSTR* version) = 0;                                         // 5
  // Where a handler is typed IUnknown*, its own interface is not declared here. The argument is
  // still one pointer, so the slot and the call keep their shape, but invoking such a handler
  // needs its interface declared first.
  STANDIN_METHOD(add_NewBrowserVersionAvailable)(IUnknown* handler, EventRegistrationToken* token) = 0;  // 6
  STANDIN_METHOD(remove_NewBrowserVersionAvailable)(EventRegistrationToken token) = 0;                   // 7
};

// Four generations of the controller in one struct. COM interface inheritance only appends slots,
// so the first ends at 25, the second at 27, the third at 35 and the fourth at 37, and a single
// vtable serves a caller that asked for any of them.
struct Controller : IUnknown {
  STANDIN_METHOD(get_IsVisible)(BOOL* visible) = 0;                                               // 3
  STANDIN_METHOD(put_IsVisible)(BOOL visible) = 0;                                                // 4
  STANDIN_METHOD(get_Bounds)(RECT* bounds) = 0;                                                   // 5
  // The rectangle goes by value. Declaring a pointer would change the call on 32-bit x86, where 16
  // bytes are pushed instead of 4.
  STANDIN_METHOD(put_Bounds)(RECT bounds) = 0;                                                    // 6
  STANDIN_METHOD(get_ZoomFactor)(double* zoom) = 0;                                               // 7
  STANDIN_METHOD(put_ZoomFactor)(double zoom) = 0;                                                // 8
  STANDIN_METHOD(add_ZoomFactorChanged)(IUnknown* handler, EventRegistrationToken* token) = 0;    // 9
  STANDIN_METHOD(remove_ZoomFactorChanged)(EventRegistrationToken token) = 0;                     // 10
  STANDIN_METHOD(SetBoundsAndZoomFactor)(RECT bounds, double zoom) = 0;                           // 11
  // Enumerations of the runtime are declared as INT32 in these interfaces, because they travel as
  // 32-bit integers.
  STANDIN_METHOD(MoveFocus)(INT32 reason) = 0;                                                    // 12
  STANDIN_METHOD(add_MoveFocusRequested)(IUnknown* handler, EventRegistrationToken* token) = 0;   // 13
  STANDIN_METHOD(remove_MoveFocusRequested)(EventRegistrationToken token) = 0;                    // 14
  STANDIN_METHOD(add_GotFocus)(IUnknown* handler, EventRegistrationToken* token) = 0;             // 15
  STANDIN_METHOD(remove_GotFocus)(EventRegistrationToken token) = 0;                              // 16
  STANDIN_METHOD(add_LostFocus)(IUnknown* handler, EventRegistrationToken* token) = 0;            // 17
  STANDIN_METHOD(remove_LostFocus)(EventRegistrationToken token) = 0;                             // 18
  STANDIN_METHOD(add_AcceleratorKeyPressed)(IUnknown* handler, EventRegistrationToken* token) = 0;  // 19
  STANDIN_METHOD(remove_AcceleratorKeyPressed)(EventRegistrationToken token) = 0;                 // 20
  STANDIN_METHOD(get_ParentWindow)(HWND* parent) = 0;                                             // 21
  STANDIN_METHOD(put_ParentWindow)(HWND parent) = 0;                                              // 22
  STANDIN_METHOD(NotifyParentWindowPositionChanged)() = 0;                                        // 23
  STANDIN_METHOD(Close)() = 0;                                                                    // 24
  STANDIN_METHOD(get_CoreWebView2)(WebView** web_view) = 0;                                       // 25
  // Controller2
  STANDIN_METHOD(get_DefaultBackgroundColor)(Color* color) = 0;  // 26
  STANDIN_METHOD(put_DefaultBackgroundColor)(Color color) = 0;   // 27
  // Controller3: slots 28-35, none of which the host calls.
  virtual HRESULT STDMETHODCALLTYPE slot_28() = 0;
  // The placeholders slot_28 to slot_35 matter only for their number. With one of them dropped,
  // get_AllowExternalDrop would move to 35, and a host calling slot 36 for it would land in the
  // setter, with its BOOL pointer taken as the value. Their empty parameter lists do not match the
  // real methods, so a host that starts to call one needs the true signature here first.
  virtual HRESULT STDMETHODCALLTYPE slot_29() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_30() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_31() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_32() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_33() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_34() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot_35() = 0;
  // Controller4
  STANDIN_METHOD(get_AllowExternalDrop)(BOOL* allow) = 0;  // 36
  STANDIN_METHOD(put_AllowExternalDrop)(BOOL allow) = 0;   // 37
};

// Covers the first generation of the web view, slots 3 to 60. Events come as add_ and remove_
// pairs in neighbouring slots, add_ first; swapping two such lines would turn a registration into
// a removal, with the handler pointer read as a token.
struct WebView : IUnknown {
  STANDIN_METHOD(get_Settings)(Settings** settings) = 0;                                                     // 3
  STANDIN_METHOD(get_Source)(LPWSTR* uri) = 0;                                                               // 4
  STANDIN_METHOD(Navigate)(LPCWSTR uri) = 0;                                                                 // 5
  STANDIN_METHOD(NavigateToString)(LPCWSTR html) = 0;                                                        // 6
  STANDIN_METHOD(add_NavigationStarting)(NavigationStartingHandler* handler, EventRegistrationToken* token) = 0;  // 7
  STANDIN_METHOD(remove_NavigationStarting)(EventRegistrationToken token) = 0;                               // 8
  STANDIN_METHOD(add_ContentLoading)(IUnknown* handler, EventRegistrationToken* token) = 0;                  // 9
  STANDIN_METHOD(remove_ContentLoading)(EventRegistrationToken token) = 0;                                   // 10
  STANDIN_METHOD(add_SourceChanged)(IUnknown* handler, EventRegistrationToken* token) = 0;                   // 11
  STANDIN_METHOD(remove_SourceChanged)(EventRegistrationToken token) = 0;                                    // 12
  STANDIN_METHOD(add_HistoryChanged)(IUnknown* handler, EventRegistrationToken* token) = 0;                  // 13
  STANDIN_METHOD(remove_HistoryChanged)(EventRegistrationToken token) = 0;                                   // 14
  STANDIN_METHOD(add_NavigationCompleted)(NavigationCompletedHandler* handler, EventRegistrationToken* token) = 0;  // 15
  STANDIN_METHOD(remove_NavigationCompleted)(EventRegistrationToken token) = 0;                              // 16
  STANDIN_METHOD(add_FrameNavigationStarting)(NavigationStartingHandler* handler,
                                              EventRegistrationToken* token) = 0;                            // 17
  STANDIN_METHOD(remove_FrameNavigationStarting)(EventRegistrationToken token) = 0;                          // 18
  STANDIN_METHOD(add_FrameNavigationCompleted)(IUnknown* handler, EventRegistrationToken* token) = 0;        // 19
  STANDIN_METHOD(remove_FrameNavigationCompleted)(EventRegistrationToken token) = 0;                         // 20
  STANDIN_METHOD(add_ScriptDialogOpening)(IUnknown* handler, EventRegistrationToken* token) = 0;             // 21
  STANDIN_METHOD(remove_ScriptDialogOpening)(EventRegistrationToken token) = 0;                              // 22
  STANDIN_METHOD(add_PermissionRequested)(IUnknown* handler, EventRegistrationToken* token) = 0;             // 23
  STANDIN_METHOD(remove_PermissionRequested)(EventRegistrationToken token) = 0;                              // 24
  STANDIN_METHOD(add_ProcessFailed)(ProcessFailedHandler* handler, EventRegistrationToken* token) = 0;  // 25
  STANDIN_METHOD(remove_ProcessFailed)(EventRegistrationToken token) = 0;                                    // 26
  // Registers a script for documents created from now on; the one already loaded is not affected.
  // The id arrives through the handler, so a removal through slot 28 has to wait for it.
  STANDIN_METHOD(AddScriptToExecuteOnDocumentCreated)(LPCWSTR script, ScriptAddedHandler* handler) = 0;      // 27
  STANDIN_METHOD(RemoveScriptToExecuteOnDocumentCreated)(LPCWSTR id) = 0;                                    // 28
  STANDIN_METHOD(ExecuteScript)(LPCWSTR script, IUnknown* handler) = 0;                                      // 29
  STANDIN_METHOD(CapturePreview)(INT32 format, IStream* stream, IUnknown* handler) = 0;                      // 30
  STANDIN_METHOD(Reload)() = 0;                                                                              // 31
  // Takes text that is already JSON, whereas slot 33 takes plain text: the word hi needs its own
  // quotation marks here and none there.
  STANDIN_METHOD(PostWebMessageAsJson)(LPCWSTR json) = 0;                                                    // 32
  STANDIN_METHOD(PostWebMessageAsString)(LPCWSTR text) = 0;                                                  // 33
  STANDIN_METHOD(add_WebMessageReceived)(WebMessageReceivedHandler* handler, EventRegistrationToken* token) = 0;  // 34
  STANDIN_METHOD(remove_WebMessageReceived)(EventRegistrationToken token) = 0;                               // 35
  STANDIN_METHOD(CallDevToolsProtocolMethod)(LPCWSTR method, LPCWSTR parameters, IUnknown* handler) = 0;     // 36
  STANDIN_METHOD(get_BrowserProcessId)(UINT32* id) = 0;                                                      // 37
  STANDIN_METHOD(get_CanGoBack)(BOOL* can) = 0;                                                              // 38
  STANDIN_METHOD(get_CanGoForward)(BOOL* can) = 0;                                                           // 39
  STANDIN_METHOD(GoBack)() = 0;                                                                              // 40
  STANDIN_METHOD(GoForward)() = 0;                                                                           // 41
  STANDIN_METHOD(GetDevToolsProtocolEventReceiver)(LPCWSTR event, IUnknown** receiver) = 0;                  // 42
  STANDIN_METHOD(Stop)() = 0;                                                                                // 43
  STANDIN_METHOD(add_NewWindowRequested)(NewWindowRequestedHandler* handler, EventRegistrationToken* token) = 0;  // 44
  STANDIN_METHOD(remove_NewWindowRequested)(EventRegistrationToken token) = 0;                               // 45
  STANDIN_METHOD(add_DocumentTitleChanged)(IUnknown* handler, EventRegistrationToken* token) = 0;            // 46
  STANDIN_METHOD(remove_DocumentTitleChanged)(EventRegistrationToken token) = 0;                             // 47
  STANDIN_METHOD(get_DocumentTitle)(LPWSTR* title) = 0;                                                      // 48
  STANDIN_METHOD(AddHostObjectToScript)(LPCWSTR name, VARIANT* object) = 0;                                  // 49
  STANDIN_METHOD(RemoveHostObjectFromScript)(LPCWSTR name) = 0;                                              // 50
  STANDIN_METHOD(OpenDevToolsWindow)() = 0;                                                                  // 51
  STANDIN_METHOD(add_ContainsFullScreenElementChanged)(IUnknown* handler, EventRegistrationToken* token) = 0;  // 52
  STANDIN_METHOD(remove_ContainsFullScreenElementChanged)(EventRegistrationToken token) = 0;                 // 53
  STANDIN_METHOD(get_ContainsFullScreenElement)(BOOL* contains) = 0;                                         // 54
  // A handler registered here hears nothing until slot 57 has added a matching filter, so both
  // calls are needed before the first request of interest.
  STANDIN_METHOD(add_WebResourceRequested)(WebResourceRequestedHandler* handler, EventRegistrationToken* token) = 0;  // 55
  STANDIN_METHOD(remove_WebResourceRequested)(EventRegistrationToken token) = 0;                             // 56
  // The uri is a pattern in which * stands for any run of characters, and context narrows the
  // match by kind of resource. Slot 58 needs the same pair to undo it.
  STANDIN_METHOD(AddWebResourceRequestedFilter)(LPCWSTR uri, INT32 context) = 0;                             // 57
  STANDIN_METHOD(RemoveWebResourceRequestedFilter)(LPCWSTR uri, INT32 context) = 0;                          // 58
  STANDIN_METHOD(add_WindowCloseRequested)(IUnknown* handler, EventRegistrationToken* token) = 0;            // 59
  STANDIN_METHOD(remove_WindowCloseRequested)(EventRegistrationToken token) = 0;                             // 60
};

// Settings up to Settings9; every one is a BOOL switch except the user agent
// (21/22) and the hidden PDF toolbar items (33/34), which the stand-in refuses.
struct Settings : IUnknown {
  // Getter and setter alternate, so setting number n, counted from 0, has its getter in slot 3 +
  // 2n and its setter one further. The user agent is number 9: 3 + 18 = 21, with the setter in 22.
  // Adding or removing a single method would make each later getter answer as a setter.
  STANDIN_METHOD(get_IsScriptEnabled)(BOOL* value) = 0;                 // 3
  STANDIN_METHOD(put_IsScriptEnabled)(BOOL value) = 0;                  // 4
  STANDIN_METHOD(get_IsWebMessageEnabled)(BOOL* value) = 0;             // 5
  STANDIN_METHOD(put_IsWebMessageEnabled)(BOOL value) = 0;              // 6
  STANDIN_METHOD(get_AreDefaultScriptDialogsEnabled)(BOOL* value) = 0;  // 7
  STANDIN_METHOD(put_AreDefaultScriptDialogsEnabled)(BOOL value) = 0;   // 8
  STANDIN_METHOD(get_IsStatusBarEnabled)(BOOL* value) = 0;              // 9
  STANDIN_METHOD(put_IsStatusBarEnabled)(BOOL value) = 0;               // 10
  STANDIN_METHOD(get_AreDevToolsEnabled)(BOOL* value) = 0;              // 11
  STANDIN_METHOD(put_AreDevToolsEnabled)(BOOL value) = 0;               // 12
  STANDIN_METHOD(get_AreDefaultContextMenusEnabled)(BOOL* value) = 0;   // 13
  STANDIN_METHOD(put_AreDefaultContextMenusEnabled)(BOOL value) = 0;    // 14
  STANDIN_METHOD(get_AreHostObjectsAllowed)(BOOL* value) = 0;           // 15
  STANDIN_METHOD(put_AreHostObjectsAllowed)(BOOL value) = 0;            // 16
  STANDIN_METHOD(get_IsZoomControlEnabled)(BOOL* value) = 0;            // 17
  STANDIN_METHOD(put_IsZoomControlEnabled)(BOOL value) = 0;             // 18
  STANDIN_METHOD(get_IsBuiltInErrorPageEnabled)(BOOL* value) = 0;       // 19
  STANDIN_METHOD(put_IsBuiltInErrorPageEnabled)(BOOL value) = 0;        // 20
  // The first settings generation ends at slot 20, so from here on a caller needs a later one.
  // This pair also differs in ownership: the getter hands out an allocated string, the setter
  // takes a borrowed one.
  STANDIN_METHOD(get_UserAgent)(LPWSTR* value) = 0;                     // 21
  STANDIN_METHOD(put_UserAgent)(LPCWSTR value) = 0;                     // 22
  STANDIN_METHOD(get_AreBrowserAcceleratorKeysEnabled)(BOOL* value) = 0;  // 23
  STANDIN_METHOD(put_AreBrowserAcceleratorKeysEnabled)(BOOL value) = 0;   // 24
  STANDIN_METHOD(get_IsPasswordAutosaveEnabled)(BOOL* value) = 0;       // 25
  STANDIN_METHOD(put_IsPasswordAutosaveEnabled)(BOOL value) = 0;        // 26
  STANDIN_METHOD(get_IsGeneralAutofillEnabled)(BOOL* value) = 0;        // 27
  STANDIN_METHOD(put_IsGeneralAutofillEnabled)(BOOL value) = 0;         // 28
  STANDIN_METHOD(get_IsPinchZoomEnabled)(BOOL* value) = 0;              // 29
  STANDIN_METHOD(put_IsPinchZoomEnabled)(BOOL value) = 0;               // 30
  STANDIN_METHOD(get_IsSwipeNavigationEnabled)(BOOL* value) = 0;        // 31
  STANDIN_METHOD(put_IsSwipeNavigationEnabled)(BOOL value) = 0;         // 32
  // A set of bit flags, so it cannot be stored like the switches: reducing the value to 0 or 1
  // would lose the other bits.
  STANDIN_METHOD(get_HiddenPdfToolbarItems)(INT32* value) = 0;          // 33
  STANDIN_METHOD(put_HiddenPdfToolbarItems)(INT32 value) = 0;           // 34
  STANDIN_METHOD(get_IsReputationCheckingRequired)(BOOL* value) = 0;    // 35
  STANDIN_METHOD(put_IsReputationCheckingRequired)(BOOL value) = 0;     // 36
  // The last pair, reached through kSettings9. Because the generations extend one another, a
  // vtable that reaches this far also holds the slots promised by kSettings.
  STANDIN_METHOD(get_IsNonClientRegionSupportEnabled)(BOOL* value) = 0;  // 37
  STANDIN_METHOD(put_IsNonClientRegionSupportEnabled)(BOOL value) = 0;   // 38
};

struct WebResourceRequestedArgs : IUnknown {
  STANDIN_METHOD(get_Request)(WebResourceRequest** request) = 0;     // 3
  STANDIN_METHOD(get_Response)(WebResourceResponse** response) = 0;  // 4
  // Expects a response made by slot 4 of Environment. By the COM rules the args take their own
  // reference if they keep it, so the handler still releases its pointer.
  STANDIN_METHOD(put_Response)(WebResourceResponse* response) = 0;   // 5
  // Lets the handler return first and answer later. The deferral is typed IUnknown*, so the method
  // that completes it cannot be called through this declaration.
  STANDIN_METHOD(GetDeferral)(IUnknown** deferral) = 0;              // 6
  STANDIN_METHOD(get_ResourceContext)(INT32* context) = 0;           // 7
};

struct WebResourceRequest : IUnknown {
  STANDIN_METHOD(get_Uri)(LPWSTR* uri) = 0;                   // 3
  STANDIN_METHOD(put_Uri)(LPCWSTR uri) = 0;                   // 4
  STANDIN_METHOD(get_Method)(LPWSTR* method) = 0;             // 5
  STANDIN_METHOD(put_Method)(LPCWSTR method) = 0;             // 6
  STANDIN_METHOD(get_Content)(IStream** content) = 0;         // 7
  STANDIN_METHOD(put_Content)(IStream* content) = 0;          // 8
  STANDIN_METHOD(get_Headers)(IUnknown** headers) = 0;        // 9
};

// Content, status and reason can be read and replaced, but the headers have only a getter and are
// changed through the object it returns.
struct WebResourceResponse : IUnknown {
  STANDIN_METHOD(get_Content)(IStream** content) = 0;              // 3
  STANDIN_METHOD(put_Content)(IStream* content) = 0;               // 4
  STANDIN_METHOD(get_Headers)(HttpResponseHeaders** headers) = 0;  // 5
  STANDIN_METHOD(get_StatusCode)(int* status) = 0;                 // 6
  STANDIN_METHOD(put_StatusCode)(int status) = 0;                  // 7
  STANDIN_METHOD(get_ReasonPhrase)(LPWSTR* reason) = 0;            // 8
  STANDIN_METHOD(put_ReasonPhrase)(LPCWSTR reason) = 0;            // 9
};

// AppendHeader leaves earlier lines of the same name in place, so a name can occur more than once;
// GetHeader gives a single value, and GetHeaders exists for repeated ones.
struct HttpResponseHeaders : IUnknown {
  STANDIN_METHOD(AppendHeader)(LPCWSTR name, LPCWSTR value) = 0;    // 3
  STANDIN_METHOD(Contains)(LPCWSTR name, BOOL* contains) = 0;       // 4
  STANDIN_METHOD(GetHeader)(LPCWSTR name, LPWSTR* value) = 0;       // 5
  STANDIN_METHOD(GetHeaders)(LPCWSTR name, IUnknown** iterator) = 0;  // 6
  STANDIN_METHOD(GetIterator)(IUnknown** iterator) = 0;             // 7
};

struct WebMessageReceivedArgs : IUnknown {
  STANDIN_METHOD(get_Source)(LPWSTR* source) = 0;              // 3
  STANDIN_METHOD(get_WebMessageAsJson)(LPWSTR* json) = 0;      // 4
  // Fails when the page posted something other than a string, so an object such as {"a":1} is
  // available only through slot 4. The HRESULT has to be checked before the text is used.
  STANDIN_METHOD(TryGetWebMessageAsString)(LPWSTR* text) = 0;  // 5
};

struct NavigationStartingArgs : IUnknown {
  STANDIN_METHOD(get_Uri)(LPWSTR* uri) = 0;                    // 3
  STANDIN_METHOD(get_IsUserInitiated)(BOOL* user) = 0;         // 4
  STANDIN_METHOD(get_IsRedirected)(BOOL* redirected) = 0;      // 5
  STANDIN_METHOD(get_RequestHeaders)(IUnknown** headers) = 0;  // 6
  STANDIN_METHOD(get_Cancel)(BOOL* cancel) = 0;                // 7
  STANDIN_METHOD(put_Cancel)(BOOL cancel) = 0;                 // 8
  // The same number is reported by NavigationCompletedArgs at slot 5, which ties the start of a
  // navigation to its end.
  STANDIN_METHOD(get_NavigationId)(UINT64* id) = 0;            // 9
};

struct NewWindowRequestedArgs : IUnknown {
  STANDIN_METHOD(get_Uri)(LPWSTR* uri) = 0;               // 3
  STANDIN_METHOD(put_NewWindow)(WebView* web_view) = 0;   // 4
  STANDIN_METHOD(get_NewWindow)(WebView** web_view) = 0;  // 5
  STANDIN_METHOD(put_Handled)(BOOL handled) = 0;          // 6
  STANDIN_METHOD(get_Handled)(BOOL* handled) = 0;         // 7
};

struct NavigationCompletedArgs : IUnknown {
  STANDIN_METHOD(get_IsSuccess)(BOOL* success) = 0;       // 3
  STANDIN_METHOD(get_WebErrorStatus)(INT32* status) = 0;  // 4
  STANDIN_METHOD(get_NavigationId)(UINT64* id) = 0;       // 5
};

struct ProcessFailedArgs : IUnknown {
  STANDIN_METHOD(get_ProcessFailedKind)(INT32* kind) = 0;  // 3
};

#undef STANDIN_METHOD

// Interface IDs, as the runtime answers them.
inline constexpr GUID kEnvironment{0xB96D755E, 0x0319, 0x4E92, {0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC}};
// A handler's QueryInterface has to recognise its own ID besides that of IUnknown. The first three
// fields of a GUID are integers and the last eight are single bytes in written order; a wrong
// digit compiles and shows only as E_NOINTERFACE. Being inline constexpr, the constants can sit in
// a header included by several sources.
inline constexpr GUID kEnvironmentCompletedHandler{
    0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
inline constexpr GUID kControllerCompletedHandler{
    0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};
inline constexpr GUID kController{0x4D00C0D1, 0x9434, 0x4EB6, {0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F}};
inline constexpr GUID kController2{0xC979903E, 0xD4CA, 0x4228, {0x92, 0xEB, 0x47, 0xEE, 0x3F, 0xA9, 0x6E, 0xAB}};
// The third generation has slots above but no ID here. A caller asking for the fourth gets the
// third's slots along with it.
inline constexpr GUID kController4{0x97D418D5, 0xA426, 0x4E49, {0xA1, 0x51, 0xE1, 0xA1, 0x0F, 0x32, 0x7D, 0x9E}};
inline constexpr GUID kWebView{0x76ECEACB, 0x0462, 0x4D94, {0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E}};
inline constexpr GUID kSettings{0xE562E4F0, 0xD7FA, 0x43AC, {0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00}};
inline constexpr GUID kSettings9{0x0528A73B, 0xE92D, 0x49F4, {0x92, 0x7A, 0xE5, 0x47, 0xDD, 0xDA, 0xA3, 0x7D}};
inline constexpr GUID kWebResourceRequestedHandler{
    0xAB00B74C, 0x15F1, 0x4646, {0x80, 0xE8, 0xE7, 0x63, 0x41, 0xD2, 0x5D, 0x71}};
inline constexpr GUID kWebResourceRequestedArgs{
    0x453E667F, 0x12C7, 0x49D4, {0xBE, 0x6D, 0xDD, 0xBE, 0x79, 0x56, 0xF5, 0x7A}};
inline constexpr GUID kWebResourceRequest{0x97055CD4, 0x512C, 0x4264, {0x8B, 0x5F, 0xE3, 0xF4, 0x46, 0xCE, 0xA6, 0xA5}};
inline constexpr GUID kWebResourceResponse{0xAAFCC94F, 0xFA27, 0x48FD, {0x97, 0xDF, 0x83, 0x0E, 0xF7, 0x5A, 0xAE, 0xC9}};
inline constexpr GUID kHttpResponseHeaders{0x03C5FF5A, 0x9B45, 0x4A88, {0x88, 0x1C, 0x89, 0xA9, 0xF3, 0x28, 0x61, 0x9C}};
inline constexpr GUID kWebMessageReceivedHandler{
    0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
inline constexpr GUID kWebMessageReceivedArgs{
    0x0F99A40C, 0xE962, 0x4207, {0x9E, 0x92, 0xE3, 0xD5, 0x42, 0xEF, 0xF8, 0x49}};
inline constexpr GUID kScriptAddedHandler{0xB99369F3, 0x9B11, 0x47B5, {0xBC, 0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17}};
inline constexpr GUID kNavigationStartingHandler{
    0x9ADBE429, 0xF36D, 0x432B, {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}};
inline constexpr GUID kNavigationStartingArgs{
    0x5B495469, 0xE119, 0x438A, {0x9B, 0x18, 0x76, 0x04, 0xF2, 0x5F, 0x2E, 0x49}};
inline constexpr GUID kNewWindowRequestedHandler{
    0xD4C185FE, 0xC81C, 0x4989, {0x97, 0xAF, 0x2D, 0x3F, 0xA7, 0xAB, 0x56, 0x51}};
inline constexpr GUID kNewWindowRequestedArgs{
    0x34ACB11C, 0xFC37, 0x4418, {0x91, 0x32, 0xF9, 0xC2, 0x1D, 0x1E, 0xAF, 0xB9}};
inline constexpr GUID kNavigationCompletedHandler{
    0xD33A35BF, 0x1C49, 0x4F98, {0x93, 0xAB, 0x00, 0x6E, 0x05, 0x33, 0xFE, 0x1C}};
inline constexpr GUID kNavigationCompletedArgs{
    0x30D68B7D, 0x20D9, 0x4752, {0xA9, 0xCA, 0xEC, 0x84, 0x48, 0xFB, 0xB5, 0xC1}};
inline constexpr GUID kProcessFailedHandler{0x79E0AEA4, 0x990B, 0x42D9, {0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B, 0xC7, 0xF1}};
inline constexpr GUID kProcessFailedArgs{0x8155A9A4, 0x1474, 0x4A86, {0x8C, 0xAE, 0x15, 0x1B, 0x0F, 0xA6, 0xB8, 0xCA}};

}  // namespace standin
