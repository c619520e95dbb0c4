/*
 * Each event follows one pattern: the runtime creates an argument object, passes it to the
 * handlers in turn, then reads what they set through plain accessors such as cancelled, response
 * and handled. The put_ methods are the host's side of that exchange. The classes name their
 * interface ids to ComObject and store text as UTF-8, which getters copy out through task_text.
 * Nothing here locks, so an object must not be used from two threads at once. Members that are not
 * supported answer E_NOTIMPL.
 */
#pragma once
// The small objects the runtime hands to the host: settings, a resource
// request with its event arguments, a response with its headers, and the
// arguments of the message, navigation and new-window events.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "com_object.h"
#include "runtime_abi.h"

namespace standin {

// Keeps the switches in one map, with the accessor pairs generated by a macro. A new switch needs
// both a macro line and a map entry under the same name, since get and put look it up with `at`,
// which throws when the key is missing.
class SettingsObject final : public ComObject<Settings> {
 public:
  SettingsObject() : ComObject({kSettings, kSettings9}) {}
  // Every switch the host turned, by name, for the driver.
  nlohmann::json values() const;
  // Lets the runtime ask by name, as it does for IsWebMessageEnabled before it delivers a page
  // message. An unknown name throws std::out_of_range.
  bool value(const char* name) const { return switches_.at(name); }

// One use makes both accessors, with the name as method suffix and as map key:
// STANDIN_SWITCH(IsScriptEnabled) defines get_IsScriptEnabled, which calls get("IsScriptEnabled",
// out). The macro is undefined after the list so that it does not reach files that include this
// one.
#define STANDIN_SWITCH(name)                                                            \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* out) override { return get(#name, out); } \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override { return put(#name, value); }
  STANDIN_SWITCH(IsScriptEnabled)
  STANDIN_SWITCH(IsWebMessageEnabled)
  STANDIN_SWITCH(AreDefaultScriptDialogsEnabled)
  STANDIN_SWITCH(IsStatusBarEnabled)
  STANDIN_SWITCH(AreDevToolsEnabled)
  STANDIN_SWITCH(AreDefaultContextMenusEnabled)
  STANDIN_SWITCH(AreHostObjectsAllowed)
  STANDIN_SWITCH(IsZoomControlEnabled)
  STANDIN_SWITCH(IsBuiltInErrorPageEnabled)
  STANDIN_SWITCH(AreBrowserAcceleratorKeysEnabled)
  STANDIN_SWITCH(IsPasswordAutosaveEnabled)
  STANDIN_SWITCH(IsGeneralAutofillEnabled)
  STANDIN_SWITCH(IsPinchZoomEnabled)
  STANDIN_SWITCH(IsSwipeNavigationEnabled)
  STANDIN_SWITCH(IsReputationCheckingRequired)
  STANDIN_SWITCH(IsNonClientRegionSupportEnabled)
#undef STANDIN_SWITCH
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(INT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(INT32) override { return E_NOTIMPL; }

 private:
  HRESULT get(const char* name, BOOL* out);
  HRESULT put(const char* name, BOOL value);
  // These are the values in force until the host puts others. Password autosave and non-client
  // regions start off and the rest start on, so a host that wants a switch off has to turn it off
  // itself.
  std::map<std::string, bool> switches_{
      {"IsScriptEnabled", true},           {"IsWebMessageEnabled", true},
      {"AreDefaultScriptDialogsEnabled", true}, {"IsStatusBarEnabled", true},
      {"AreDevToolsEnabled", true},        {"AreDefaultContextMenusEnabled", true},
      {"AreHostObjectsAllowed", true},     {"IsZoomControlEnabled", true},
      {"IsBuiltInErrorPageEnabled", true}, {"AreBrowserAcceleratorKeysEnabled", true},
      {"IsPasswordAutosaveEnabled", false}, {"IsGeneralAutofillEnabled", true},
      {"IsPinchZoomEnabled", true},        {"IsSwipeNavigationEnabled", true},
      {"IsReputationCheckingRequired", true}, {"IsNonClientRegionSupportEnabled", false}};
};

// A vector of pairs rather than a map, because a response may repeat a header such as Set-Cookie
// and the order should survive. Lookups walk the list and ignore case.
class HeadersObject final : public ComObject<HttpResponseHeaders> {
 public:
  HeadersObject() : ComObject({kHttpResponseHeaders}) {}
  // "Name: value" lines separated by CR LF or LF.
  void parse(std::wstring_view block);
  const std::vector<std::pair<std::string, std::string>>& list() const { return headers_; }

  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIterator(IUnknown**) override { return E_NOTIMPL; }

 private:
  // Null when nothing matches. Do not keep the result across AppendHeader or parse, which can move
  // the elements.
  const std::pair<std::string, std::string>* find(LPCWSTR name) const;
  std::vector<std::pair<std::string, std::string>> headers_;
};

// The status, reason, headers and content can still change after creation; the driver gets
// whatever they are when describe is called.
class ResponseObject final : public ComObject<WebResourceResponse> {
 public:
  // `reason` and `headers` may be null, which gives an empty phrase and an empty header list.
  ResponseObject(IStream* content, int status, LPCWSTR reason, LPCWSTR headers);
  // Status, reason, headers and the whole content (base64) for the driver.
  nlohmann::json describe() const;

  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return content_.copy_to(content); }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override { return task_text(reason_, reason); }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

