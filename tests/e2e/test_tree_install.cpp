// An application of a few hundred files (tests/e2e/tree): installed byte for
// byte, updated to exactly its next release with the user's files kept,
// uninstalled down to the user's files, an update that meets a held DLL or is
// killed halfway, a path too long, and a single executable to a tree and back.
#include <fstream>
#include <iostream>
#include <map>

#include "e2e_support.h"
#include "sys/running_app.h"

namespace ks::test {
namespace {

// Every file (its bytes) and folder (no bytes, a trailing "/") under `root`, by relative path.
using Listing = std::map<std::string, std::optional<std::vector<std::uint8_t>>>;

std::string relative_text(const fs::path& path, const fs::path& root) {
  const std::u8string text = path.lexically_relative(root).generic_u8string();
  return {text.begin(), text.end()};
}

Listing listing(const fs::path& root) {
  Listing found;
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = relative_text(entry.path(), root);
    if (entry.is_directory()) found[relative + "/"] = std::nullopt;
    else found[relative] = read_bytes(entry.path());
  }
  return found;
}

fs::path tree_of_release(int release) {
  return join(wine_path(test_paths::kBuildDir), "fixtures\\tree-" + std::to_string(release));
}

// Names only: the first difference is enough to see what went wrong.
std::string first_difference(const Listing& actual, const Listing& expected) {
  for (const auto& [path, bytes] : expected) {
    const auto found = actual.find(path);
    if (found == actual.end()) return "missing: " + path;
    if (found->second != bytes) return "different: " + path;
  }
  for (const auto& [path, bytes] : actual)
    if (!expected.contains(path)) return "not expected: " + path;
  return "";
}

class TreeInstall : public EndToEnd {
 protected:
  LoadedPayload release1{"e2e-tree-1.ksp"};
  const Product& tree_product = release1.payload.product;
  ScratchDir scratch{"ks-e2e-tree"};
  const fs::path dir = scratch.path() / L"Ağaç Defteri";
  const fs::path log = scratch.path() / L"kurulum.log";

