// The hidden command interpreter deletes exactly the named files and folder,
// whatever characters their paths hold.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine_support.h"
#include "sys/self_removal.h"
#include "win_test_support.h"

namespace ks {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Windows' interpreter expands a variable's value once; Wine's (version 8)
// scans the value again, so there a path holding "%NAME%" text cannot be
// protected by any command text at all.
bool interpreter_rescans_values() {
  test::RunOptions options;
  options.env = {{L"KS_PROBE_A", L"%KS_PROBE_B%"}, {L"KS_PROBE_B", L"rescanned"}};
  options.capture = true;
  const auto probe = test::run(L"C:\\windows\\system32\\cmd.exe", {"/d", "/c", "echo [%KS_PROBE_A%]"}, options);
  return probe.out.find("rescanned") != std::string::npos;
}

void wait_for_removal(const std::vector<fs::path>& gone) {
  EXPECT_TRUE(test::wait_until([&] { return std::ranges::none_of(gone, [](auto& p) { return fs::exists(p); }); },
                               60s));
  std::this_thread::sleep_for(1s);  // let a wrong command, if any, finish too
  for (const auto& p : gone) EXPECT_FALSE(fs::exists(p)) << p.string();
}

TEST(SelfRemoval, RemovesExactlyTheNamedPathsWithSpacesAmpersandsCaretsAndPercents) {
  test::ScratchDir scratch("ks-removal");
  const fs::path parent = scratch.path() / L"a b & c ^ d 100%";
  const fs::path folder = parent / L"korvena-stok-kurulum-7 %KS_UNDEFINED_NAME% & ^x";
  const fs::path file_one = parent / L"x & y ^ z 50% done.exe";
  const fs::path file_two = parent / L"korvena-stok-kaldir-42.exe";
  const fs::path bystander = parent / L"korvena-stok-kaldir-43.exe";
  const fs::path folder_sibling = parent / L"korvena-stok-kurulum-7";
  fs::create_directories(folder / L"EBWebView" / L"Default");
  fs::create_directories(folder_sibling);
  test::write_text_file(folder / L"EBWebView" / L"Default" / L"data", "web view data");
  for (const auto& f : {file_one, file_two, bystander}) test::write_text_file(f, "x");
  SetFileAttributesW(file_two.c_str(), FILE_ATTRIBUTE_READONLY);  // /f deletes read-only files too

  const auto began = std::chrono::steady_clock::now();
  schedule_self_removal(folder, {file_one, file_two, parent / L"already gone.exe"});
  wait_for_removal({folder, file_one, file_two});
  // The interpreter waits about three seconds before it deletes anything.
  EXPECT_GE(std::chrono::steady_clock::now() - began, 2s);
  EXPECT_TRUE(fs::exists(bystander));
  EXPECT_TRUE(fs::is_directory(folder_sibling));
}

// A path holding "%KS_DECOY%" names the decoy if the interpreter ever parses
// it: the decoys must survive, the named things must go.
TEST(SelfRemoval, PercentTextInAPathNeverNamesAnotherPath) {
  if (interpreter_rescans_values()) GTEST_SKIP() << "this interpreter expands variable values again";
  test::ScratchDir scratch("ks-removal");
  const fs::path folder = scratch.path() / L"%KS_DECOY%";
  const fs::path decoy_folder = scratch.path() / L"decoy";
  const fs::path file = scratch.path() / L"x %KS_DECOY_FILE%.exe";
  const fs::path decoy_file = scratch.path() / L"x keep.exe";
  fs::create_directories(folder);
  fs::create_directories(decoy_folder);
  test::write_text_file(decoy_folder / L"precious.txt", "keep me");
  for (const auto& f : {file, decoy_file}) test::write_text_file(f, "x");

  // The interpreter inherits this environment, so the decoy names resolve there.
  SetEnvironmentVariableW(L"KS_DECOY", L"decoy");
  SetEnvironmentVariableW(L"KS_DECOY_FILE", L"keep");
  schedule_self_removal(folder, {file});
  wait_for_removal({folder, file});
  EXPECT_EQ(test::read_text_file(decoy_folder / L"precious.txt"), "keep me");
  EXPECT_TRUE(fs::exists(decoy_file));
}

// The web view's browser processes may hold a file of its folder for a while
// after the setup has ended: the removal tries again until it is let go.
TEST(SelfRemoval, AFolderStillHeldIsTriedAgainUntilItIsLetGo) {
  test::ScratchDir scratch("ks-removal");
  const fs::path folder = scratch.path() / L"korvena-stok-kurulum-9";
  fs::create_directories(folder / L"EBWebView");
  const fs::path held = folder / L"EBWebView" / L"lockfile";
  const HANDLE lock = CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const auto began = std::chrono::steady_clock::now();
  schedule_self_removal(folder, {});
  std::this_thread::sleep_for(6s);  // past the first try
  EXPECT_TRUE(fs::exists(held)) << "held files stay while they are held";
  CloseHandle(lock);
  wait_for_removal({folder});
  EXPECT_GE(std::chrono::steady_clock::now() - began, 6s);
}

TEST(SelfRemoval, FilesAloneLeaveTheirFolder) {
  test::ScratchDir scratch("ks-removal");
  const fs::path copy = scratch.path() / L"korvena-stok-kaldir-7.exe";
  const fs::path neighbour = scratch.path() / L"other.txt";
  test::write_text_file(copy, "x");
  test::write_text_file(neighbour, "x");
  schedule_self_removal(std::nullopt, {copy});
  wait_for_removal({copy});
  EXPECT_TRUE(fs::exists(neighbour));
  EXPECT_TRUE(fs::exists(scratch.path()));
}

}  // namespace
}  // namespace ks