 private:
  Ref<IStream> content_;
  int status_;
  std::string reason_;
  // Created with the response and not replaced later, so get_Headers can hand it out without a
  // null check.
  Ref<HeadersObject> headers_;
};

// Read-only to the host: the address and method are fixed at construction and the setters are
// refused.
class RequestObject final : public ComObject<WebResourceRequest> {
 public:
  RequestObject(std::string uri, std::string method) : ComObject({kWebResourceRequest}), uri_(std::move(uri)), method_(std::move(method)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return task_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return task_text(method_, method); }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(IUnknown**) override { return E_NOTIMPL; }

 private:
  std::string uri_;
  std::string method_;
};

// Deferrals are refused, so a handler has to call put_Response before it returns. The runtime
// looks at response() right after the last handler and treats an empty one as unanswered.
class ResourceRequestedArgs final : public ComObject<WebResourceRequestedArgs> {
 public:
  ResourceRequestedArgs(std::string uri, std::string method, INT32 context)
      : ComObject({kWebResourceRequestedArgs}), request_(new RequestObject(std::move(uri), std::move(method))), context_(context) {}
  // A borrowed pointer: it is good only while these arguments live and no other response is put.
  ResponseObject* response() const { return response_.get(); }

  HRESULT STDMETHODCALLTYPE get_Request(WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(INT32* context) override;

 private:
  Ref<RequestObject> request_;
  Ref<ResponseObject> response_;
  INT32 context_;
};

// Carries the message in two forms. A posted string hi has the JSON form "hi" with its quotes and
// the text form without them; a posted object has only the JSON form.
class MessageArgs final : public ComObject<WebMessageReceivedArgs> {
 public:
  // `text` is set when the page posted a string.
  MessageArgs(std::string source, std::string json, std::optional<std::string> text)
      : ComObject({kWebMessageReceivedArgs}), source_(std::move(source)), json_(std::move(json)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return task_text(source_, source); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override { return task_text(json_, json); }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

 private:
  std::string source_, json_;
  // Empty optional means that the page posted something other than a string; a posted empty string
  // is still a value.
  std::optional<std::string> text_;
};

// Passed to the navigation handlers before the page may load. The runtime reads cancelled() once
// they have all returned.
class NavigationArgs final : public ComObject<NavigationStartingArgs> {
 public:
  NavigationArgs(std::string uri, bool user_initiated, UINT64 id)
      : ComObject({kNavigationStartingArgs}), uri_(std::move(uri)), user_initiated_(user_initiated), id_(id) {}
  bool cancelled() const { return cancel_; }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return task_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override;
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override;
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

 private:
  std::string uri_;
  bool user_initiated_;
  UINT64 id_;
  // A navigation goes ahead unless a handler cancels it.
  bool cancel_ = false;
};

// Collects what the host decides about a window that the page asks for. The runtime reports the
// decision to the driver and opens no window itself.
class NewWindowArgs final : public ComObject<NewWindowRequestedArgs> {
 public:
  explicit NewWindowArgs(std::string uri) : ComObject({kNewWindowRequestedArgs}), uri_(std::move(uri)) {}
  bool handled() const { return handled_; }
  // Tells only whether a view was supplied, which is all that the driver is told about it.
  bool new_window_given() const { return static_cast<bool>(new_window_); }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return task_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(WebView* web_view) override;
  HRESULT STDMETHODCALLTYPE get_NewWindow(WebView** web_view) override { return new_window_.copy_to(web_view); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;

 private:
  std::string uri_;
  Ref<WebView> new_window_;
  bool handled_ = false;
};

// The three values are fixed at construction and not checked against each other, so the creator
// must pass a success flag and a status that agree.
class NavigationCompletedArgsObject final : public ComObject<NavigationCompletedArgs> {
 public:
  NavigationCompletedArgsObject(bool success, INT32 status, UINT64 id)
      : ComObject({kNavigationCompletedArgs}), success_(success), status_(status), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    if (!success) return E_POINTER;
    *success = success_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(INT32* status) override {
    if (!status) return E_POINTER;
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
  }

 private:
  bool success_;
  INT32 status_;
  UINT64 id_;
};

// Hands the host the failure kind exactly as the creator gave it.
class ProcessFailedArgsObject final : public ComObject<ProcessFailedArgs> {
 public:
  explicit ProcessFailedArgsObject(INT32 kind) : ComObject({kProcessFailedArgs}), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(INT32* kind) override {
    if (!kind) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }

 private:
  INT32 kind_;
};

// Uses the standard alphabet with "=" padding. The length is (n + 2) / 3 * 4 in whole-number
// division, so 4 bytes give 8 characters and none give an empty string.
std::string base64(std::string_view bytes);

}  // namespace standin
