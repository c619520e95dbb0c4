// Finding and closing the running application with real processes and windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/wide.h"
#include "machine_support.h"
#include "sys/running_app.h"
#include "win_test_support.h"

namespace ks {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two copies of one program share a file name but lie in different folders, so a search by name
// alone would confuse them. The paths are built from the scratch folder and must be declared after
// it.
class RunningApp : public ::testing::Test {
 protected:
  test::ScratchDir scratch{"ks-running app"};
  fs::path installed = scratch.path() / L"Korvena Reza" / L"korvena-zari.exe";
  fs::path elsewhere = scratch.path() / L"başka" / L"korvena-zari.exe";
  std::vector<unique_handle> started;

  void SetUp() override {
    for (const auto& copy : {installed, elsewhere}) {
      fs::create_directories(copy.parent_path());
      fs::copy_file(test::sample_app(), copy);
    }
  }
  void TearDown() override {
    // Runs for copies that have already ended too, where terminating simply fails. Termination is
    // asynchronous, hence the wait: Windows does not let the file of a running program be deleted.
    for (auto& process : started) {
      TerminateProcess(process.get(), 99);
      WaitForSingleObject(process.get(), 5000);
    }
  }
  // Starts a copy and waits until its window can receive WM_CLOSE.
  HANDLE launch(const fs::path& exe, bool ignore_close = false) {
    test::RunOptions options;
    if (ignore_close) options.env[L"KS_SAMPLE_IGNORE_CLOSE"] = L"1";
    // The vector owns the handle, so callers use the returned one without closing it. It stays
    // valid when the vector grows, because moving the owner does not change the handle.
    started.emplace_back(test::start(exe, {}, options));
    HANDLE process = started.back().get();
    EXPECT_TRUE(process);
    const DWORD pid = GetProcessId(process);
    EXPECT_TRUE(test::wait_until([&] { return test::has_visible_window(pid); }, 30s));
    return process;
  }
};

TEST_F(RunningApp, FoundByPathKeyOnlyInItsOwnFolder) {
  const DWORD pid = GetProcessId(launch(installed));
  const DWORD other_pid = GetProcessId(launch(elsewhere));

  std::wstring slashes = installed.native();
  std::ranges::replace(slashes, L'\\', L'/');
  std::wstring upper = installed.native();
  CharUpperW(upper.data());
  // In order: as created, with forward slashes, in capitals, and with two trailing separators.
  // Each has to give exactly one process, so the running namesake must not appear.
  const fs::path spellings[] = {installed, slashes, upper, installed.native() + L"\\\\"};
  for (const auto& spelling : spellings)
    EXPECT_EQ(find_running_app(spelling), std::vector<std::uint32_t>{pid}) << display(spelling);

  EXPECT_EQ(find_running_app(elsewhere), std::vector<std::uint32_t>{other_pid});
  EXPECT_TRUE(find_running_app(scratch.path() / L"korvena-zari.exe").empty());
  // A drive root has no file name to look for. It must match nothing, and closing it counts as
  // success.
  EXPECT_TRUE(find_running_app(L"C:\\").empty());
  EXPECT_TRUE(close_running_app(L"C:\\", 5));
}

// The same file under another name: here the installed copy started through
// Wine's drive of the host's root instead of its C: path.
TEST_F(RunningApp, FoundByFileIdentityThroughAnotherDriveLetter) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  // This export exists only in Wine, so on real Windows the assertion below ends the test.
  const auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  ASSERT_TRUE(unix_name);
  char* host = unix_name(installed.c_str());
  ASSERT_TRUE(host);
  const fs::path through_z = test::wine_path(host);
  // The caller owns the returned text, which comes from the process heap. It is freed only after
  // the path has been built from it.
  HeapFree(GetProcessHeap(), 0, host);
  // The first two characters are the drive. If they were the same, matching by path would be
  // enough and the test would prove nothing about file identity.
  ASSERT_NE(through_z.native().substr(0, 2), installed.native().substr(0, 2));
  ASSERT_TRUE(fs::exists(through_z)) << display(through_z);

  const DWORD pid = GetProcessId(launch(through_z));
  EXPECT_EQ(find_running_app(installed), std::vector<std::uint32_t>{pid});
  EXPECT_TRUE(find_running_app(elsewhere).empty());  // the namesake elsewhere is still another file
  EXPECT_TRUE(close_running_app(installed, 5));
  EXPECT_TRUE(find_running_app(through_z).empty());
}

TEST_F(RunningApp, ClosesPolitelyAndLeavesTheNamesakeAlone) {
  HANDLE first = launch(installed);
  HANDLE second = launch(installed);
  HANDLE namesake = launch(elsewhere);

  const auto closed = close_running_app(installed, 10);
  ASSERT_TRUE(closed) << closed.error();
  // Both ended through their own message loop, not by termination.
  EXPECT_EQ(WaitForSingleObject(first, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 5000), WAIT_OBJECT_0);
  // Zero tells a normal end from a forced one: termination by close_running_app() gives 1, as the
  // next test shows, and TearDown uses 99.
  EXPECT_EQ(test::exit_code(first), 0u);
  EXPECT_EQ(test::exit_code(second), 0u);
  EXPECT_TRUE(find_running_app(installed).empty());

  EXPECT_EQ(test::exit_code(namesake), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(test::has_visible_window(GetProcessId(namesake)));
}

TEST_F(RunningApp, TerminatesACopyThatIgnoresTheRequestOnceTheLimitHasPassed) {
  HANDLE stubborn = launch(installed, /*ignore_close=*/true);
  const auto began = std::chrono::steady_clock::now();
  const auto closed = close_running_app(installed, 2);
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_TRUE(closed) << closed.error();
  // Only the lower bound is checked: the copy must be given its full two seconds, while a slow
  // machine may take longer.
  EXPECT_GE(took, 2s);
  ASSERT_EQ(WaitForSingleObject(stubborn, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(test::exit_code(stubborn), 1u);
}

TEST_F(RunningApp, NothingRunningIsSuccessAtOnce) {
  // SetUp has put the file in place, so it is the process that is missing here, not the program.
  EXPECT_TRUE(find_running_app(installed).empty());
  EXPECT_TRUE(close_running_app(installed, 5));
}

}  // namespace
}  // namespace ks
