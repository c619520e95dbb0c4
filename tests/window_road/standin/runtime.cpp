/*
 * Plays the browser runtime inside the host's process: the host's COM calls become JSON messages
 * to the driver, and the driver's messages become events and window actions in the host. The first
 * create_environment call sets up the link and a hidden queue window. From then on the reading
 * thread only posts work, and the queue window runs it on the thread that created it, so
 * completions and events reach the host through its own message loop. Faults named in an
 * environment variable make chosen calls or completions fail.
 */
#include "runtime.h"

#include <shlobj.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace standin {
namespace {

// Messages from WM_APP up are left to applications, so this one cannot clash with a system
// message.
constexpr UINT kRunWork = WM_APP + 1;  // lparam: std::function<void()>*
constexpr wchar_t kQueueClass[] = L"KsStandinQueue";
constexpr wchar_t kViewClass[] = L"KsStandinWebView";
// One counter serves all handler lists, so a token from one list matches nothing in another. It
// starts at 1, which leaves a zeroed token naming no handler.
INT64 next_token = 1;

LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunWork) {
    // Takes over the function that post allocated, so it is freed however the call ends.
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
    (*work)();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The view's own child window: it takes the focus and the bounds; Chromium draws the page elsewhere.
LRESULT CALLBACK view_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

// The static local makes this run once per process, since registering a class name a second time
// fails. The classes belong to the host's executable module, and the windows must be created with
// that same module handle.
void register_classes() {
  static const bool registered = [] {
    WNDCLASSW queue{};
    queue.lpfnWndProc = queue_procedure;
    queue.hInstance = GetModuleHandleW(nullptr);
    queue.lpszClassName = kQueueClass;
    RegisterClassW(&queue);
    WNDCLASSW view{};
    view.lpfnWndProc = view_procedure;
    view.hInstance = GetModuleHandleW(nullptr);
    view.lpszClassName = kViewClass;
    view.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&view);
    return true;
  }();
  (void)registered;
}

// The cast is needed because HRESULT is signed. E_FAIL prints as "0x80004005", ten characters and
// a terminator, which fits the buffer.
std::string hex(HRESULT value) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// "name=0x80004005,name=0x80070005*2": each failure is used once, in order.
std::map<std::string, std::vector<HRESULT>, std::less<>> parse_faults(const char* text) {
  // For "a=0x80004005,b=0x80070005*2" the map holds one code under a and the same code twice under
  // b. std::less<> lets fault() search with a string_view without building a string.
  std::map<std::string, std::vector<HRESULT>, std::less<>> faults;
  if (!text) return faults;
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    const size_t equals = item.find('=');
    // Items without "=" are skipped, including the empty ones that a doubled comma leaves.
    if (equals == std::string_view::npos) continue;
    const std::string value(item.substr(equals + 1));
    char* end = nullptr;
    // Base 0 accepts hexadecimal with 0x as well as decimal. The unsigned conversion matters
    // because failure codes have the top bit set and would overflow a signed 32-bit long.
    const auto code = static_cast<HRESULT>(std::strtoul(value.c_str(), &end, 0));
    // `end` stops at the first character after the number, so in "0x80070005*2" it points at "*"
    // and the count is read from there.
    const int times = *end == '*' ? std::atoi(end + 1) : 1;
    // A name given twice adds to the same list, in the order written.
    auto& list = faults[std::string(item.substr(0, equals))];
    list.insert(list.end(), times, code);
  }
  return faults;
}

// The version folder's name: "...\<version>\EBWebView\x64\EmbeddedBrowserWebView.dll".
std::string own_version() {
  // Looking the module up by the address of a function in it finds this library; a null module
  // name would give the host's executable. The reference count is left alone, so there is nothing
  // to free.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&own_version), &self);
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring text(path, length);
  for (int up = 0; up < 3; ++up) text = text.substr(0, text.find_last_of(L'\\'));
  return narrow(text.substr(text.find_last_of(L'\\') + 1));
}

