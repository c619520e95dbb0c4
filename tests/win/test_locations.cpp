// Finding an installation again from Wine's real registry and files.
#include <gtest/gtest.h>

#include "ops_support.h"
#include "sys/registry.h"

namespace ks::test {
namespace {

class Locations : public ::testing::Test {
 protected:
  ScratchDir scratch{"ks-locations"};
  LoadedPayload sample{"sample.ksp"};
  Product product = unique_product(sample.payload.product,
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ProductCleanup cleanup{product};
  Path dir = join(scratch.path(), "Korvena Reza");

  void SetUp() override {
    std::filesystem::create_directories(dir);
    write_text_file(app_exe_path(product, dir), "exe");
  }
  void set_uninstall_value(const std::wstring& name, const std::string& text) {
    ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, uninstall_key_path(product))->get(), name, text));
  }
  void set_app_key(const std::string& text) {
    ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, app_key_path(product))->get(), L"", text));
  }
};

TEST_F(Locations, InstallLocationIsCleanedOfQuotesAndWhiteSpace) {
  const std::string folder = display(dir);
  for (const std::string& stored :
       {folder, "\"" + folder + "\"", "  " + folder + "\t ", " \"" + folder + "\" ", "\"\"" + folder + "\""}) {
    SCOPED_TRACE(stored);
    set_uninstall_value(L"InstallLocation", stored);
    const auto installed = read_installed(product);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->dir, dir);
  }
}

TEST_F(Locations, WithoutInstallLocationTheApplicationKeyIsUsedAndTheVersionStillRead) {
  set_uninstall_value(L"DisplayVersion", "1.2.3");
  set_app_key(display(dir));
  const auto installed = read_installed(product);
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->dir, dir);
  EXPECT_EQ(installed->version, "1.2.3");
}

TEST_F(Locations, ApplicationKeyAloneFindsACopyWithoutVersion) {
  set_app_key(display(dir));
  const auto installed = read_installed(product);
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->dir, dir);
  EXPECT_FALSE(installed->version);
  EXPECT_FALSE(installed->desktop);
}

TEST_F(Locations, DesktopShortcutOnDiskIsReported) {
  set_uninstall_value(L"InstallLocation", display(dir));
  const Path desktop = desktop_shortcut_path(product).value();
  std::filesystem::create_directories(desktop.parent_path());
  write_text_file(desktop, "lnk");
  EXPECT_TRUE(read_installed(product)->desktop);
}

TEST_F(Locations, MissingExecutableMeansNothingIsInstalled) {
  set_uninstall_value(L"InstallLocation", display(dir));
  set_uninstall_value(L"DisplayVersion", "1.0.0");
  set_app_key(display(dir));
  std::filesystem::remove(app_exe_path(product, dir));
  EXPECT_FALSE(read_installed(product));

  const auto resolved = resolve_install_dir(std::nullopt, product);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->dir, default_install_dir(product).value());
  EXPECT_FALSE(resolved->installed);
}

TEST_F(Locations, FolderFromTheCommandLineWinsAndTheInstalledCopyIsStillReported) {
  set_uninstall_value(L"InstallLocation", display(dir));
  const auto chosen = resolve_install_dir(Path(L"C:\\Uygulamalar\\Korvena"), product);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->dir, Path(L"C:\\Uygulamalar\\Korvena"));
  ASSERT_TRUE(chosen->installed);
  EXPECT_EQ(chosen->installed->dir, dir);

  const auto found = resolve_install_dir(std::nullopt, product);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->dir, dir);
}

// A relative folder depends on the working folder of whoever starts the setup:
// registered, it is no installation; given, it is refused.
TEST_F(Locations, RelativeFoldersAreNeverUsed) {
  const WorkingFolder here(scratch.path());
  set_uninstall_value(L"InstallLocation", "Korvena Reza");
  EXPECT_FALSE(read_installed(product));
  set_app_key("Korvena Reza");
  EXPECT_FALSE(read_installed(product));

  for (const char* given : {"relinst", "Korvena Reza", "C:relinst", "\\relinst", "\\\\server", "1:\\relinst"}) {
    const auto resolved = resolve_install_dir(path_from_text(given), product);
    ASSERT_FALSE(resolved) << given;
    EXPECT_EQ(resolved.error(), std::string("Kurulum klasörü tam bir yol değil: ") + given);
  }
  EXPECT_TRUE(resolve_install_dir(Path(L"\\\\server\\share\\Korvena"), product));
}

TEST_F(Locations, PublisherWithABackslashNestsItsKeys) {
  Product nested = product;
  nested.publisher = product.publisher + "\\Alt Birim";
  const ProductCleanup nested_cleanup(nested);
  EXPECT_EQ(app_key_path(nested), L"Software\\" + to_wide(product.publisher) + L"\\Alt Birim\\" + to_wide(nested.name));
  ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, app_key_path(nested))->get(), L"", display(dir)));
  EXPECT_TRUE(reg_key_exists(L"Software\\" + to_wide(product.publisher) + L"\\Alt Birim"));
  EXPECT_EQ(read_installed(nested)->dir, dir);
}

}  // namespace
}  // namespace ks::test
