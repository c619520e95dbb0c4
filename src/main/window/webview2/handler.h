/*
 * Wraps a std::function in a COM object that the WebView2 runtime can hold and call. The aliases
 * at the end pair each handler interface with the argument list of its Invoke; make or create
 * builds the object, COM callers share it through AddRef and Release, and each callback passes
 * through Invoke into the stored function. Whatever that function captured lives until the last
 * reference is released.
 */
#pragma once
// A completion or event handler for the runtime: one function behind the
// interface's single Invoke, with its own reference count.
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <utility>

#include "main/window/webview2/webview2.h"

namespace ks::webview2 {

template <typename Interface, typename... Args>
class Handler final : public Interface {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // Starts with one reference, which the caller's ComPtr takes over.
  static Interface* create(Function function) { return new Handler(std::move(function)); }
  // The same, its one reference held by the pointer returned.
  static Microsoft::WRL::ComPtr<Interface> make(Function function) {
    Microsoft::WRL::ComPtr<Interface> owned;
    // Attach adopts the reference the object was born with; plain assignment would add a second
    // one that nobody releases.
    owned.Attach(create(std::move(function)));
    return owned;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // __uuidof needs an IID declaration for the interface, so a new alias also needs its entry at
    // the end of webview2.h.
    if (iid == __uuidof(Interface) || iid == __uuidof(IUnknown)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The local copy matters: after `delete this` the member is gone, and the atomic decrement
    // lets just one thread see zero.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // `override` makes the compiler reject an alias whose argument list differs from the interface's
  // Invoke.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  explicit Handler(Function function) : function_(std::move(function)) {}
  std::atomic<ULONG> references_{1};
  Function function_;
};

using EnvironmentCompleted =
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted =
    Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using ScriptAdded = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using WebResourceRequested =
    Handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using WebMessageReceived =
    Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;

using NavigationStarting =
    Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowRequested =
    Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;

using NavigationCompleted =
    Handler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using ProcessFailed = Handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;

}  // namespace ks::webview2