// The braced numbers become a JSON array in the order left, top, right, bottom.
nlohmann::json rect_json(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The context of a request as the page's browser names its resource type.
INT32 context_of(const std::string& type) {
  // A type that is not listed gets 16, the same value as "other", so a request is never left
  // without a context.
  static const std::map<std::string, INT32> kContexts{
      {"document", 1}, {"stylesheet", 2}, {"image", 3}, {"media", 4}, {"font", 5},
      {"script", 6},   {"xhr", 7},        {"fetch", 8}, {"texttrack", 9}, {"eventsource", 10},
      {"websocket", 11}, {"manifest", 12}, {"other", 16}};
  const auto found = kContexts.find(type);
  return found == kContexts.end() ? 16 : found->second;
}

// A filter address with "*" standing for any run of characters.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  // The pattern must cover the whole text, with case mattering: "ab" does not match "abc", but
  // "ab*" does.
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    // Tries each length the star could cover, from none to the whole rest. Including text.size()
    // is what lets a trailing "*" match nothing.
    for (size_t skip = 0; skip <= text.size(); ++skip)
      if (wildcard_match(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && wildcard_match(pattern.substr(1), text.substr(1));
}

}  // namespace

// Stores a reference of its own, since events come long after this call. The token is written only
// once the handler has been accepted.
template <typename Handler>
HRESULT HandlerList<Handler>::add(Handler* handler, EventRegistrationToken* token) {
  if (!handler || !token) return E_POINTER;
  Ref<Handler> owned = own_handler(handler, iid_);
  if (!owned) return E_NOINTERFACE;
  token->value = next_token++;
  handlers_.emplace_back(token->value, owned);
  return S_OK;
}

// An unknown or already removed token is no error: nothing is erased and the call succeeds.
template <typename Handler>
HRESULT HandlerList<Handler>::remove(EventRegistrationToken token) {
  std::erase_if(handlers_, [&](const auto& entry) { return entry.first == token.value; });
  return S_OK;
}

// Events run over this copy, so a handler may add or remove handlers while it is being called
// without upsetting the loop. A handler removed during an event can still get that event.
template <typename Handler>
std::vector<Ref<Handler>> HandlerList<Handler>::current() const {
  std::vector<Ref<Handler>> copy;
  for (const auto& entry : handlers_) copy.push_back(entry.second);
  return copy;
}

// Never deleted, so it is still there when DllMain calls process_ending.
Runtime& Runtime::get() {
  static Runtime* instance = new Runtime;  // lives until the process ends
  return *instance;
}

// The fault list and version are read once, on first use; later changes to the environment
// variable have no effect.
Runtime::Runtime() : faults_(parse_faults(std::getenv("KS_STANDIN_FAULTS"))), version_(own_version()) {}

// Uses up the first code planned for this point and tells the driver, or returns nothing when the
// call should go on normally. With two codes listed, the first two calls fail and the third goes
// through.
std::optional<HRESULT> Runtime::fault(std::string_view point) {
  const auto found = faults_.find(point);
  if (found == faults_.end() || found->second.empty()) return std::nullopt;
  const HRESULT code = found->second.front();
  found->second.erase(found->second.begin());
  send({{"type", "fault"}, {"point", point}, {"hresult", hex(code)}});
  return code;
}

// May be called from any thread, because PostMessageW may. Ownership passes to the queue window
// when the message is posted; if posting fails the work is deleted here and does not run.
void Runtime::post(std::function<void()> work) {
  auto* owned = new std::function<void()>(std::move(work));
  if (!PostMessageW(queue_window_, kRunWork, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

void Runtime::prepare_user_data_folder(const std::wstring& folder) {
  // The browser's profile, held open by it for as long as it runs.
  const std::wstring profile = folder + L"\\EBWebView\\Default";
  // Creates missing parent folders too, so the two files below have their EBWebView folder.
  SHCreateDirectoryExW(nullptr, profile.c_str(), nullptr);
  // Writes an empty JSON object and closes the file at once, unlike the lock file below.
  const HANDLE state = CreateFileW((folder + L"\\EBWebView\\Local State").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (state != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(state, "{}", 2, &written, nullptr);
    CloseHandle(state);
  }
  // Share mode 0 makes other attempts to open or delete this file fail while the handle is open,
  // so the folder behaves like a profile in use. The handle is kept in `profile_lock_` for that
  // reason.
  profile_lock_ = CreateFileW((folder + L"\\EBWebView\\lockfile").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Errors found here come back as the return value; anything later goes to the handler. The
// "create" fault takes the first way and the "environment" fault the second, so both failure paths
// of a host can be tried.
HRESULT Runtime::create_environment(LPCWSTR user_data_folder, EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  // The link, window classes, queue window and greeting are set up once, and later environments
  // share them.
  if (!link_.connected()) {
    const char* port = std::getenv("KS_STANDIN_PORT");
    if (!port) return HRESULT_FROM_WIN32(ERROR_ENVVAR_NOT_FOUND);
    if (const int error = link_.connect(std::atoi(port)); error != 0) return HRESULT_FROM_WIN32(error);
    register_classes();
    // A message-only window is never shown and belongs to the calling thread, so posted work runs
    // when that thread pumps messages. It has to exist before reading starts, because post sends
    // to it.
    queue_window_ = CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    // The reading thread only copies the message into posted work; views and handlers are touched
    // on the queue window's thread. Losing the driver triggers nothing.
    link_.start_reading([this](nlohmann::json message) { post([this, message] { on_driver_message(message); }); },
                        [] {});
    wchar_t exe[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    send({{"type", "hello"},
          {"pid", GetCurrentProcessId()},
          {"exe", narrow({exe, length})},
          {"commandLine", narrow(GetCommandLineW())},
          {"version", version_}});
  }
  // Asked after the link is up, since a fault is reported to the driver over it.
  if (auto failure = fault("create")) return *failure;
  const std::wstring folder = user_data_folder ? user_data_folder : L"";
  send({{"type", "environment"}, {"userDataFolder", narrow(folder)}});
  if (!folder.empty()) prepare_user_data_folder(folder);

  Ref<EnvironmentCompletedHandler> completed = own_handler(handler, kEnvironmentCompletedHandler);
  if (!completed) return E_NOINTERFACE;
  const auto failure = fault("environment");
  // Posted rather than called directly, so the host has its S_OK before its handler runs. The
  // captured reference keeps the handler alive until then.
  post([completed, failure] {
    if (failure) {
      completed->Invoke(*failure, nullptr);
      return;
    }
    Ref<EnvironmentObject> environment(new EnvironmentObject);
    completed->Invoke(S_OK, environment.get());
  });
  return S_OK;
}

// Sends directly instead of posting, because no message loop will run again to take posted work.
void Runtime::process_ending() { send({{"type", "bye"}}); }

// Window actions work before there is a view; page events are dropped until one exists. Unknown
// types are ignored.
void Runtime::on_driver_message(const nlohmann::json& message) {
  const std::string type = message.value("type", "");
  if (type == "window") return on_window_action(message);
  if (!web_view_) return;
  if (type == "request") {
    web_view_->on_page_request(message);
  } else if (type == "web_message") {
    // Read before the handlers run, so the driver learns whether the window was showing when the
    // message arrived, even if a handler then shows it.
    const bool visible = controller_ && IsWindowVisible(controller_->parent());
    web_view_->on_page_message(message, visible);
  } else if (type == "new_window") {
    web_view_->on_new_window(message);
  }
}

// Reports `exists` as false and nothing more when there is no controller or its parent window is
// gone, so readers must check that first.
nlohmann::json Runtime::window_state() const {
  if (!controller_) return {{"exists", false}};
  const HWND parent = controller_->parent();
  if (!IsWindow(parent)) return {{"exists", false}};
  RECT window{}, client{}, work{};
  GetWindowRect(parent, &window);
  GetClientRect(parent, &client);
  // This is the work area of the primary display, whichever display the window is on.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  wchar_t title[256] = L"";
  GetWindowTextW(parent, title, 256);
  wchar_t class_name[256] = L"";
  GetClassNameW(parent, class_name, 256);
  // GetFocus sees only windows of the calling thread, so this has to run on the thread that owns
  // the view. It gives null when the focus is elsewhere.
  const HWND focus = GetFocus();
  const LONG_PTR style = GetWindowLongPtrW(parent, GWL_STYLE);
  // What a press on the bottom-right corner would be: a resizing edge or not.
  const LRESULT corner_hit = SendMessageW(parent, WM_NCHITTEST, 0, MAKELPARAM(window.right - 2, window.bottom - 2));
  // `focusInView` compares with the view itself as well, because IsChild is true only for windows
  // below it.
  return {{"exists", true},
          {"visible", IsWindowVisible(parent) != FALSE},
          {"iconic", IsIconic(parent) != FALSE},
          {"zoomed", IsZoomed(parent) != FALSE},
          {"rect", rect_json(window)},
          {"client", {client.right - client.left, client.bottom - client.top}},
          {"dpi", GetDpiForWindow(parent)},
          {"workArea", rect_json(work)},
          {"title", narrow(title)},
          {"className", narrow(class_name)},
          {"maximizeBox", (style & WS_MAXIMIZEBOX) != 0},
          {"minimizeBox", (style & WS_MINIMIZEBOX) != 0},
          {"cornerHit", corner_hit},
          {"foreground", GetForegroundWindow() == parent},
          {"focusInView", focus && (focus == controller_->view() || IsChild(controller_->view(), focus))},
          {"controller", controller_->state()}};
}

namespace {

// EnumWindows passes one value to its callback, so the process to look for and the window found
// travel together.
struct DialogSearch {
  DWORD process;
  HWND found = nullptr;
};

// A visible dialog box of this process: the folder dialog the back-end opened.
BOOL CALLBACK find_dialog(HWND window, LPARAM search_address) {
  auto* search = reinterpret_cast<DialogSearch*>(search_address);
  DWORD process = 0;
  // The enumeration covers the top-level windows of the whole desktop, and other programs may have
  // dialogs open too.
  GetWindowThreadProcessId(window, &process);
  wchar_t name[16];
  GetClassNameW(window, name, 16);
  // "#32770" is the class that Windows gives its dialog boxes. Returning TRUE moves on to the next
  // window, while FALSE below stops at the first match.
  if (process != search->process || !IsWindowVisible(window) || lstrcmpW(name, L"#32770") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

// EnumChildWindows also visits nested children, so an edit field inside a combo box is found. The
// first visible one wins.
BOOL CALLBACK find_edit(HWND child, LPARAM found) {
  wchar_t name[16];
  GetClassNameW(child, name, 16);
  if (lstrcmpiW(name, L"Edit") != 0 || !IsWindowVisible(child)) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

// Answers the dialog as a user would: types into its name field, presses the
// button, and reports the dialog's title. Runs on a thread of its own, since
// the dialog keeps the thread that opened it.
void answer_dialog(nlohmann::json message) {
  // The message is captured by value because the thread outlives this call.
  std::thread([message] {
    DialogSearch search{GetCurrentProcessId()};
    // Up to 400 tries with 50 ms between them give the dialog about 20 seconds to appear. If it
    // does not, an answer with `found` false is still sent, so the driver is not left waiting.
    for (int i = 0; i < 400 && !search.found; ++i) {
      EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search));
      if (!search.found) Sleep(50);
    }
    nlohmann::json answer{{"type", "dialog"}, {"qid", message.value("qid", 0)}, {"found", search.found != nullptr}};
    if (search.found) {
      wchar_t title[256] = L"";
      GetWindowTextW(search.found, title, 256);
      answer["title"] = narrow(title);
      Sleep(300);  // let it open its folder first
      if (const std::string text = message.value("text", ""); !text.empty()) {
        HWND edit = nullptr;
        EnumChildWindows(search.found, find_edit, reinterpret_cast<LPARAM>(&edit));
        // SendMessageW returns only after the dialog has taken the text, which keeps the temporary
        // wide string alive long enough and puts the text in place before the button press.
        if (edit) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(text).c_str()));
      }
      const WORD button = message.value("button", "ok") == "ok" ? IDOK : IDCANCEL;
      // Posted, so this thread does not wait for what the press sets off. A missing button means
      // "ok"; any other word cancels.
      PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    }
    Runtime::get().send(answer);
  }).detach();
}

}  // namespace

// Replies with the window's state under the same `qid`, whether or not an action was carried out,
// so an unknown action name serves as a plain query. answer_dialog is the exception: it sends its
// own reply later from its own thread.
void Runtime::on_window_action(const nlohmann::json& message) {
  const std::string action = message.value("action", "");
  if (action == "answer_dialog") return answer_dialog(message);
  const HWND parent = controller_ ? controller_->parent() : nullptr;
  if (parent && IsWindow(parent)) {
    // The close is posted, so the state sent below is normally that of the window before it
    // handles the request.
    if (action == "close") {
      // As Alt+F4, the taskbar or the window menu ask.
      PostMessageW(parent, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (action == "maximize") {
      // Tries two gestures in a row, the window menu's command and then a double click on the
      // title bar. Both are sent, not posted, so their effect is already in the state reported
      // below.
      SendMessageW(parent, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      RECT window;
      GetWindowRect(parent, &window);
      SendMessageW(parent, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(window.left + 10, window.top + 10));
    } else if (action == "dpi_changed") {
      // As Windows reports a move to a display of another scale: the new DPI and a suggested rectangle.
      const auto& r = message["rect"];
      // `rect` must hold four numbers: left, top, right, bottom. The local can be passed by
      // address because SendMessageW returns only after the window has handled it.
      RECT suggested{r[0], r[1], r[2], r[3]};
      const WORD dpi = message.value("dpi", 96);
      SendMessageW(parent, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    } else if (action == "press" || action == "release") {
      // The user's hand on the mouse: the left button down at a point of the window, or moved
      // by an offset and let go. Only the system's own move loop sees these; the page does not.
      INPUT input{};
      input.type = INPUT_MOUSE;
      if (action == "press") {
        RECT window;
        GetWindowRect(parent, &window);
        // The point is relative to the window's top-left corner: with the window at (100, 50), x
        // 20 and y 10 put the cursor at (120, 60).
        SetCursorPos(window.left + message.value("x", 0), window.top + message.value("y", 0));
        input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        // This only queues the press as system input; the host handles it when its message loop
        // next runs. That is why press and release are separate actions.
        SendInput(1, &input, sizeof input);
      } else {
        POINT cursor;
        GetCursorPos(&cursor);
        // The offset counts from where the cursor is now, normally the point of the earlier press.
        SetCursorPos(cursor.x + message.value("dx", 0), cursor.y + message.value("dy", 0));
        // A move of zero distance, injected at the new position, comes ahead of the button release
        // so that a move loop has an input event for the new place before it ends.
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &input, sizeof input);
        input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &input, sizeof input);
      }
    } else if (action == "move") {
      // The zero width and height are ignored because of SWP_NOSIZE. The window also keeps its
      // place in the stacking order and is not activated.
      SetWindowPos(parent, nullptr, message.value("x", 0), message.value("y", 0), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  send({{"type", "window"}, {"qid", message.value("qid", 0)}, {"state", window_state()}});
}

// Has two fault points like create_environment: "controller_create" fails this call, "controller"
// fails the completion. Bad arguments are refused first and use up no fault.
HRESULT EnvironmentObject::CreateCoreWebView2Controller(HWND parent, ControllerCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  if (!IsWindow(parent)) return E_INVALIDARG;
  if (auto failure = Runtime::get().fault("controller_create")) return *failure;
  Ref<ControllerCompletedHandler> completed = own_handler(handler, kControllerCompletedHandler);
  if (!completed) return E_NOINTERFACE;
  // Taken now and not in the posted work, so faults are used in the order of the host's calls.
  const auto failure = Runtime::get().fault("controller");
  Runtime::get().post([parent, completed, failure] {
    if (failure) {
      completed->Invoke(*failure, nullptr);
      return;
    }
    // The view starts hidden and without size. It appears only after the host has called
    // put_Bounds and put_IsVisible.
    const HWND view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    auto* web_view = new WebViewObject;
    Ref<ControllerObject> controller(new ControllerObject(parent, view, web_view));
    // The runtime learns of the controller and the driver is told before the host's handler runs,
    // because that handler may set bounds or navigate at once and those messages should come after
    // "controller".
    Runtime::get().controller_created(controller.get(), web_view);
    Runtime::get().send({{"type", "controller"}});
    completed->Invoke(S_OK, controller.get());
  });
  return S_OK;
}

// The arguments are not checked here; the status and header text reach the driver as the host gave
// them.
HRESULT EnvironmentObject::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                     WebResourceResponse** response) {
  if (!response) return E_POINTER;
  *response = new ResponseObject(content, status, reason, headers);
  return S_OK;
}

HRESULT EnvironmentObject::get_BrowserVersionString(LPWSTR* version) {
  return task_text(Runtime::get().version(), version);
}

HRESULT EnvironmentObject::add_NewBrowserVersionAvailable(IUnknown*, EventRegistrationToken* token) {
  if (!token) return E_POINTER;
  token->value = next_token++;  // a stand-in never gets a new version
  return S_OK;
}

// Window rectangles are in screen coordinates, so both corners are mapped into the parent's client
// area. A view at (100, 130)-(900, 730) in a client area that starts at (100, 130) gives 0, 0,
// 800, 600.
nlohmann::json ControllerObject::state() const {
  RECT bounds{};
  GetWindowRect(view_, &bounds);
  MapWindowPoints(HWND_DESKTOP, parent_, reinterpret_cast<POINT*>(&bounds), 2);
  return {{"closed", closed_},
          {"viewVisible", IsWindowVisible(view_) != FALSE},
          {"bounds", rect_json(bounds)},
          {"background", {background_.A, background_.R, background_.G, background_.B}},
          {"allowExternalDrop", allow_external_drop_},
          {"positionNotices", position_notices_}};
}

// A client rectangle starts at 0, 0, so its right and bottom are the width and height.
void ControllerObject::report_bounds() const {
  RECT bounds{};
  GetClientRect(view_, &bounds);
  Runtime::get().send({{"type", "bounds"},
                       {"width", bounds.right},
                       {"height", bounds.bottom},
                       {"dpi", GetDpiForWindow(parent_)}});
}

// Reads the view's own style bit. IsWindowVisible, which state() uses, would also be false
// whenever the parent is hidden.
HRESULT ControllerObject::get_IsVisible(BOOL* visible) {
  if (!visible) return E_POINTER;
  *visible = (GetWindowLongPtrW(view_, GWL_STYLE) & WS_VISIBLE) != 0;
  return S_OK;
}

// SW_SHOWNA shows the view without activating it, so making it visible does not move the focus.
HRESULT ControllerObject::put_IsVisible(BOOL visible) {
  ShowWindow(view_, visible ? SW_SHOWNA : SW_HIDE);
  return S_OK;
}

HRESULT ControllerObject::get_Bounds(RECT* bounds) {
  if (!bounds) return E_POINTER;
  GetWindowRect(view_, bounds);
  MapWindowPoints(HWND_DESKTOP, parent_, reinterpret_cast<POINT*>(bounds), 2);
  return S_OK;
}

// The rectangle is in the parent's client coordinates: {10, 20, 810, 620} places the view at 10,
// 20 with a size of 800 by 600. The driver is told on each accepted call, even if nothing changed.
HRESULT ControllerObject::put_Bounds(RECT bounds) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  SetWindowPos(view_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  report_bounds();
  return S_OK;
}

HRESULT ControllerObject::get_ZoomFactor(double* zoom) {
  if (!zoom) return E_POINTER;
  *zoom = zoom_;
  return S_OK;
}

// The factor is only remembered for get_ZoomFactor; the driver is not told.
HRESULT ControllerObject::put_ZoomFactor(double zoom) {
  zoom_ = zoom;
  return S_OK;
}

HRESULT ControllerObject::SetBoundsAndZoomFactor(RECT bounds, double zoom) {
  zoom_ = zoom;
  return put_Bounds(bounds);
}

// Reasons 0 to 2 are accepted and all do the same: they give the view window the focus.
HRESULT ControllerObject::MoveFocus(INT32 reason) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (reason < 0 || reason > 2) return E_INVALIDARG;
  SetFocus(view_);
  return S_OK;
}

HRESULT ControllerObject::get_ParentWindow(HWND* parent) {
  if (!parent) return E_POINTER;
  *parent = parent_;
  return S_OK;
}

// Only counted. The driver reads the count as `positionNotices` and can tell from it whether the
// host passes on its window moves.
HRESULT ControllerObject::NotifyParentWindowPositionChanged() {
  ++position_notices_;
  return S_OK;
}

// Closing again does nothing, so the driver gets "closed" once per controller. The flag is set
// before the teardown so that calls arriving while the window is destroyed already see it closed.
HRESULT ControllerObject::Close() {
  if (closed_) return S_OK;
  closed_ = true;
  web_view_->closed();
  // The view may be gone by now, since destroying the parent destroys its children.
  if (IsWindow(view_)) DestroyWindow(view_);
  Runtime::get().send({{"type", "closed"}});
  return S_OK;
}

// On a planned fault the out pointer is cleared as well, so the host cannot go on with a stale
// value.
HRESULT ControllerObject::get_CoreWebView2(WebView** web_view) {
  if (!web_view) return E_POINTER;
  if (auto failure = Runtime::get().fault("web_view")) {
    *web_view = nullptr;
    return *failure;
  }
  *web_view = web_view_.get();
  web_view_->AddRef();
  return S_OK;
}

HRESULT ControllerObject::get_DefaultBackgroundColor(Color* color) {
  if (!color) return E_POINTER;
  *color = background_;
  return S_OK;
}

HRESULT ControllerObject::put_DefaultBackgroundColor(Color color) {
  // An alpha of 128, for example, is refused, and the earlier colour stays.
  if (color.A != 0 && color.A != 255) return E_INVALIDARG;  // the runtime takes opaque or transparent only
  background_ = color;
  Runtime::get().send({{"type", "background"}, {"argb", {color.A, color.R, color.G, color.B}}});
  return S_OK;
}

HRESULT ControllerObject::get_AllowExternalDrop(BOOL* allow) {
  if (!allow) return E_POINTER;
  *allow = allow_external_drop_;
  return S_OK;
}

HRESULT ControllerObject::put_AllowExternalDrop(BOOL allow) {
  allow_external_drop_ = allow != FALSE;
  return S_OK;
}

// Hands out the view's own settings object, not a copy, so switches turned through it show in the
// next "navigate" message.
HRESULT WebViewObject::get_Settings(Settings** settings) {
  if (!settings) return E_POINTER;
  *settings = settings_.get();
  settings_->AddRef();
  return S_OK;
}

// Calls each handler in turn, even after one has cancelled, and reads the result after the last.
// Cancelled navigations use up an id too.
bool WebViewObject::offer_navigation(const std::string& uri, bool user_initiated) {
  Ref<NavigationArgs> args(new NavigationArgs(uri, user_initiated, next_navigation_++));
  for (const auto& handler : navigation_starting_.current()) handler->Invoke(this, args.get());
  return args->cancelled();
}

// Returns before any handler has run; the navigation is offered from posted work. An address
// without "://", such as "index.html", is refused at once.
HRESULT WebViewObject::Navigate(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (auto failure = Runtime::get().fault("navigate")) return *failure;
  const std::string address = narrow(uri);
  if (address.find("://") == std::string::npos) return E_INVALIDARG;
  // Keeps the view alive until the posted work has run, even if the host releases it first.
  Ref<WebViewObject> self = Ref<WebViewObject>::borrow(this);
  Runtime::get().post([self, address] {
    const bool cancelled = self->offer_navigation(address, false);
    Runtime::get().send({{"type", "navigation_starting"}, {"uri", address}, {"by", "host"}, {"cancelled", cancelled}});
    if (cancelled) return;
    // The source changes only for a navigation that was allowed.
    self->source_ = address;
    // The settings are read when the work runs, so switches turned just after Navigate returned
    // are still included.
    Runtime::get().send({{"type", "navigate"}, {"uri", address}, {"settings", self->settings_->values()}});
  });
  return S_OK;
}

HRESULT WebViewObject::add_NavigationStarting(NavigationStartingHandler* handler, EventRegistrationToken* token) {
  if (auto failure = Runtime::get().fault("add_navigation_starting")) return *failure;
  return navigation_starting_.add(handler, token);
}

HRESULT WebViewObject::add_FrameNavigationStarting(NavigationStartingHandler* handler, EventRegistrationToken* token) {
  if (auto failure = Runtime::get().fault("add_frame_navigation_starting")) return *failure;
  return frame_navigation_starting_.add(handler, token);
}

// The handler is optional, but one without the right interface is refused before any fault is used
// or the driver is told. "add_script" fails the call, "script_added" the completion.
HRESULT WebViewObject::AddScriptToExecuteOnDocumentCreated(LPCWSTR script, ScriptAddedHandler* handler) {
  if (!script) return E_INVALIDARG;
  Ref<ScriptAddedHandler> completed;
  if (handler && !(completed = own_handler(handler, kScriptAddedHandler))) return E_NOINTERFACE;
  if (auto failure = Runtime::get().fault("add_script")) return *failure;
  const std::string id = std::to_string(next_script_++);
  const auto failure = Runtime::get().fault("script_added");
  // After a planned "script_added" fault the driver does not get the script, in line with the
  // failure that the handler will see.
  if (!failure) Runtime::get().send({{"type", "add_script"}, {"id", id}, {"script", narrow(script)}});
  if (!completed) return S_OK;
  // The id string passed to Invoke lasts only for that call, so the host has to copy it if it
  // wants to remove the script later.
  Runtime::get().post([completed, id, failure] {
    if (failure)
      completed->Invoke(*failure, nullptr);
    else
      completed->Invoke(S_OK, widen(id).c_str());
  });
  return S_OK;
}

HRESULT WebViewObject::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
  if (!id) return E_INVALIDARG;
  Runtime::get().send({{"type", "remove_script"}, {"id", narrow(id)}});
  return S_OK;
}

HRESULT WebViewObject::PostWebMessageAsJson(LPCWSTR json) {
  if (!json) return E_INVALIDARG;
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // With exceptions turned off, malformed text gives a discarded value, so the host gets an error
  // code and no exception crosses the COM call.
  const auto parsed = nlohmann::json::parse(narrow(json), nullptr, false);
  if (parsed.is_discarded()) return E_INVALIDARG;
  Runtime::get().send({{"type", "post"}, {"data", parsed}});
  return S_OK;
}

// The text goes out as a JSON string and is not parsed: {"a":1} posted here arrives as text, while
// PostWebMessageAsJson would deliver an object.
HRESULT WebViewObject::PostWebMessageAsString(LPCWSTR text) {
  if (!text) return E_INVALIDARG;
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  Runtime::get().send({{"type", "post"}, {"data", narrow(text)}});
  return S_OK;
}

HRESULT WebViewObject::add_WebMessageReceived(WebMessageReceivedHandler* handler, EventRegistrationToken* token) {
  if (auto failure = Runtime::get().fault("add_web_message_received")) return *failure;
  return web_message_received_.add(handler, token);
}

// Gives the host's own process id, since this code runs inside the host.
HRESULT WebViewObject::get_BrowserProcessId(UINT32* id) {
  if (!id) return E_POINTER;
  *id = GetCurrentProcessId();
  return S_OK;
}

HRESULT WebViewObject::add_NewWindowRequested(NewWindowRequestedHandler* handler, EventRegistrationToken* token) {
  if (auto failure = Runtime::get().fault("add_new_window_requested")) return *failure;
  return new_window_requested_.add(handler, token);
}

HRESULT WebViewObject::add_WebResourceRequested(WebResourceRequestedHandler* handler, EventRegistrationToken* token) {
  if (auto failure = Runtime::get().fault("add_web_resource_requested")) return *failure;
  return web_resource_requested_.add(handler, token);
}

// Filters add up, and one that matches is enough for a request to reach the handlers. The driver
// is told of each one.
HRESULT WebViewObject::AddWebResourceRequestedFilter(LPCWSTR uri, INT32 context) {
  if (!uri) return E_INVALIDARG;
  if (auto failure = Runtime::get().fault("filter")) return *failure;
  filters_.emplace_back(narrow(uri), context);
  Runtime::get().send({{"type", "filter"}, {"uri", narrow(uri)}, {"context", context}});
  return S_OK;
}

// Pattern and context must both equal those given when the filter was added. All equal entries go
// at once, and finding none is no error.
HRESULT WebViewObject::RemoveWebResourceRequestedFilter(LPCWSTR uri, INT32 context) {
  if (!uri) return E_INVALIDARG;
  std::erase(filters_, std::pair{narrow(uri), context});
  return S_OK;
}

// Context 0 in a filter stands for any type. The pair "*.js" and 6 lets "a/b.js" through as a
// script, but not as a fetch, which is 8.
bool WebViewObject::filtered(const std::string& uri, INT32 context) const {
  for (const auto& [pattern, wanted] : filters_)
    if ((wanted == 0 || wanted == context) && wildcard_match(pattern, uri)) return true;
  return false;
}

// Sends exactly one answer for each request, under its `rid`: cancelled, a response, or
// unanswered. A navigation marked as `offered` skips the navigation handlers, so they are not
// asked twice.
void WebViewObject::on_page_request(const nlohmann::json& message) {
  const auto rid = message.value("rid", 0);
  const std::string uri = message.value("uri", "");
  nlohmann::json answer{{"type", "response"}, {"rid", rid}, {"uri", uri}};
  // A navigation the page started is the host's to allow first.
  if (message.value("navigation", false) && !message.value("offered", false)) {
    // The driver hears the outcome in a message of its own, ahead of the answer to the request.
    const bool cancelled = offer_navigation(uri, message.value("userInitiated", true));
    Runtime::get().send({{"type", "navigation_starting"}, {"uri", uri}, {"by", "page"}, {"cancelled", cancelled}});
    if (cancelled) {
      answer["cancelled"] = true;
      return Runtime::get().send(answer);
    }
    source_ = uri;
  }
  const INT32 context = context_of(message.value("resourceType", "other"));
  if (filtered(uri, context)) {
    Ref<ResourceRequestedArgs> args(new ResourceRequestedArgs(uri, message.value("method", "GET"), context));
    // The handlers share one argument object, so the last response put is the one served. It is
    // read straight after the loop, which is why a host has to answer inside its handler.
    for (const auto& handler : web_resource_requested_.current()) handler->Invoke(this, args.get());
    if (ResponseObject* response = args->response()) {
      answer["response"] = response->describe();
      return Runtime::get().send(answer);
    }
  }
  answer["unanswered"] = true;  // the real runtime would go to the network with it
  Runtime::get().send(answer);
}

void WebViewObject::on_page_message(const nlohmann::json& message, bool window_visible) {
  // `data` has to be present, because indexing a const JSON object does not add a missing key.
  const auto& data = message["data"];
  std::optional<std::string> text;
  if (data.is_string()) text = data.get<std::string>();
  Ref<MessageArgs> args(new MessageArgs(message.value("source", ""), data.dump(), text));
  // Sent before the handlers run, so it comes ahead of whatever they send, and also when the host
  // has switched web messages off.
  Runtime::get().send({{"type", "delivered"}, {"mid", message.value("mid", 0)}, {"windowVisible", window_visible}});
  if (!settings_->value("IsWebMessageEnabled")) return;
  for (const auto& handler : web_message_received_.current()) handler->Invoke(this, args.get());
}

// The outcome is read after the last handler. If none is registered, the driver sees `handled` and
// `newWindowGiven` as false.
void WebViewObject::on_new_window(const nlohmann::json& message) {
  Ref<NewWindowArgs> args(new NewWindowArgs(message.value("uri", "")));
  for (const auto& handler : new_window_requested_.current()) handler->Invoke(this, args.get());
  Runtime::get().send({{"type", "new_window"},
                       {"wid", message.value("wid", 0)},
                       {"handled", args->handled()},
                       {"newWindowGiven", args->new_window_given()}});
}

}  // namespace standin
