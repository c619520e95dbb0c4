// The installer window without a web view (Wine has no WebView2 runtime): its
// size, frame, centring and background, the close guard, the window shell's
// requests, and the runtime loader's failures.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellscalingapi.h>

#include <thread>

#include "core/wide.h"
#include "main/window/page_window.h"
#include "main/window/webview2/loader.h"
#include "win_test_support.h"

namespace ks {
namespace {

// Handles what is already queued without waiting for more.
void pump() {
  // A null window takes messages for any window of this thread, and PeekMessageW returns at once
  // when the queue is empty, so a test can settle pending work without blocking.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // PM_REMOVE has already taken the quit message out, so it is posted again with the same
      // status. The return has to follow directly: another turn of the loop would fetch the new
      // quit message, post it again and never end.
      PostQuitMessage(static_cast<int>(message.wParam));  // leave it for run()
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Effective DPI of the monitor at the origin, which is the primary one. The answer depends on the
// DPI awareness of the process: an unaware process is told 96 whatever the real scale is, so
// awareness has to be set before this is called.
UINT primary_dpi() {
  UINT x = 96, y = 96;
  GetDpiForMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), MDT_EFFECTIVE_DPI, &x, &y);
  return x;
}

// Unwraps the result of create() into a plain pointer. A failure is recorded here but does not end
// the calling test, which gets null and must check it before use. The default flag reports "not
// busy", so a close request is accepted.
std::unique_ptr<PageWindow> make_window(bool passive, PageWindow::BusyFlag busy = [] { return false; }) {
  auto window = PageWindow::create("KorvenaSetupWindow", "Korvena Dazed Setup", passive, Language::english, "Korvena Dazed",
                                   std::move(busy));
  EXPECT_TRUE(window) << (window ? "" : log_text(window.error()));
  return window ? std::move(*window) : nullptr;
}

TEST(PageWindow, IsCreatedHiddenBorderlessAndCentredAtItsLogicalSize) {
  // Has to come before the DPI is read and before the first window is made, or sizes would be
  // measured in virtualised pixels. The setting belongs to the process and stays in force for the
  // tests that run after this one.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const UINT dpi = primary_dpi();
  MONITORINFO monitor{sizeof monitor};
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);

  for (const bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "normal");
    const auto page = make_window(passive);
    ASSERT_TRUE(page);
    const HWND window = page->handle();
    EXPECT_FALSE(IsWindowVisible(window));

    // Logical sizes are scaled from 96 DPI with rounding. At 144 DPI the normal 600 by 440 becomes
    // 900 by 660, and the passive 440 by 172 becomes 660 by 258.
    const int width = MulDiv(passive ? 440 : 600, dpi, 96), height = MulDiv(passive ? 172 : 440, dpi, 96);
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    EXPECT_EQ(outer.right - outer.left, width);
    EXPECT_EQ(outer.bottom - outer.top, height);
    // No frame and no title bar: the client area is the whole window.
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);
    const RECT& area = monitor.rcWork;
    // Midpoints are compared within the work area, which leaves out the taskbar. One pixel of
    // slack is needed because an odd remainder cannot be halved: in an area 1023 wide, a 600 wide
    // window starts at 211 or 212, so its centre is 511 or 512 against 511.5.
    EXPECT_NEAR((outer.left + outer.right) / 2.0, (area.left + area.right) / 2.0, 1.0);
    EXPECT_NEAR((outer.top + outer.bottom) / 2.0, (area.top + area.bottom) / 2.0, 1.0);

    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);

    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Korvena Dazed Setup");

    LOGBRUSH brush{};
    // The brush hangs on the window class, not on the window. If the class had no brush, the
    // zeroed structure would stay black, which differs from the near-black expected here, so the
    // comparison would still fail.
    GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND)), sizeof brush, &brush);
    EXPECT_EQ(brush.lbColor, RGB(0x09, 0x09, 0x0B));
  }
}

TEST(PageWindow, CannotBeResizedOrMaximisedButCanBeMinimised) {
  const auto page = make_window(false);
  ASSERT_TRUE(page);
  const HWND window = page->handle();
  RECT before;
  // The right and bottom of a window rectangle lie one past its last pixel, hence the minus one
  // for the lower corner below.
  GetWindowRect(window, &before);
  // The edges and corners are client area, so the system offers no sizing there.
  for (const POINT at : {POINT{before.left, before.top}, POINT{before.right - 1, before.bottom - 1},
                         POINT{before.left, (before.top + before.bottom) / 2}})
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), HTCLIENT);

  page->show_and_focus();
  pump();
  ASSERT_TRUE(IsWindowVisible(window));
  // Sent straight to the window procedure, so the command arrives even though there is no maximise
  // box to click. It has been handled when the call returns; pump() then takes care of anything it
  // left in the queue.
  SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  pump();
  EXPECT_FALSE(IsZoomed(window));
  RECT after;
  GetWindowRect(window, &after);
  // Not being zoomed is not enough: the window could still have been enlarged, so the width is
  // compared too.
  EXPECT_EQ(after.right - after.left, before.right - before.left);

  SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  pump();
  EXPECT_TRUE(IsIconic(window));
  // `ready` on a minimised window brings it back.
  page->show_and_focus();
  pump();
  // A minimised window still counts as visible, so IsWindowVisible alone would not prove that it
  // was restored.
  EXPECT_FALSE(IsIconic(window));
  EXPECT_TRUE(IsWindowVisible(window));
}

