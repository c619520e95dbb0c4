// A release that renames the application's executable ("defter.exe", then
// "tarla-defter.exe"): the update treats the old file as the application,
// closing it and removing it, and the uninstall leaves nothing. The name the
// entry holds may be anything: nothing outside the install folder, and not
// the uninstaller, is ever closed or removed for it.
#include "e2e_support.h"
#include "sys/registry.h"
#include "sys/running_app.h"

namespace ks::test {
namespace {

class RenamedExecutable : public EndToEnd {
 protected:
  LoadedPayload old_release{"e2e-defter.ksp"};
  LoadedPayload new_release{"e2e-tarla-defter.ksp"};
  const Product& vendor = new_release.payload.product;
  const fs::path dir = default_install_dir(vendor).value();
  const fs::path old_exe = join(dir, old_release.payload.product.exe);
  const fs::path new_exe = join(dir, vendor.exe);
  const std::wstring entry = uninstall_key_path(vendor);

  void SetUp() override {
    EndToEnd::SetUp();
    clean_vendor();
  }
  void TearDown() override {
    clean_vendor();
    EndToEnd::TearDown();
  }
  void clean_vendor() {
    for (const fs::path& exe : {old_exe, new_exe}) (void)close_running_app(exe, 0);
    { const ProductCleanup registry_shortcuts_data(vendor); }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void install_old_release() {
    ASSERT_EQ(run(setup_variant("e2e-defter"), {"/S"}).exit_code, 0u);
    ASSERT_TRUE(fs::exists(old_exe));
    ASSERT_EQ(reg_string(entry, L"MainBinaryName"), L"defter.exe");
  }
  void set_main_binary_name(const std::string& name) {
    ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, entry)->get(), L"MainBinaryName", name));
  }
  // A copy of the application, running with its window shown.
  static HANDLE start_app(const fs::path& exe) {
    HANDLE process = start(exe, {});
    const DWORD pid = GetProcessId(process);
    EXPECT_TRUE(wait_until([&] { return has_visible_window(pid); }, 30s));
    return process;
  }
};

TEST_F(RenamedExecutable, UpdateClosesAndRemovesTheOldOneAndUninstallLeavesNothing) {
  install_old_release();
  const unique_handle running(start_app(old_exe));

  EXPECT_EQ(run(setup_variant("e2e-tarla-defter"), {"/S", "/UPDATE"}).exit_code, 0u);
  ASSERT_EQ(WaitForSingleObject(running.get(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(running.get()), 0u);  // asked to close, as the application is
  EXPECT_FALSE(fs::exists(old_exe));
  EXPECT_EQ(read_bytes(new_exe), read_bytes(sample_app()));
  EXPECT_EQ(reg_string(entry, L"MainBinaryName"), L"tarla-defter.exe");
  EXPECT_EQ(reg_string(entry, L"DisplayVersion"), L"1.1.0");
  EXPECT_EQ(read_link(start_menu_shortcut_path(vendor).value()).target, new_exe.native());

  // The uninstaller's copy does the work after the first process has ended.
  EXPECT_EQ(run(uninstaller_path(dir), {"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(dir) && !reg_key_exists(entry); }, 60s));
  EXPECT_FALSE(fs::exists(start_menu_shortcut_path(vendor).value()));
}

// The new release's setup, asked to uninstall before any update, finds the
// old release's installation by the name its entry holds and removes it all.
TEST_F(RenamedExecutable, NewReleaseUninstallsTheOldOneCompletely) {
  install_old_release();
  EXPECT_EQ(run(setup_variant("e2e-tarla-defter"), {"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(dir) && !reg_key_exists(entry); }, 60s));
}

TEST_F(RenamedExecutable, HostileNamesInTheEntryAreNeverTouched) {
  ASSERT_EQ(run(setup_variant("e2e-tarla-defter"), {"/S"}).exit_code, 0u);
  ScratchDir elsewhere("ks-elsewhere");
  // Another program, running, that an absolute name points at.
  const fs::path program = elsewhere.path() / L"defter.exe";
  fs::copy_file(sample_app(), program);
  const unique_handle running(start_app(program));
  const fs::path beside = join(dir.parent_path(), "ks-beside.exe");
  write_text_file(beside, "not ours");

  for (const std::string& name : {display(program), std::string("..\\ks-beside.exe"), std::string("Uninstall.EXE")}) {
    SCOPED_TRACE(name);
    set_main_binary_name(name);
    EXPECT_EQ(run(setup_variant("e2e-tarla-defter"), {"/S", "/UPDATE"}).exit_code, 0u);
    EXPECT_TRUE(fs::exists(new_exe));
    EXPECT_TRUE(fs::exists(uninstaller_path(dir)));
  }
  set_main_binary_name(display(program));
  EXPECT_EQ(run(uninstaller_path(dir), {"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(dir) && !reg_key_exists(entry); }, 60s));

  EXPECT_EQ(WaitForSingleObject(running.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(read_bytes(program), read_bytes(sample_app()));
  EXPECT_EQ(read_text_file(beside), "not ours");
  TerminateProcess(running.get(), 0);
  WaitForSingleObject(running.get(), 5000);
  std::error_code ignored;
  fs::remove(beside, ignored);
}

}  // namespace
}  // namespace ks::test
