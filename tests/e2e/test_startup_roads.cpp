// Start-up's roads that end before any work: a damaged manifest, another
// setup holding the lock past the limit, a setup without payload.
#include "e2e_support.h"

namespace ks::test {
namespace {

class StartupRoads : public EndToEnd {
 protected:
  void expect_nothing_installed() {
    EXPECT_FALSE(fs::exists(default_dir));
    EXPECT_FALSE(reg_key_exists(uninstall_key));
    EXPECT_FALSE(reg_key_exists(app_key));
    EXPECT_FALSE(fs::exists(start_menu_lnk));
    EXPECT_FALSE(fs::exists(desktop_lnk));
  }
};

// With "/S" no box may appear: a box would keep the process alive past the limit.
TEST_F(StartupRoads, DamagedManifestEndsWithStatusTwoAndShowsNothing) {
  for (const char* variant : {"e2e-syntax", "e2e-no-digest", "e2e-parent-identifier", "e2e-bad-magic"}) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/S"}, {"/UNINSTALL", "/S"}}) {
      SCOPED_TRACE(std::string(variant) + " " + args[0]);
      const unique_handle process(start(setup_variant(variant), args));
      ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
      EXPECT_EQ(exit_code(process.get()), 2u);
      // A damaged setup does not even prepare an uninstaller copy.
      const fs::path copy =
          join(known_folder_temp(), "korvena-stok-kaldir-" + std::to_string(GetProcessId(process.get())) + ".exe");
      EXPECT_FALSE(fs::exists(copy));
    }
  }
  expect_nothing_installed();
}

// Without "/S" the damaged setup says so in a box in the user's language:
// here English (a child's LC_ALL does not change Wine's language for it).
TEST_F(StartupRoads, DamagedManifestBoxSpeaksTheUsersLanguage) {
  {
    const std::wstring start_of_text = L"The setup file is damaged: ";
    const wchar_t* caption = L"Korvena Dazed";
    const unique_handle process(start(setup_variant("e2e-syntax"), {}));
    HWND box = nullptr;
    ASSERT_TRUE(wait_until([&] {
      box = FindWindowW(L"#32770", caption);
      return box && IsWindowVisible(box);
    }, 60s));
    wchar_t text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);  // a message box's text control
    EXPECT_TRUE(std::wstring_view(text).starts_with(start_of_text)) << display(fs::path(text));
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(exit_code(process.get()), 2u);
  }
}

// Another setup holds the lock (as an open window does) for longer than a
// silent run waits: a second window gives way at once, and the silent runs
// (an install, and an uninstall through its copy) end with status 1, having
// done nothing, and the copy goes.
TEST_F(StartupRoads, LockHeldBeyondTheSilentRunsLimit) {
  const fs::path installed = join(default_dir.parent_path(), "Korvena Reza Eski");
  ASSERT_EQ(setup({"/S", "/D=" + display(installed)}).exit_code, 0u);
  const unique_handle lock(CreateMutexW(nullptr, FALSE, L"Local\\KorvenaZariSetup"));
  ASSERT_TRUE(lock);

  RunOptions briefly;
  briefly.timeout = 20s;
  const Process window = setup({}, briefly);
  ASSERT_TRUE(window.finished);
  EXPECT_EQ(window.exit_code, 0u);

  const auto began = std::chrono::steady_clock::now();
  const unique_handle install(start(setup_exe(), {"/S"}));
  const unique_handle uninstall(start(uninstaller_path(installed), {"/UNINSTALL", "/S"}));
  for (HANDLE process : {install.get(), uninstall.get()}) {
    ASSERT_EQ(WaitForSingleObject(process, 240000), WAIT_OBJECT_0);
    EXPECT_EQ(exit_code(process), 1u);
  }
  EXPECT_GE(elapsed_since(began), 120s);
  EXPECT_FALSE(fs::exists(default_dir));
  EXPECT_TRUE(fs::exists(join(installed, product.exe)));
  EXPECT_TRUE(registered_at(installed));
  const fs::path copy =
      join(known_folder_temp(), "korvena-stok-kaldir-" + std::to_string(GetProcessId(uninstall.get())) + ".exe");
  EXPECT_TRUE(wait_until([&] { return !fs::exists(copy); }, 60s)) << display(copy);
  std::error_code ignored;
  fs::remove_all(installed, ignored);
}

TEST_F(StartupRoads, SilentRunWithoutPayloadDoesNothing) {
  const Process run = test::run(demo_setup_exe(), {"/S"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_code, 0u);
  expect_nothing_installed();
}

}  // namespace
}  // namespace ks::test