TEST(PageWindow, CloseRequestsAreRefusedWhileBusy) {
  // Declared before the page so that it outlives the callback that refers to it. Its value changes
  // between the two close requests, so the window has to ask again each time instead of keeping
  // the first answer.
  std::atomic<bool> busy = true;
  const auto page = make_window(false, [&busy] { return busy.load(); });
  ASSERT_TRUE(page);
  const HWND window = page->handle();
  SendMessageW(window, WM_CLOSE, 0, 0);
  pump();
  EXPECT_TRUE(IsWindow(window));

  busy = false;
  // Posted, not sent: the request waits in the queue until run() fetches it. A sent one would be
  // handled before the loop had started.
  PostMessageW(window, WM_CLOSE, 0, 0);
  const auto outcome = page->run();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(outcome.failure);
}

TEST(PageWindow, ExitEndsTheLoopWithItsStatusFromAnyThread) {
  const auto page = make_window(false);
  ASSERT_TRUE(page);
  // The worker may get ahead of run(), so an exit() that arrives before the loop starts must not
  // be lost, and neither may one from a thread that does not own the window.
  std::thread worker([&] {
    // No page yet: messages for it are dropped, not delivered elsewhere.
    for (int i = 0; i < 50; ++i) page->post_to_page(R"({"event":"progress","payload":{"step":"files","value":0.5}})");
    page->exit(7);
  });
  const auto outcome = page->run();
  // The loop can end while the worker is still returning from exit(). Joining here keeps the page,
  // which the worker uses by reference, alive until the thread is done.
  worker.join();
  EXPECT_EQ(outcome.status, 7);
  EXPECT_FALSE(outcome.failure);
  EXPECT_FALSE(IsWindow(page->handle()));
}

// --- The loader: a runtime that is registered but cannot be started ---

const std::wstring kClientState =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Registrations go into the real registry hives, so they are deleted both before and after each
// test; one left behind would change what the next test finds.
class RuntimeLoader : public testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  // Uses the same 32-bit view as register_folder(), otherwise it would miss the keys written
  // there. An absent key is the usual case, so the result is ignored.
  static void clear() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      RegDeleteKeyExW(root, kClientState.c_str(), KEY_WOW64_32KEY, 0);
  }
  // Creates the key or opens the existing one, so a second call for the same root replaces the
  // folder. The return type must be void because ASSERT_EQ leaves the function with a plain
  // return, which ends this helper but not the calling test.
  static void register_folder(HKEY root, const std::filesystem::path& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, kClientState.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const std::wstring text = folder.native();
    // The size is in bytes and includes the terminating NUL.
    RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  test::ScratchDir scratch_{"ks-runtime"};
};

TEST_F(RuntimeLoader, FindsTheRegisteredDllMachineWideFirst) {
  EXPECT_EQ(user_text(webview2::find_runtime_dll().error(), ks::Language::turkish), "Microsoft Edge WebView2 çalışma ortamının klasörü kayıtlı değil");

  const auto user = join(scratch_.path(), "user\\120.0.2210.91");
  register_folder(HKEY_CURRENT_USER, user);
  // No library exists on disk in this test. The answer is the registered folder with the fixed
  // path below it appended.
  EXPECT_EQ(webview2::find_runtime_dll().value(), join(user, "EBWebView\\x64\\EmbeddedBrowserWebView.dll"));

  const auto machine = join(scratch_.path(), "machine\\121.0.2277.83");
  register_folder(HKEY_LOCAL_MACHINE, machine);
  EXPECT_EQ(webview2::find_runtime_dll().value(), join(machine, "EBWebView\\x64\\EmbeddedBrowserWebView.dll"));

  // Older than the oldest runtime the interface works with: the user's one is taken.
  register_folder(HKEY_LOCAL_MACHINE, join(scratch_.path(), "machine\\85.0.564.44"));
  EXPECT_EQ(webview2::find_runtime_dll().value(), join(user, "EBWebView\\x64\\EmbeddedBrowserWebView.dll"));
}

