// The web-view runtime check against real registry values and folders in the
// Wine prefix, and the prompt answered through its buttons.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/wide.h"
#include "main/window/webview2/runtime_check.h"
#include "win_test_support.h"

namespace ks {
namespace {

using namespace std::chrono_literals;

// The part of the key that the three places share; each puts its own hive and prefix in front.
const std::wstring kClient = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

struct Place {
  HKEY root;
  std::wstring key;
  const char* name;
};
// Tests pick entries by index, so the order matters: 0 is the machine's 32-bit view, 1 the
// machine, 2 the user.
const Place kPlaces[] = {
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\" + kClient, "machine, 32-bit view"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\" + kClient, "machine"},
    {HKEY_CURRENT_USER, L"Software\\" + kClient, "user"},
};

// Deletes each key with everything below it. A key that is not there only gives an error code,
// which is ignored.
void clear_places() {
  for (const auto& place : kPlaces) RegDeleteTreeW(place.root, place.key.c_str());
}

// Writes exactly the characters given and adds no NUL, so a test can store an unterminated or an
// empty value. "120.0.2210.91" on its own is 13 characters and becomes 26 bytes.
void write_value(const Place& place, DWORD type, const std::wstring& bytes_as_text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(place.root, place.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"pv", 0, type, reinterpret_cast<const BYTE*>(bytes_as_text.data()),
                           static_cast<DWORD>(bytes_as_text.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void write_dword(const Place& place, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(place.root, place.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"pv", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// Both Program Files places point at scratch folders for the whole test; the
// check reads them from this process's environment.
class RuntimeCheck : public testing::Test {
 protected:
  void SetUp() override {
    clear_places();
    x86_ = std::make_unique<test::ScratchDir>("ks-pf86");
    x64_ = std::make_unique<test::ScratchDir>("ks-pf");
    // Both folders start out empty, so neither Program Files place holds a runtime until a test
    // puts one there.
    SetEnvironmentVariableW(L"ProgramFiles(x86)", x86_->path().c_str());
    SetEnvironmentVariableW(L"ProgramFiles", x64_->path().c_str());
  }
  void TearDown() override {
    clear_places();
    SetEnvironmentVariableW(L"ProgramFiles(x86)", saved_x86_.c_str());
    SetEnvironmentVariableW(L"ProgramFiles", saved_x64_.c_str());
  }
  // On success the returned length is below the buffer size. A larger value is the size that would
  // have been needed and leaves the buffer unusable, so it yields an empty string, as does an
  // unset variable.
  static std::wstring saved(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    return std::wstring(buffer, n < MAX_PATH ? n : 0);
  }
  static std::filesystem::path application(const test::ScratchDir& root) {
    return root.path() / L"Microsoft" / L"EdgeWebView" / L"Application";
  }
  static void touch(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    test::write_text_file(file, "MZ");
  }

  // Read while the fixture is being constructed, which is before SetUp redirects the variables.
  // Reading them any later would save the scratch folders instead.
  std::wstring saved_x86_ = saved(L"ProgramFiles(x86)");
  std::wstring saved_x64_ = saved(L"ProgramFiles");
  std::unique_ptr<test::ScratchDir> x86_, x64_;
};

// The baseline for the tests below: after SetUp alone the answer is no, so a later yes comes from
// what the test itself added.
TEST_F(RuntimeCheck, NothingAnywhereIsMissing) { EXPECT_FALSE(webview2::check_runtime()); }

TEST_F(RuntimeCheck, EachRegistryPlaceAcceptsOnlyUsableStrings) {
  // The 1513 characters and the NUL take 3028 bytes, so the value has to be read again with a
  // larger buffer.
  const std::wstring long_version = L"120.0.2210.91" + std::wstring(1500, L'5');  // beyond the first 2048 bytes
  const struct {
    DWORD type;
    std::wstring data;
    bool present;
    const char* what;
  } values[] = {
      {REG_SZ, std::wstring(L"120.0.2210.91\0", 14), true, "REG_SZ"},
      {REG_EXPAND_SZ, std::wstring(L"120.0.2210.91\0", 14), true, "REG_EXPAND_SZ"},
      {REG_MULTI_SZ, std::wstring(L"120.0.2210.91\0\0", 15), true, "REG_MULTI_SZ"},
      {REG_SZ, std::wstring(L"120.0.2210.91", 13), true, "REG_SZ without its NUL"},
      {REG_SZ, long_version + L'\0', true, "a value longer than the first buffer"},
      {REG_SZ, std::wstring(L"0.0.0.0\0", 8), false, "0.0.0.0"},
      {REG_SZ, std::wstring(L"0.0.0.0\0\0\0", 10), false, "0.0.0.0 with trailing NULs"},
      {REG_MULTI_SZ, std::wstring(L"0.0.0.0\0\0", 9), false, "0.0.0.0 as REG_MULTI_SZ"},
      {REG_SZ, std::wstring(L"\0", 1), false, "empty"},
      {REG_SZ, std::wstring(), false, "no bytes at all"},
      {REG_BINARY, std::wstring(L"120.0.2210.91", 13), false, "REG_BINARY"},
  };
  for (const auto& place : kPlaces) {
    for (const auto& value : values) {
      SCOPED_TRACE(std::string(place.name) + ": " + value.what);
      // Cleared in each round, or a usable value from the previous one would make the whole search
      // succeed.
      clear_places();
      write_value(place, value.type, value.data);
      // The single key is asked first, then the whole search. With just this one value present
      // both must agree.
      EXPECT_EQ(webview2::client_key_present({place.root, place.key, 0}), value.present);
      EXPECT_EQ(webview2::check_runtime(), value.present);
    }
    SCOPED_TRACE(std::string(place.name) + ": REG_DWORD");
    clear_places();
    // Not zero, so it is the type that makes it unusable and not the number.
    write_dword(place, 120);
    EXPECT_FALSE(webview2::client_key_present({place.root, place.key, 0}));
    EXPECT_FALSE(webview2::check_runtime());
  }
}

TEST_F(RuntimeCheck, AnUnusableValueDoesNotStopTheSearch) {
  // The first two places hold a value that does not count, so a yes can only come from the third.
  // Stopping at the first key that exists would give no.
  write_value(kPlaces[0], REG_SZ, std::wstring(L"0.0.0.0\0", 8));
  write_dword(kPlaces[1], 1);
  write_value(kPlaces[2], REG_SZ, std::wstring(L"120.0.2210.91\0", 14));
  EXPECT_TRUE(webview2::check_runtime());

  clear_places();
  write_value(kPlaces[2], REG_SZ, std::wstring(L"0.0.0.0\0", 8));
  // Now the only registry value is unusable, and the search has to go on to the folders.
  touch(application(*x64_) / L"120.0.2210.91" / L"msedgewebview2.exe");
  EXPECT_TRUE(webview2::check_runtime());
}

TEST_F(RuntimeCheck, KeyWithoutVersionValueIsAbsent) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(kPlaces[2].root, kPlaces[2].key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // One letter and its NUL are four bytes. The key exists and holds a value, just not the one that
  // is looked up.
  RegSetValueExW(key, L"name", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
  RegCloseKey(key);
  EXPECT_FALSE(webview2::client_key_present({kPlaces[2].root, kPlaces[2].key, 0}));
  EXPECT_FALSE(webview2::check_runtime());
}

TEST_F(RuntimeCheck, FolderPlacesCountOnlyTheExecutableOneLevelDown) {
  const struct {
    bool in_x86;
    std::filesystem::path relative;
    bool as_folder;
    bool present;
    const char* what;
  } cases[] = {
      {true, L"120.0.2210.91\\msedgewebview2.exe", false, true, "32-bit Program Files"},
      {false, L"120.0.2210.91\\msedgewebview2.exe", false, true, "64-bit Program Files"},
      {false, L"120.0.2210.91\\msedgewebview2.exe", true, false, "a folder named like the executable"},
      {true, L"msedgewebview2.exe", false, false, "the executable in Application itself"},
      {false, L"120.0\\2210\\msedgewebview2.exe", false, false, "the executable two levels down"},
      {true, L"120.0.2210.91\\MsEdgeWebView2.exe", false, true, "the name in other letter cases"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the tree below is removed, in both places, because the environment variables still
    // point at the scratch folders. What remains is the file of the current case.
    std::filesystem::remove_all(x86_->path() / L"Microsoft");
    std::filesystem::remove_all(x64_->path() / L"Microsoft");
    const auto target = application(c.in_x86 ? *x86_ : *x64_) / c.relative;
    if (c.as_folder)
      std::filesystem::create_directories(target);
    else
      touch(target);
    EXPECT_EQ(webview2::check_runtime(), c.present);
  }
}

TEST_F(RuntimeCheck, UnsetVariablesAndUnlistableFoldersAreSkipped) {
  touch(application(*x64_) / L"120.0.2210.91" / L"msedgewebview2.exe");
  SetEnvironmentVariableW(L"ProgramFiles(x86)", nullptr);
  EXPECT_TRUE(webview2::check_runtime());

  // Application as a file cannot be listed: that place is simply not it.
  std::filesystem::create_directories(x86_->path() / L"Microsoft" / L"EdgeWebView");
  test::write_text_file(application(*x86_), "not a folder");
  SetEnvironmentVariableW(L"ProgramFiles(x86)", x86_->path().c_str());
  EXPECT_TRUE(webview2::check_runtime());
  // The runtime in the 64-bit place is still on disk but can no longer be reached, and the other
  // place has a file where the folder should be. The change from yes to no also shows that the
  // earlier answers came from this variable.
  SetEnvironmentVariableW(L"ProgramFiles", nullptr);
  EXPECT_FALSE(webview2::check_runtime());
}

// --- The prompt, shown by the real setup on a machine without the runtime ---

// Wine's classes root shows the machine's classes only, so the handler is swapped there and put back.
constexpr wchar_t kHttpsHandler[] = L"Software\\Classes\\https\\shell\\open\\command";

// A null value name means the key's default value. RegGetValueW always terminates the text, so the
// buffer can be read as a string. Nothing is returned when the key or value is missing, has
// another type or does not fit, and TearDown uses that to choose between restoring and deleting.
std::optional<std::wstring> default_value(HKEY root, const wchar_t* path) {
  wchar_t buffer[2048];
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, path, nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(buffer);
}

// Creates the key along with missing parents, so it works where no handler was registered before.
void set_default_value(HKEY root, const wchar_t* path, const std::wstring& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// The message box of the given process, once it is shown.
HWND wait_for_box(DWORD process_id, HANDLE process) {
  // About a minute in all: 600 rounds with a pause of 100 ms.
  for (int i = 0; i < 600; ++i) {
    // Carries the process id into the callback and the window out of it. The callback must not
    // capture anything, or it could not be passed as a plain function pointer.
    struct Search {
      DWORD pid;
      HWND found;
    } search{process_id, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
          auto* s = reinterpret_cast<Search*>(context);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          wchar_t class_name[16] = {};
          GetClassNameW(window, class_name, 16);
          // "#32770" is the system's class for dialogs, message boxes included. The owner is
          // checked as well, since another program may have a dialog open, and so is visibility,
          // since the box exists shortly before it is shown.
          if (owner == s->pid && std::wstring(class_name) == L"#32770" && IsWindowVisible(window)) {
            s->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    // A zero timeout only asks whether the process has ended. If it has, no box can appear any
    // more and waiting out the minute would be pointless.
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return nullptr;
    std::this_thread::sleep_for(100ms);
  }
  return nullptr;
}

std::wstring text_of(HWND window) {
  wchar_t buffer[1024] = {};
  GetWindowTextW(window, buffer, 1024);
  return buffer;
}

class MissingRuntimePrompt : public RuntimeCheck {
 protected:
  void SetUp() override {
    RuntimeCheck::SetUp();
    log_ = join(x64_->path(), "opened.json");
    // The download page goes to whatever handles https: here a program that writes down its arguments.
    browser_ = default_value(HKEY_LOCAL_MACHINE, kHttpsHandler);
    // Comes after the old command has been read, or that would be lost. The shell puts the address
    // in place of %1; the quotes keep a program path with spaces together and the address a single
    // argument.
    set_default_value(HKEY_LOCAL_MACHINE, kHttpsHandler,
                      L"\"" + test::fixture("ks-echo-args.exe").native() + L"\" \"%1\"");
  }
  void TearDown() override {
    if (browser_)
      set_default_value(HKEY_LOCAL_MACHINE, kHttpsHandler, *browser_);
    else
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, kHttpsHandler);
    RuntimeCheck::TearDown();
  }

  // Starts the setup, checks its box and presses `button`; returns the exit status.
  DWORD answer_prompt(int button) {
    test::RunOptions options;
    options.env[L"KS_ECHO_ARGS_LOG"] = log_.native();
    const HANDLE process = test::start(test::demo_setup_exe(), {}, options);
    // The function returns a value, so ASSERT cannot be used in it. The 0 returned below differs
    // from the expected status 3, which makes the calling test fail as well.
    EXPECT_TRUE(process);
    if (!process) return 0;
    const HWND box = wait_for_box(GetProcessId(process), process);
    EXPECT_TRUE(box) << "no message box appeared";
    if (box) {
      // The same prefix gives the test and the setup the same UI language.
      const std::string lang = (GetUserDefaultUILanguage() & 0x3FF) == 0x1F ? "tr" : "en";
      // The low ten bits of a language id are the primary language: 0x041F gives 0x1F, which is
      // Turkish, whatever the region. Other languages get the English texts.
      EXPECT_EQ(from_wide(text_of(box)), lang == "tr" ? "Korvena Reza" : "Korvena Dazed");
      const std::string expected_text =
          lang == "tr"
              ? "Kurulum ekranı için Microsoft Edge WebView2 gerekiyor; bu bilgisayarda bulunamadı.\n\n"
                "Microsoft'un indirme sayfası açılsın mı? Kurduktan sonra bu dosyayı yeniden çalıştırın."
              : "Setup needs Microsoft Edge WebView2, which was not found on this computer.\n\n"
                "Open Microsoft's download page? After installing it, run this file again.";
      wchar_t text[1024] = {};
      // Message boxes give their text control the id 0xFFFF.
      GetDlgItemTextW(box, 0xFFFF, text, 1024);
      EXPECT_EQ(from_wide(text), expected_text);
      EXPECT_TRUE(GetDlgItem(box, IDYES));
      EXPECT_TRUE(GetDlgItem(box, IDNO));
      EXPECT_FALSE(GetDlgItem(box, IDOK));
      // Posted, because a sent click would block this process until the setup had finished
      // handling it.
      PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
    }
    // If the setup does not end within 30 seconds it is terminated and this value is returned,
    // which can never be taken for the expected 3.
    DWORD status = STILL_ACTIVE;
    if (WaitForSingleObject(process, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(process, &status);
    else TerminateProcess(process, 99);
    CloseHandle(process);
    return status;
  }

  // Looks ten times a second and returns as soon as there is text. When nothing is ever written
  // the full time passes, so a page opened late would still be noticed.
  std::string opened(std::chrono::milliseconds wait) {
    std::string text;
    for (auto waited = 0ms; waited < wait && text.empty(); waited += 100ms) {
      std::this_thread::sleep_for(100ms);
      text = test::read_text_file(log_);
    }
    return text;
  }

  std::filesystem::path log_;
  std::optional<std::wstring> browser_;
};

TEST_F(MissingRuntimePrompt, NoEndsWithThreeAndOpensNothing) {
  EXPECT_EQ(answer_prompt(IDNO), 3u);
  // Empty text after three seconds means that the handler was not started.
  EXPECT_EQ(opened(3s), "");
}

TEST_F(MissingRuntimePrompt, YesHandsTheDownloadPageToTheShellAndEndsWithThree) {
  EXPECT_EQ(answer_prompt(IDYES), 3u);
  // The shell starts the handler as a process of its own, which may write its log only after the
  // setup has ended, hence the longer wait.
  const std::string record = opened(20s);
  // The closing bracket is part of the search, so the address has to be the one and only argument.
  EXPECT_NE(record.find(R"("args":["https://developer.microsoft.com/microsoft-edge/webview2/"])"), std::string::npos)
      << record;
}

}  // namespace
}  // namespace ks