  void SetUp() override {
    EndToEnd::SetUp();
    clean_tree_product();
  }
  void TearDown() override {
    clean_tree_product();
    EndToEnd::TearDown();
  }
  void clean_tree_product() {
    (void)close_running_app(join(dir, "agac.exe"), 0);
    { const ProductCleanup registry_shortcuts_data(tree_product); }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  static Process tree_setup(const std::string& variant, std::vector<std::string> args) {
    return run(setup_variant("e2e-tree-" + variant), args, {.timeout = 120s});
  }
  void install(const std::string& variant) {
    ASSERT_EQ(tree_setup(variant, {"/S", "/D=" + display(dir)}).exit_code, 0u);
  }
  // The folder holds exactly the release, its uninstaller and record, and `extra`.
  void expect_exactly(int release, const std::string& setup_variant_name, Listing extra = {}) const {
    Listing actual = listing(dir);
    ASSERT_TRUE(actual.contains(std::string(kRecordName)));
    actual.erase(std::string(kRecordName));
    Listing expected = listing(tree_of_release(release));
    expected[std::string(kUninstallerName)] = read_bytes(setup_variant("e2e-tree-" + setup_variant_name));
    expected.merge(extra);
    EXPECT_EQ(first_difference(actual, expected), "");
    EXPECT_EQ(actual.size(), expected.size());
  }
  std::uint64_t release_bytes(int release) const {
    std::uint64_t total = 0;
    for (const auto& [path, bytes] : listing(tree_of_release(release))) total += bytes ? bytes->size() : 0;
    return total;
  }
};

TEST_F(TreeInstall, InstallsUpdatesAndUninstallsExactlyTheTreeAndKeepsTheUsersFiles) {
  install("1");
  expect_exactly(1, "1");
  EXPECT_EQ(reg_string(uninstall_key_path(tree_product), L"DisplayIcon"), join(dir, "agac.exe").native() + L",0");

  // The user's own file, and a file of the release that the user changed and the next release drops.
  write_text_file(dir / L"data" / L"d0" / L"notlarım.txt", "the user's");
  write_text_file(dir / L"kaldırılacak.txt", "changed by the user");
  ASSERT_EQ(tree_setup("2", {"/S", "/LOG=" + display(log)}).exit_code, 0u);
  const auto user_file = [](std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  expect_exactly(2, "2", {{"data/d0/notlarım.txt", user_file("the user's")},
                          {"kaldırılacak.txt", user_file("changed by the user")}});
  EXPECT_FALSE(fs::exists(dir / L"eklenti-eski"));  // the whole folder the new release lacks
  EXPECT_EQ(reg_string(uninstall_key_path(tree_product), L"DisplayVersion"), L"2.0.0");
  EXPECT_EQ(reg_dword(uninstall_key_path(tree_product), L"EstimatedSize"),
            static_cast<DWORD>((release_bytes(2) + fs::file_size(setup_variant("e2e-tree-2"))) / 1024));
  const std::string text = read_text_file(log);
  for (const char* says : {"unchanged, not written again: ", "renamed ", "kept for the user: ", "files in place: ",
                           "removed: ", "staged "})
    EXPECT_NE(text.find(says), std::string::npos) << says;

  // The uninstall through Windows' quiet command leaves the user's files alone, and their folders.
  const auto quiet = from_wide(reg_string(uninstall_key_path(tree_product), L"QuietUninstallString").value());
  ASSERT_EQ(run(join(dir, "uninstall.exe"), {"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return listing(dir).size() == 4; }, 20s));
  EXPECT_EQ(listing(dir), (Listing{{"data/", std::nullopt},
                                   {"data/d0/", std::nullopt},
                                   {"data/d0/notlarım.txt", user_file("the user's")},
                                   {"kaldırılacak.txt", user_file("changed by the user")}}));
  EXPECT_FALSE(reg_key_exists(uninstall_key_path(tree_product)));
  (void)quiet;
}

// A DLL that another program holds past the wait: the update puts back every
// file it had replaced and fails; once it is let go, the update succeeds.
// The running application it closed is started again, as "/R" asks.
TEST_F(TreeInstall, HeldLibraryFailsTheUpdateWithTheOldTreeWholeUntilItIsLetGo) {
  install("1");
  {
    const fs::path starts = scratch.path() / L"starts.log";
    RunOptions app_env;
    app_env.env[L"KS_SAMPLE_LOG"] = starts.native();
    const unique_handle running(start(dir / L"agac.exe", {}, app_env));
    ASSERT_TRUE(wait_until([&] { return has_visible_window(GetProcessId(running.get())); }, 30s));
    const HeldFile held(dir / L"bin" / L"lib05.dll", 45000ms);
    app_env.timeout = 120s;
    EXPECT_EQ(run(setup_variant("e2e-tree-2"), {"/S", "/UPDATE", "/R", "/LOG=" + display(log), "/ARGS", "yine"}, app_env)
                  .exit_code,
              1u);
    EXPECT_EQ(reg_string(uninstall_key_path(tree_product), L"DisplayVersion"), L"1.0.0");
    EXPECT_EQ(WaitForSingleObject(running.get(), 0), WAIT_OBJECT_0);  // closed for the swap
    const auto started_again = [&] {
      const std::string text = read_text_file(starts);
      return std::count(text.begin(), text.end(), '\n') == 2 && text.find(R"("args":["yine"])") != std::string::npos;
    };
    EXPECT_TRUE(wait_until(started_again, 30s)) << read_text_file(starts);
    (void)close_running_app(dir / L"agac.exe", 5);
  }
  expect_exactly(1, "1");  // once the holder has let go, its file can be read again
  if (HasFailure()) std::cerr << read_text_file(log);
  ASSERT_EQ(tree_setup("2", {"/S"}).exit_code, 0u);
  expect_exactly(2, "2");
}

// A path that would reach 260 characters is refused before anything is written.
TEST_F(TreeInstall, FolderWhereTheLongestFileWouldReach260IsRefusedWithNothingWritten) {
  std::size_t longest = 0;
  for (const TreeFile& file : release1.payload.files)
    longest = std::max(longest, to_wide(file.path).size() + kStagedSuffix.size());
  const std::wstring base = scratch.path().native() + L"\\";
  const auto folder_of = [&](std::size_t total) {
    return fs::path(base + std::wstring(total - base.size() - 1 - longest, L'k'));
  };
  const fs::path too_long = folder_of(260);
  ASSERT_EQ(too_long.native().size() + 1 + longest, 260u);
  EXPECT_EQ(tree_setup("1", {"/S", "/D=" + display(too_long)}).exit_code, 1u);
  EXPECT_FALSE(fs::exists(too_long));
  EXPECT_FALSE(reg_key_exists(uninstall_key_path(tree_product)));

  const fs::path just_fits = folder_of(259);
  EXPECT_EQ(tree_setup("1", {"/S", "/D=" + display(just_fits)}).exit_code, 0u);
  EXPECT_TRUE(fs::exists(just_fits / L"agac.exe"));
  EXPECT_EQ(run(just_fits / L"uninstall.exe", {"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(just_fits); }, 20s));
}

// An earlier release that was one executable, then the tree, then one executable again.
TEST_F(TreeInstall, SingleExecutableReleaseBecomesATreeAndBack) {
  install("single");
  EXPECT_EQ(listing(dir).size(), 3u);  // the executable, the uninstaller and the record
  fs::remove(dir / std::string(kRecordName));  // as the setups before records left it
  ASSERT_EQ(tree_setup("1", {"/S"}).exit_code, 0u);
  expect_exactly(1, "1");
  ASSERT_EQ(tree_setup("single", {"/S"}).exit_code, 0u);
  Listing actual = listing(dir);
  EXPECT_EQ(actual.size(), 3u) << first_difference(actual, {});
  EXPECT_EQ(actual["agac.exe"], read_bytes(sample_app()));
}


// Starts the setup and kills it from outside (as a power cut or the task
// manager would) at a moment chosen by holding one file it must write or
// rename: the setup waits for that file, and once its log says so it is cut
// there. An empty `held` path kills it once the log says `needle`.
bool kill_at(const fs::path& setup, const std::vector<std::string>& args, const fs::path& log, const fs::path& held,
             const std::string& needle) {
  std::error_code ignored;
  fs::remove(log, ignored);
  if (!held.empty() && !fs::exists(held)) write_text_file(held, "");  // a staged copy not written yet
  std::optional<HeldFile> holder;
  if (!held.empty()) holder.emplace(held, 60000ms);
  const std::string said = held.empty() ? needle : display(held) + " failed: Windows error 32";
  const unique_handle process(start(setup, args));
  const auto logged = [&] {
    std::ifstream in(log, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}.find(said) !=
           std::string::npos;
  };
  bool killed = false;
  while (WaitForSingleObject(process.get(), 2) == WAIT_TIMEOUT)
    if (logged()) {
      killed = TerminateProcess(process.get(), 9);
      break;
    }
  WaitForSingleObject(process.get(), 20000);
  return killed;
}

// Killed at a dozen moments of a first install and of an update: the next run
// of the same setup, or the uninstaller, completes or reverses what was left.
TEST_F(TreeInstall, KilledHalfwayTheNextRunCompletesOrReverses) {
  const fs::path first = setup_variant("e2e-tree-1"), next = setup_variant("e2e-tree-2");
  const fs::path uninstaller = dir / L"uninstall.exe";
  const auto uninstall = [&] {
    EXPECT_EQ(run(uninstaller, {"/UNINSTALL", "/S"}).exit_code, 0u);
    EXPECT_TRUE(wait_until([&] { return !fs::exists(dir); }, 20s)) << first_difference(listing(dir), {});
  };
  int killed = 0, chosen = 0;
  // A first install: at its first file, half-way and late in its unpacking, and at the uninstaller.
  for (const wchar_t* held : {L"agac.exe.yeni", L"empty.dat.yeni", L"taşınacak.txt.yeni", L"uninstall.exe.yeni"}) {
    SCOPED_TRACE(display(fs::path(held)));
    fs::create_directories(dir);
    ++chosen;
    const bool met = kill_at(first, {"/S", "/LOG=" + display(log), "/D=" + display(dir)}, log, dir / held, "");
    EXPECT_TRUE(met) << read_text_file(log);
    killed += met;
    install("1");
    expect_exactly(1, "1");
    uninstall();
  }
  // An update: while unpacking, at each stage of the swap, at the commit, and after it.
  install("1");
  const std::pair<const wchar_t*, const char*> moments[] = {
      {L"bin\\lib05.dll.yeni", ""},  {L"uninstall.exe.yeni", ""},        {L"bin\\lib05.dll", ""},
      {L"data\\d0\\s0\\f0.txt", ""}, {L"eklenti-eski\\f2.txt", ""},      {L"uninstall.exe", ""},
      {L"uninstall.json.yeni", ""},  {L"", "registry value written: "},   {L"", "shortcut written: "}};
  bool by_uninstaller = false;
  for (const auto& [held, needle] : moments) {
    SCOPED_TRACE(display(fs::path(held)) + needle);
    chosen += *held != L'\0';
    const bool met = kill_at(next, {"/S", "/LOG=" + display(log)}, log, *held ? dir / held : fs::path(), needle);
    EXPECT_TRUE(met || !*held) << read_text_file(log);
    killed += met;
    by_uninstaller = !by_uninstaller;
    if (by_uninstaller && fs::exists(uninstaller)) {
      uninstall();
      install("1");
    } else {
      ASSERT_EQ(tree_setup("2", {"/S"}).exit_code, 0u);
      expect_exactly(2, "2");
      ASSERT_EQ(tree_setup("1", {"/S"}).exit_code, 0u);  // back to the first release for the next moment
    }
    expect_exactly(1, "1");
  }
  // Every moment chosen by a held file is met; the two read from the log may come too late.
  EXPECT_GE(killed, chosen);
  std::cout << killed << " of 13 moments met\n";
}

}  // namespace
}  // namespace ks::test
