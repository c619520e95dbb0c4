// The install procedure on real files, registry keys and shell links under Wine.
#include <gtest/gtest.h>

#include "ops/install.h"
#include "ops_support.h"
#include "sys/files.h"

namespace ks::test {
namespace {

using namespace std::chrono_literals;

class Install : public ::testing::Test {
 protected:
  ScratchDir scratch{"ks-install"};
  LoadedPayload sample{"sample.ksp"};
  Payload payload = with_product(unique_product(sample.payload.product, test_tag()));
  const Product& product = payload.product;
  ProductCleanup cleanup{payload.product};
  Path dir = join(scratch.path(), "Kullanıcı Uygulamaları\\Korvena Reza");

  static std::string test_tag() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  Payload with_product(Product p) const {
    Payload copy = sample.payload;
    copy.product = std::move(p);
    return copy;
  }
  Path start_menu() const { return start_menu_shortcut_path(product).value(); }
  Path desktop() const { return desktop_shortcut_path(product).value(); }
};

TEST_F(Install, FreshInstallPlacesEverythingAndReportsTheExactSteps) {
  ASSERT_FALSE(path_exists(dir.parent_path()));
  ProgressLog log;
  const auto result = perform_install(payload, {dir, true, true}, setup_exe(), log.sink());
  ASSERT_TRUE(result) << result.error();

  EXPECT_EQ(read_bytes(app_exe_path(product, dir)), read_bytes(sample_app()));
  EXPECT_EQ(read_bytes(uninstaller_path(dir)), read_bytes(setup_exe()));
  EXPECT_FALSE(path_exists(temp_exe_path(product, dir)));
  EXPECT_FALSE(path_exists(temp_uninstaller_path(dir)));
  EXPECT_TRUE(is_file(start_menu()));
  EXPECT_TRUE(is_file(desktop()));
  EXPECT_EQ(reg_string(uninstall_key_path(product), L"InstallLocation"), dir.native());
  EXPECT_EQ(reg_string(app_key_path(product), L""), dir.native());
  const auto installed = read_installed(product);
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->dir, dir);
  EXPECT_EQ(installed->version, product.version);
  EXPECT_TRUE(installed->desktop);

  EXPECT_EQ(log.steps(), (std::vector<std::string>{"prepare", "files", "shortcuts", "registry", "done"}));
  ASSERT_GE(log.reports.size(), 6u);
  EXPECT_EQ(log.reports.front(), (std::pair<std::string, double>("prepare", 0.02)));
  const std::vector<std::pair<std::string, double>> tail(log.reports.end() - 4, log.reports.end());
  EXPECT_EQ(tail, (std::vector<std::pair<std::string, double>>{
                      {"files", 0.9}, {"shortcuts", 0.92}, {"registry", 0.96}, {"done", 1.0}}));
  for (std::size_t i = 1; i + 4 < log.reports.size(); ++i) {
    EXPECT_GT(log.reports[i].second, 0.04);
    EXPECT_LE(log.reports[i].second, 0.86);
  }
  EXPECT_TRUE(log.never_decreases());
}

TEST_F(Install, UpdateOverwritesTheExecutableAndKeepsUserFiles) {
  ASSERT_TRUE(perform_install(payload, {dir, false, false}, setup_exe(), ignore_progress));
  write_text_file(app_exe_path(product, dir), "an older version");
  write_text_file(join(dir, "notlar.txt"), "kept");
  write_text_file(temp_exe_path(product, dir), "leftover of an interrupted run");
  const auto result = perform_install(payload, {dir, false, false}, setup_exe(), ignore_progress);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_bytes(app_exe_path(product, dir)), read_bytes(sample_app()));
  EXPECT_EQ(read_text_file(join(dir, "notlar.txt")), "kept");
  EXPECT_FALSE(path_exists(temp_exe_path(product, dir)));
}

TEST_F(Install, WithoutShortcutsExistingOnesAreLeftExactlyAsTheyAre) {
  std::filesystem::create_directories(start_menu().parent_path());
  std::filesystem::create_directories(desktop().parent_path());
  write_text_file(start_menu(), "start menu placeholder");
  write_text_file(desktop(), "desktop placeholder");
  ProgressLog log;
  const auto result = perform_install(payload, {dir, false, false}, setup_exe(), log.sink());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(log.steps(), (std::vector<std::string>{"prepare", "files", "registry", "done"}));
  EXPECT_EQ(read_text_file(start_menu()), "start menu placeholder");
  EXPECT_EQ(read_text_file(desktop()), "desktop placeholder");
}

