// Our WebView2 declarations against the runtime's binary layout: every method
// the host calls, called through the declared interface on an object whose
// vtable slots record their own index, must land in the runtime's slot; every
// interface ID must be the runtime's. A shifted slot, a dropped placeholder or
// a virtual destructor fails here before any window opens.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "main/window/webview2/handler.h"
#include "main/window/webview2/webview2.h"

namespace ks {
namespace {

// What one recorded call left behind. A slot of -1 means that no recording function has run since
// the last reset.
struct Call {
  int slot = -1;
  std::uintptr_t first = 0;   // the first argument after `this`, as the register carried it
  std::uintptr_t second = 0;
};
// The recording functions have no usable object to write to, so they share this one result. Each
// call overwrites it, and a test must read it before making the next.
Call last_call;

// One function is instantiated per slot number, so the function reached tells which slot the
// compiler called. The leading void* takes the place of `this`, and the next two parameters pick
// up whatever the following argument registers hold, meaningful or not when the method takes fewer
// arguments. Nothing is written through out parameters, so the locals passed by the cases stay
// unset and are not read.
template <int N>
HRESULT STDMETHODCALLTYPE record(void*, std::uintptr_t first, std::uintptr_t second) {
  last_call = {N, first, second};
  return S_OK;
}

// Must stay above the highest slot called, 57 at present; a call past the table's end would jump
// to whatever lies behind it.
constexpr int kSlots = 64;
template <size_t... N>
constexpr std::array<void*, kSlots> recording_table(std::index_sequence<N...>) {
  // The pack expands in order, so entry 0 is record<0>, entry 1 is record<1> and so on: position
  // and recorded number agree by construction.
  return {reinterpret_cast<void*>(&record<static_cast<int>(N)>)...};
}
const std::array<void*, kSlots> kRecordingTable = recording_table(std::make_index_sequence<kSlots>{});

// Stands in for any runtime object: only its vtable pointer is ever read.
struct Recorder {
  // Has to be the first member: a virtual call through an interface pointer reads the vtable
  // address from the object's first word and picks the function by its index there.
  const void* const* vtable = kRecordingTable.data();
  template <typename Interface>
  Interface* as() {
    // No conversion takes place; the same address is merely viewed as the interface. That makes
    // the header's declaration alone decide which table entry a call uses, which is exactly what
    // is being measured.
    return reinterpret_cast<Interface*>(this);
  }
};

// One expectation: the name serves the failure message, and the call makes a single method call on
// the recorder it is given.
struct SlotCase {
  const char* method;
  int slot;
  std::function<void(Recorder&)> call;
};

// Slots count from 0, and IUnknown takes 0 to 2, so an interface's first own method is slot 3. A
// derived interface carries on where its base ends: get_CoreWebView2 is 25, so Controller2 begins
// at 26. If one placeholder ahead of add_NavigationCompleted were dropped from ICoreWebView2, that
// call would run record<14> and fail against the expected 15.
TEST(WebView2Declarations, EveryMethodTheHostCallsLandsInTheRuntimesSlot) {
  const RECT bounds{1, 2, 603, 444};
  // The count has to follow the list: too many entries do not compile, while too few leave a case
  // whose empty function throws when called.
  const std::array<SlotCase, 42> cases{{
      {"Environment::CreateCoreWebView2Controller", 3, [](Recorder& r) { r.as<ICoreWebView2Environment>()->CreateCoreWebView2Controller(nullptr, nullptr); }},
      {"Environment::CreateWebResourceResponse", 4, [](Recorder& r) { r.as<ICoreWebView2Environment>()->CreateWebResourceResponse(nullptr, 200, L"", L"", nullptr); }},
      {"Controller::get_IsVisible", 3, [](Recorder& r) { BOOL v; r.as<ICoreWebView2Controller>()->get_IsVisible(&v); }},
      {"Controller::put_IsVisible", 4, [](Recorder& r) { r.as<ICoreWebView2Controller>()->put_IsVisible(TRUE); }},
      {"Controller::get_Bounds", 5, [](Recorder& r) { RECT b; r.as<ICoreWebView2Controller>()->get_Bounds(&b); }},
      {"Controller::put_Bounds", 6, [&](Recorder& r) { r.as<ICoreWebView2Controller>()->put_Bounds(bounds); }},
      {"Controller::MoveFocus", 12, [](Recorder& r) { r.as<ICoreWebView2Controller>()->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }},
      {"Controller::NotifyParentWindowPositionChanged", 23, [](Recorder& r) { r.as<ICoreWebView2Controller>()->NotifyParentWindowPositionChanged(); }},
      {"Controller::Close", 24, [](Recorder& r) { r.as<ICoreWebView2Controller>()->Close(); }},
      {"Controller::get_CoreWebView2", 25, [](Recorder& r) { ICoreWebView2* w; r.as<ICoreWebView2Controller>()->get_CoreWebView2(&w); }},
      {"Controller2::get_DefaultBackgroundColor", 26, [](Recorder& r) { COREWEBVIEW2_COLOR c; r.as<ICoreWebView2Controller2>()->get_DefaultBackgroundColor(&c); }},
      {"Controller2::put_DefaultBackgroundColor", 27, [](Recorder& r) { r.as<ICoreWebView2Controller2>()->put_DefaultBackgroundColor({255, 9, 9, 11}); }},
      {"WebView::get_Settings", 3, [](Recorder& r) { ICoreWebView2Settings* s; r.as<ICoreWebView2>()->get_Settings(&s); }},
      {"WebView::Navigate", 5, [](Recorder& r) { r.as<ICoreWebView2>()->Navigate(L"https://korvena-kurulum.example/index.html"); }},
      {"WebView::AddScriptToExecuteOnDocumentCreated", 27, [](Recorder& r) { r.as<ICoreWebView2>()->AddScriptToExecuteOnDocumentCreated(L"", nullptr); }},
      {"WebView::PostWebMessageAsJson", 32, [](Recorder& r) { r.as<ICoreWebView2>()->PostWebMessageAsJson(L"{}"); }},
      {"WebView::add_WebMessageReceived", 34, [](Recorder& r) { EventRegistrationToken t; r.as<ICoreWebView2>()->add_WebMessageReceived(nullptr, &t); }},
      {"WebView::add_WebResourceRequested", 55, [](Recorder& r) { EventRegistrationToken t; r.as<ICoreWebView2>()->add_WebResourceRequested(nullptr, &t); }},
      {"WebView::AddWebResourceRequestedFilter", 57, [](Recorder& r) { r.as<ICoreWebView2>()->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL); }},
      {"Settings::put_IsStatusBarEnabled", 10, [](Recorder& r) { r.as<ICoreWebView2Settings>()->put_IsStatusBarEnabled(FALSE); }},
      {"Settings::put_AreDevToolsEnabled", 12, [](Recorder& r) { r.as<ICoreWebView2Settings>()->put_AreDevToolsEnabled(FALSE); }},
      {"Settings::put_AreDefaultContextMenusEnabled", 14, [](Recorder& r) { r.as<ICoreWebView2Settings>()->put_AreDefaultContextMenusEnabled(FALSE); }},
      {"Settings::put_IsZoomControlEnabled", 18, [](Recorder& r) { r.as<ICoreWebView2Settings>()->put_IsZoomControlEnabled(FALSE); }},
      {"WebResourceRequestedEventArgs::get_Request", 3, [](Recorder& r) { ICoreWebView2WebResourceRequest* q; r.as<ICoreWebView2WebResourceRequestedEventArgs>()->get_Request(&q); }},
      {"WebResourceRequestedEventArgs::put_Response", 5, [](Recorder& r) { r.as<ICoreWebView2WebResourceRequestedEventArgs>()->put_Response(nullptr); }},
      {"WebResourceRequest::get_Uri", 3, [](Recorder& r) { LPWSTR u; r.as<ICoreWebView2WebResourceRequest>()->get_Uri(&u); }},
      {"WebView::add_NavigationStarting", 7, [](Recorder& r) { EventRegistrationToken t; r.as<ICoreWebView2>()->add_NavigationStarting(nullptr, &t); }},
      {"WebView::add_FrameNavigationStarting", 17, [](Recorder& r) { EventRegistrationToken t; r.as<ICoreWebView2>()->add_FrameNavigationStarting(nullptr, &t); }},
      {"WebView::add_NewWindowRequested", 44, [](Recorder& r) { EventRegistrationToken t; r.as<ICoreWebView2>()->add_NewWindowRequested(nullptr, &t); }},
      {"NavigationStartingEventArgs::get_Uri", 3, [](Recorder& r) { LPWSTR u; r.as<ICoreWebView2NavigationStartingEventArgs>()->get_Uri(&u); }},
      {"NavigationStartingEventArgs::put_Cancel", 8, [](Recorder& r) { r.as<ICoreWebView2NavigationStartingEventArgs>()->put_Cancel(TRUE); }},
      {"NewWindowRequestedEventArgs::put_Handled", 6, [](Recorder& r) { r.as<ICoreWebView2NewWindowRequestedEventArgs>()->put_Handled(TRUE); }},
      {"WebMessageReceivedEventArgs::get_Source", 3, [](Recorder& r) { LPWSTR s; r.as<ICoreWebView2WebMessageReceivedEventArgs>()->get_Source(&s); }},
      // The failure events and what the host reads of them (the facts file's last section).
      {"WebView::add_NavigationCompleted", 15, [](Recorder& r) { EventRegistrationToken t; r.as<ICoreWebView2>()->add_NavigationCompleted(nullptr, &t); }},
      {"WebView::add_ProcessFailed", 25, [](Recorder& r) { EventRegistrationToken t; r.as<ICoreWebView2>()->add_ProcessFailed(nullptr, &t); }},
      {"WebView::get_BrowserProcessId", 37, [](Recorder& r) { UINT32 id; r.as<ICoreWebView2>()->get_BrowserProcessId(&id); }},
      {"NavigationStartingEventArgs::get_NavigationId", 9, [](Recorder& r) { UINT64 id; r.as<ICoreWebView2NavigationStartingEventArgs>()->get_NavigationId(&id); }},
      {"NavigationCompletedEventArgs::get_IsSuccess", 3, [](Recorder& r) { BOOL ok; r.as<ICoreWebView2NavigationCompletedEventArgs>()->get_IsSuccess(&ok); }},
      {"NavigationCompletedEventArgs::get_WebErrorStatus", 4, [](Recorder& r) { INT32 e; r.as<ICoreWebView2NavigationCompletedEventArgs>()->get_WebErrorStatus(&e); }},
      {"NavigationCompletedEventArgs::get_NavigationId", 5, [](Recorder& r) { UINT64 id; r.as<ICoreWebView2NavigationCompletedEventArgs>()->get_NavigationId(&id); }},
      {"ProcessFailedEventArgs::get_ProcessFailedKind", 3, [](Recorder& r) { COREWEBVIEW2_PROCESS_FAILED_KIND k; r.as<ICoreWebView2ProcessFailedEventArgs>()->get_ProcessFailedKind(&k); }},
      {"WebMessageReceivedEventArgs::get_WebMessageAsJson", 4, [](Recorder& r) { LPWSTR j; r.as<ICoreWebView2WebMessageReceivedEventArgs>()->get_WebMessageAsJson(&j); }},
  }};
  for (const SlotCase& c : cases) {
    Recorder recorder;
    // Without the reset, a call that reached no recording function would be judged by the slot of
    // the case before it; -1 matches no expected slot.
    last_call = {};
    c.call(recorder);
    // A mismatch does not stop the loop, so one run names all the shifted methods, and the first
    // of them within an interface points to where its declaration went wrong.
    EXPECT_EQ(last_call.slot, c.slot) << c.method;
  }
}

// Values passed by value must arrive as the runtime reads them: a colour in
// one register, a rectangle through a pointer to its copy.
TEST(WebView2Declarations, ByValueArgumentsArriveAsTheRuntimeReadsThem) {
  Recorder recorder;
  recorder.as<ICoreWebView2Controller2>()->put_DefaultBackgroundColor({255, 9, 9, 11});
  // The four bytes 255, 9, 9, 11 are FF 09 09 0B in memory, which reads as 0x0B0909FF in
  // little-endian order. The mask drops the register's upper half, which a four-byte argument does
  // not define.
  EXPECT_EQ(last_call.first & 0xFFFFFFFFu, 0x0B0909FFu) << "A, R, G, B from the lowest byte";

  const RECT bounds{1, 2, 603, 444};
  // A RECT is four LONGs, 16 bytes, too large for one register under the Windows x64 convention,
  // so the recorded first argument is an address and not the left and top values themselves.
  recorder.as<ICoreWebView2Controller>()->put_Bounds(bounds);
  const auto* passed = reinterpret_cast<const RECT*>(last_call.first);
  ASSERT_NE(passed, nullptr);
  // RECT has no equality operator, so its fields are compared as arrays. The extra parentheses
  // keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ((std::array{passed->left, passed->top, passed->right, passed->bottom}), (std::array<LONG, 4>{1, 2, 603, 444}));
}

// Parses the braced text form of an ID. The check is an EXPECT because gtest's ASSERT macros
// return without a value and cannot be used in a function that returns one; a malformed text is
// therefore recorded as a failure and the caller goes on.
GUID guid(const wchar_t* text) {
  GUID value{};
  EXPECT_EQ(IIDFromString(text, &value), S_OK) << text;
  return value;
}

TEST(WebView2Declarations, InterfaceIdsAreTheRuntimes) {
  // The left side is the ID attached to our declaration, the right side the same ID written out as
  // text, so a mistyped digit in the header cannot repeat itself in the expectation. A wrong ID
  // would not show in the slot test, which never asks for an interface by its ID.
  const std::array<std::pair<GUID, const wchar_t*>, 23> cases{{
      {__uuidof(ICoreWebView2Environment), L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
      {__uuidof(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler), L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
      {__uuidof(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler), L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
      {__uuidof(ICoreWebView2Controller), L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
      {__uuidof(ICoreWebView2Controller2), L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}"},
      {__uuidof(ICoreWebView2), L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
      {__uuidof(ICoreWebView2Settings), L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
      {__uuidof(ICoreWebView2WebResourceRequestedEventHandler), L"{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
      {__uuidof(ICoreWebView2WebResourceRequestedEventArgs), L"{453E667F-12C7-49D4-BE6D-DDBE7956F57A}"},
      {__uuidof(ICoreWebView2WebResourceRequest), L"{97055CD4-512C-4264-8B5F-E3F446CEA6A5}"},
      {__uuidof(ICoreWebView2WebResourceResponse), L"{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}"},
      {__uuidof(ICoreWebView2WebMessageReceivedEventHandler), L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
      {__uuidof(ICoreWebView2WebMessageReceivedEventArgs), L"{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
      {__uuidof(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler), L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
      {__uuidof(ICoreWebView2NavigationStartingEventHandler), L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
      {__uuidof(ICoreWebView2NavigationStartingEventArgs), L"{5B495469-E119-438A-9B18-7604F25F2E49}"},
      {__uuidof(ICoreWebView2NewWindowRequestedEventHandler), L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
      {__uuidof(ICoreWebView2NewWindowRequestedEventArgs), L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
      {__uuidof(ICoreWebView2NavigationCompletedEventHandler), L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"},
      {__uuidof(ICoreWebView2NavigationCompletedEventArgs), L"{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}"},
      {__uuidof(ICoreWebView2ProcessFailedEventHandler), L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
      {__uuidof(ICoreWebView2ProcessFailedEventArgs), L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"},
      {__uuidof(IUnknown), L"{00000000-0000-0000-C000-000000000046}"},
  }};
  for (const auto& [declared, runtimes] : cases) EXPECT_TRUE(IsEqualGUID(declared, guid(runtimes))) << std::wstring(runtimes).c_str();
}

// The runtime calls a handler's slot 3 and asks it only for its own IID.
TEST(WebView2Declarations, HandlersAnswerTheirOwnIdAndRunFromSlotThree) {
  bool ran = false;
  HRESULT seen = S_FALSE;
  // The lambda captures the two locals by reference, so the handler must not run after this test
  // ends; the releases at the bottom give back all its references before that.
  auto* handler = webview2::EnvironmentCompleted::create([&](HRESULT result, ICoreWebView2Environment*) {
    ran = true;
    seen = result;
    return S_OK;
  });
  using Invoke = HRESULT(STDMETHODCALLTYPE*)(void*, HRESULT, void*);
  // Read as the runtime would read it: the object's first word is the address of its vtable.
  const auto* const* vtable = *reinterpret_cast<const void* const* const*>(handler);
  // Slot 3 is the first after IUnknown's three, and the object itself goes in as the first
  // argument. E_ABORT with no environment plays a failed creation: the lambda must see that code,
  // while the S_OK returned here is the lambda's own answer.
  EXPECT_EQ(reinterpret_cast<Invoke>(const_cast<void*>(vtable[3]))(handler, E_ABORT, nullptr), S_OK);
  EXPECT_TRUE(ran);
  EXPECT_EQ(seen, E_ABORT);

  void* answered = nullptr;
  EXPECT_EQ(handler->QueryInterface(guid(L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"), &answered), S_OK);
  EXPECT_EQ(answered, handler);
  // IUnknown has to be answered as well, and this second success adds another reference.
  EXPECT_EQ(handler->QueryInterface(guid(L"{00000000-0000-0000-C000-000000000046}"), &answered), S_OK);
  // The ID of the controller handler, a different interface. The variable still holds the handler
  // from the earlier calls, so finding null afterwards proves that a refusal clears it.
  EXPECT_EQ(handler->QueryInterface(guid(L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"), &answered), E_NOINTERFACE);
  EXPECT_EQ(answered, nullptr);
  // Creation gave one reference and the two successful queries one each, three in all; the refused
  // query added none. The returned counts therefore run 2, 1, 0, and the handler must not be
  // touched after the last.
  EXPECT_EQ(handler->Release(), 2u);
  EXPECT_EQ(handler->Release(), 1u);
  EXPECT_EQ(handler->Release(), 0u);
}

// The failure events' handlers answer their own interface, as the runtime asks them.
TEST(WebView2Declarations, FailureEventHandlersAnswerTheirOwnIds) {
  const auto failed = webview2::ProcessFailed::make([](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*) { return S_OK; });
  const auto completed =
      webview2::NavigationCompleted::make([](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) { return S_OK; });
  void* answered = nullptr;
  EXPECT_EQ(failed->QueryInterface(guid(L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"), &answered), S_OK);
  // Gives back the reference that the successful query added; the refused query at the end adds
  // none and needs no release.
  failed->Release();
  EXPECT_EQ(completed->QueryInterface(guid(L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"), &answered), S_OK);
  completed->Release();
  // The ID that the other handler answered above: two handlers of like shape must not be mistaken
  // for each other.
  EXPECT_EQ(completed->QueryInterface(guid(L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"), &answered), E_NOINTERFACE);
}

}  // namespace
}  // namespace ks
