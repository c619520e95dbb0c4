// The window road of the real setup, on a machine where the runtime is registered but cannot be
// started (Wine has none): no window ever shows, standard error gets the
// diagnostic line in the user's language (English here), the log its English
// line, and the status is 101.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "core/wide.h"
#include "win_test_support.h"

namespace ks {
namespace {

using namespace std::chrono_literals;

// Both keys sit under HKEY_CURRENT_USER and end in the same client GUID: Clients holds the version
// that makes the runtime look present, ClientState the folder it is loaded from. Setting the first
// without the second, or both with an empty folder, gives the two failures tested below.
const std::wstring kClientKey = L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
const std::wstring kClientState =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// A failed ASSERT_EQ leaves only this helper, so the calling test records the failure but runs on.
void set_string(const std::wstring& path, const wchar_t* name, const std::wstring& value, REGSAM view = 0) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // REG_SZ data is counted in bytes with its terminating null: "120.0.2210.91" is 13 characters,
  // so (13 + 1) * 2 = 28 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Each test starts with a version registered and no folder; a test that wants a folder adds it
// itself.
class BrokenRuntime : public testing::Test {
 protected:
  void SetUp() override {
    clear();
    set_string(kClientKey, L"pv", L"120.0.2210.91");  // present, as far as the check can tell
  }
  void TearDown() override { clear(); }
  // Results are ignored because either key may be absent. The state key is deleted in the 32-bit
  // view, the one the test writes it in.
  static void clear() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kClientKey.c_str());
    RegDeleteKeyExW(HKEY_CURRENT_USER, kClientState.c_str(), KEY_WOW64_32KEY, 0);
  }

  // Runs the setup to its end, watching for any visible window of the setup.
  test::Process run_setup(bool& window_shown) {
    // Shared by two threads, hence atomic. The watcher polls about every 20 ms until done is set,
    // and seen is read only after the join.
    std::atomic<bool> done = false, seen = false;
    std::thread watcher([&] {
      while (!done) {
        for (const wchar_t* title : {L"Korvena Dazed Setup", L"Korvena Reza Zavivedi", L"Korvena Dazed", L"Korvena Reza"}) {
          const HWND window = FindWindowW(nullptr, title);
          if (window && IsWindowVisible(window)) seen = true;
        }
        std::this_thread::sleep_for(20ms);
      }
    });
    test::RunOptions options;
    options.capture = true;
    options.timeout = 60s;
    test::Process process = test::run(test::demo_setup_exe(), {"/LOG=" + display(log_)}, options);
    done = true;
    watcher.join();
    window_shown = seen;
    return process;
  }

  std::string read_log() const { return test::read_text_file(log_); }

  test::ScratchDir scratch_{"ks-broken-runtime"};
  // Must stay declared after scratch_, whose path its initializer uses.
  const std::filesystem::path log_ = scratch_.path() / L"kurulum.log";
};

TEST_F(BrokenRuntime, UnregisteredFolderEndsWith101AndTheDiagnostic) {
  // Starts as true so that the check below passes only if run_setup really stored its result.
  bool shown = true;
  const auto process = run_setup(shown);
  ASSERT_TRUE(process.finished);
  EXPECT_EQ(process.exit_code, 101u);
  EXPECT_FALSE(shown);
  EXPECT_EQ(process.err,
            "the setup window could not be opened: The Microsoft Edge WebView2 runtime's folder is not registered\n");
  EXPECT_EQ(process.out, "");
  const std::string log = read_log();
  EXPECT_NE(log.find("failed: the setup window could not be opened: no WebView2 runtime folder is registered"),
            std::string::npos)
      << log;
}

TEST_F(BrokenRuntime, MissingDllEndsWith101NamingIt) {
  // This folder is only named in the registry, never created, so loading the DLL from it fails
  // with error 126, module not found.
  const auto folder = join(scratch_.path(), "120.0.2210.91");
  set_string(kClientState, L"EBWebView", folder.native(), KEY_WOW64_32KEY);
  bool shown = true;
  const auto process = run_setup(shown);
  ASSERT_TRUE(process.finished);
  EXPECT_EQ(process.exit_code, 101u);
  EXPECT_FALSE(shown);
  const std::string dll = display(join(folder, "EBWebView\\x64\\EmbeddedBrowserWebView.dll"));
  // rfind with position 0 matches only at the start, making this a prefix check.
  EXPECT_EQ(process.err.rfind("the setup window could not be opened: " + dll + " could not be loaded (", 0), 0u)
      << process.err;
  EXPECT_TRUE(process.err.ends_with("(os error 126))\n")) << process.err;
  const std::string log = read_log();
  EXPECT_NE(log.find("failed: the setup window could not be opened: could not load the WebView2 runtime " + dll +
                     ": Windows error 126 (0x0000007E)"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace ks