TEST_F(Install, WithoutDesktopTheDesktopShortcutGoesAndTheStartMenuOneIsRefreshed) {
  ASSERT_TRUE(perform_install(payload, {dir, true, true}, setup_exe(), ignore_progress));
  ASSERT_TRUE(is_file(desktop()));
  write_text_file(start_menu(), "stale");
  const auto result = perform_install(payload, {dir, true, false}, setup_exe(), ignore_progress);
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(path_exists(desktop()));
  EXPECT_TRUE(is_file(start_menu()));
  EXPECT_NE(read_text_file(start_menu()), "stale");
  EXPECT_FALSE(read_installed(product)->desktop);
}

TEST_F(Install, RunningTheInstalledUninstallerAsSetupDoesNotCopyItOverItself) {
  // The uninstaller here is the sample application, so it can run and hold its own file.
  ASSERT_TRUE(perform_install(payload, {dir, false, false}, sample_app(), ignore_progress));
  const Path uninstaller = uninstaller_path(dir);
  const unique_handle running(start(uninstaller, {}));
  ASSERT_TRUE(running);
  Sleep(500);
  ASSERT_EQ(WaitForSingleObject(running.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  const auto result = perform_install(payload, {dir, false, false}, uninstaller, ignore_progress);
  EXPECT_TRUE(result) << result.error();
  EXPECT_EQ(read_bytes(uninstaller), read_bytes(sample_app()));
  EXPECT_FALSE(path_exists(temp_uninstaller_path(dir)));
  TerminateProcess(running.get(), 0);
  WaitForSingleObject(running.get(), 5000);
}

TEST_F(Install, OldUninstallerHeldOpenIsReplacedOnceReleased) {
  ASSERT_TRUE(perform_install(payload, {dir, false, false}, sample_app(), ignore_progress));
  const HeldFile held(uninstaller_path(dir), 2000ms);
  const auto result = perform_install(payload, {dir, false, false}, setup_exe(), ignore_progress);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_bytes(uninstaller_path(dir)), read_bytes(setup_exe()));
}

TEST_F(Install, FolderThatCannotBeCreatedIsNamed) {
  write_text_file(join(scratch.path(), "a file"), "");
  const Path under_file = join(scratch.path(), "a file\\Korvena Reza");
  ProgressLog log;
  const auto result = perform_install(payload, {under_file, false, false}, setup_exe(), log.sink());
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with(display(under_file) + " oluşturulamadı (")) << result.error();
  EXPECT_TRUE(result.error().ends_with(").")) << result.error();
  EXPECT_NE(result.error().find(" (os error "), std::string::npos) << result.error();
  EXPECT_EQ(log.steps(), std::vector<std::string>{"prepare"});
}

TEST_F(Install, SetupThatCannotBeCopiedNamesTheUninstaller) {
  const Path missing_setup = join(scratch.path(), "missing-setup.exe");
  const auto result = perform_install(payload, {dir, false, false}, missing_setup, ignore_progress);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with(display(uninstaller_path(dir)) + " yazılamadı (")) << result.error();
  EXPECT_TRUE(result.error().ends_with(").")) << result.error();
  EXPECT_TRUE(is_file(app_exe_path(product, dir)));  // nothing is rolled back
}

TEST_F(Install, RegistryFailureKeepsTheFilesAndReportsNoDone) {
  Payload unwritable = payload;
  unwritable.product.name = std::string(300, 'k');  // longer than a registry key name may be
  ProgressLog log;
  const auto result = perform_install(unwritable, {dir, false, false}, setup_exe(), log.sink());
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Kayıt defterine yazılamadı (")) << result.error();
  EXPECT_TRUE(is_file(app_exe_path(product, dir)));
  EXPECT_TRUE(is_file(uninstaller_path(dir)));
  EXPECT_EQ(log.steps(), (std::vector<std::string>{"prepare", "files", "registry"}));
}

TEST(SameFile, ComparesWhatTheSystemResolvesNotTheSpelling) {
  ScratchDir scratch("ks-same");
  const Path file = join(scratch.path(), "Uninstall.exe");
  const Path other = join(scratch.path(), "other.exe");
  write_text_file(file, "x");
  write_text_file(other, "x");
  std::filesystem::create_directory(join(scratch.path(), "sub"));

  EXPECT_TRUE(same_file(file, file));
  EXPECT_TRUE(same_file(file, join(scratch.path(), "UNINSTALL.EXE")));
  EXPECT_TRUE(same_file(file, join(scratch.path(), "sub\\..\\Uninstall.exe")));
  EXPECT_FALSE(same_file(file, other));  // same bytes, another file
  EXPECT_FALSE(same_file(file, join(scratch.path(), "missing.exe")));
  EXPECT_FALSE(same_file(Path(), file));
  EXPECT_FALSE(same_file(Path(), Path()));
}

}  // namespace
}  // namespace ks::test