TEST_F(RuntimeLoader, PrefersARuntimeThatIsThereOverAStaleRegistration) {
  const auto dll_in = [](const std::filesystem::path& folder) {
    return join(folder, "EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  };
  // Two bytes are enough, as this test only looks for the file and does not load it.
  const auto place = [](const std::filesystem::path& dll) {
    std::filesystem::create_directories(dll.parent_path());
    test::write_text_file(dll, "MZ");
  };
  const auto stale = join(scratch_.path(), "machine\\121.0.2277.83");  // its library is gone
  const auto user = join(scratch_.path(), "user\\120.0.2210.91");
  register_folder(HKEY_LOCAL_MACHINE, stale);
  register_folder(HKEY_CURRENT_USER, user);
  EXPECT_EQ(webview2::find_runtime_dll().value(), dll_in(stale));  // nothing there: the first is named
  place(dll_in(user));
  EXPECT_EQ(webview2::find_runtime_dll().value(), dll_in(user));

  // A folder whose name is not a version is no registration at all.
  register_folder(HKEY_CURRENT_USER, join(scratch_.path(), "user\\current"));
  place(dll_in(join(scratch_.path(), "user\\current")));
  // The user key now names "current", so its library is ignored although it exists, and the one
  // under 120.0.2210.91 is no longer registered. That leaves the machine's registration, whose
  // file is still missing.
  EXPECT_EQ(webview2::find_runtime_dll().value(), dll_in(stale));

  // Unregistered runtimes under Program Files count as the runtime check counts them: the newest first.
  clear();
  wchar_t saved[MAX_PATH] = L"";
  const DWORD saved_length = GetEnvironmentVariableW(L"ProgramFiles", saved, MAX_PATH);
  const auto application = join(scratch_.path(), "pf\\Microsoft\\EdgeWebView\\Application");
  SetEnvironmentVariableW(L"ProgramFiles", join(scratch_.path(), "pf").c_str());
  // By plain text order "not-a-version" would come last, after both numbers. Expecting
  // 120.0.2210.91 shows that the folder name has to parse as a version before it is compared.
  for (const char* version : {"119.0.2151.58", "120.0.2210.91", "not-a-version"})
    place(dll_in(join(application, version)));
  const auto found = webview2::find_runtime_dll();
  // Put back before the result is judged, so a failing check cannot leave the variable pointing at
  // the scratch folder. A length of zero stands for "was not set", and null removes the variable
  // again.
  SetEnvironmentVariableW(L"ProgramFiles", saved_length ? saved : nullptr);
  EXPECT_EQ(found.value(), dll_in(join(application, "120.0.2210.91")));
}

TEST_F(RuntimeLoader, AMissingOrBrokenDllIsAnErrorNamingIt) {
  const auto folder = join(scratch_.path(), "120.0.2210.91");
  register_folder(HKEY_CURRENT_USER, folder);
  const auto dll = join(folder, "EBWebView\\x64\\EmbeddedBrowserWebView.dll");

  auto page = make_window(false);
  ASSERT_TRUE(page);
  auto started = page->start_web_view(join(scratch_.path(), "profile"));
  ASSERT_FALSE(started);
  const std::string turkish = user_text(started.error(), ks::Language::turkish);
  // Searching backwards from position 0 can only match at the start, so this is a "begins with"
  // test. The text in the middle comes from the system and varies with its language; only the two
  // ends are fixed.
  EXPECT_EQ(turkish.rfind(display(dll) + " yüklenemedi (", 0), 0u) << turkish;
  // Windows error 126 means that the module was not found. The first bracket closes the error
  // number, the second the one opened after the verb.
  EXPECT_TRUE(turkish.ends_with("(os error 126))")) << turkish;
  // The same failure on an English screen and in the log.
  const std::string english = user_text(started.error(), Language::english);
  EXPECT_EQ(english.rfind(display(dll) + " could not be loaded (", 0), 0u) << english;
  EXPECT_TRUE(english.ends_with("(os error 126))")) << english;
  EXPECT_EQ(log_text(started.error()).rfind("could not load the WebView2 runtime " + display(dll) + ": Windows error 126", 0),
            0u)
      << log_text(started.error());

  std::filesystem::create_directories(dll.parent_path());
  test::write_text_file(dll, "not a library");
  // The same page is started a second time, so a failed start must leave it usable. The file now
  // exists but is no library; only the beginning of the message is compared, which leaves the
  // error number open.
  started = page->start_web_view(join(scratch_.path(), "profile"));
  ASSERT_FALSE(started);
  EXPECT_EQ(user_text(started.error(), ks::Language::turkish).rfind(display(dll) + " yüklenemedi (", 0), 0u) << user_text(started.error(), ks::Language::turkish);
  EXPECT_FALSE(IsWindowVisible(page->handle()));
}

}  // namespace
}  // namespace ks
