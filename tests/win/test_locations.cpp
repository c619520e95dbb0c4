// Finding an installation again from Wine's real registry and files.
#include <gtest/gtest.h>

#include "ops_support.h"
#include "sys/registry.h"

namespace ks::test {
namespace {

// Decides what counts as an installation by writing registry values and small files by hand, then
// asking read_installed, resolve_install_dir, previous_app_exe and previous_exe_may_go what they
// make of them. No install runs here. The fixture puts a placeholder executable into a scratch
// folder and leaves the registry to the tests, so each one sets just the values it is about. Keys,
// shortcut and cleanup all follow from a product made for the running test.
class Locations : public ::testing::Test {
 protected:
  ScratchDir scratch{"ks-locations"};
  LoadedPayload sample{"sample.ksp"};
  // Members are initialised in declaration order, so sample must stand above this line and cleanup
  // below it. They are destroyed in reverse, so cleanup runs while product and the scratch folder
  // still exist.
  Product product = unique_product(sample.payload.product,
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ProductCleanup cleanup{product};
  Path dir = join(scratch.path(), "Korvena Reza");

  // The executable only has to exist under the product's name; its three bytes are never run.
  // Tests about a missing executable remove it again.
  void SetUp() override {
    std::filesystem::create_directories(dir);
    write_text_file(app_exe_path(product, dir), "exe");
  }
  // A failed ASSERT_TRUE leaves only this helper, so the test goes on with the value unset and the
  // failure recorded.
  void set_uninstall_value(const std::wstring& name, const std::string& text) {
    ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, uninstall_key_path(product))->get(), name, text));
  }
  void set_app_key(const std::string& text) {
    ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, app_key_path(product))->get(), L"", text));
  }
};

TEST_F(Locations, InstallLocationIsCleanedOfQuotesAndWhiteSpace) {
  const std::string folder = display(dir);
  // Quotes and white space may come in either order, and the last case has two quotes before the
  // folder and one after, so stripping cannot rely on matching pairs.
  for (const std::string& stored :
       {folder, "\"" + folder + "\"", "  " + folder + "\t ", " \"" + folder + "\" ", "\"\"" + folder + "\""}) {
    SCOPED_TRACE(stored);
    set_uninstall_value(L"InstallLocation", stored);
    const auto installed = read_installed(product);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->dir, dir);
  }
}

// An entry naming a folder with an unpaired surrogate never stands for the
// folder with U+FFFD in its place, which here holds an installation.
TEST_F(Locations, AnUnpairedSurrogateInTheEntryNamesNoOtherFolder) {
  const Path shown = join(scratch.path(), "K\uFFFDz");
  std::filesystem::create_directories(shown);
  write_text_file(app_exe_path(product, shown), "exe");
  write_text_file(join(shown, "eski.exe"), "an earlier release's executable");
  // A lone high surrogate has no UTF-8 form. A lossy conversion would turn K, D800, z into K,
  // FFFD, z, which is exactly the folder in shown, with an executable in it.
  const std::wstring odd = join(scratch.path(), "K").native() + L"\xD800z";
  const auto key = create_key(HKEY_CURRENT_USER, uninstall_key_path(product));
  // With a valid old executable name in place, the refusals of previous_app_exe below can only
  // come from the folder.
  ASSERT_TRUE(set_string_value(key->get(), L"MainBinaryName", "eski.exe"));
  // The second spelling also passes through the removal of quotes and spaces, which must not lose
  // the odd character either.
  for (const std::wstring& stored : {odd, L" \"" + odd + L"\" "}) {
    ASSERT_TRUE(set_string_value(key->get(), L"InstallLocation", stored));
    EXPECT_FALSE(read_installed(product));
    EXPECT_FALSE(previous_app_exe(product, shown));
  }
  // The counter-check: the folder whose name really contains U+FFFD is accepted, so the character
  // itself is no reason to refuse.
  ASSERT_TRUE(set_string_value(key->get(), L"InstallLocation", shown.native()));
  EXPECT_TRUE(read_installed(product));
  EXPECT_TRUE(previous_app_exe(product, shown));
}

TEST_F(Locations, WithoutInstallLocationTheApplicationKeyIsUsedAndTheVersionStillRead) {
  // This creates the uninstall key without a folder in it, so the fallback has to react to the
  // missing value and not just to a missing key.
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
  // Three bytes are no valid shell link, so the flag depends on the file being there and not on
  // what it holds.
  write_text_file(desktop, "lnk");
  EXPECT_TRUE(read_installed(product)->desktop);
}

TEST_F(Locations, MissingExecutableMeansNothingIsInstalled) {
  set_uninstall_value(L"InstallLocation", display(dir));
  set_uninstall_value(L"DisplayVersion", "1.0.0");
  set_app_key(display(dir));
  // Both keys still name the folder and a version is recorded; the missing file alone makes the
  // entry count for nothing.
  std::filesystem::remove(app_exe_path(product, dir));
  EXPECT_FALSE(read_installed(product));

  const auto resolved = resolve_install_dir(std::nullopt, product);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->dir, default_install_dir(product).value());
  EXPECT_FALSE(resolved->installed);
}

// The entry's executable name may hold anything: only a plain file name in the
// registered folder, not the uninstaller nor the product's own, is the old application.
TEST_F(Locations, PreviousExecutableIsOnlyAPlainOtherFileNameInTheRegisteredFolder) {
  set_uninstall_value(L"InstallLocation", display(dir));
  const std::string outside = display(join(scratch.path(), "outside.exe"));
  // Besides separators, the refused names include a drive-relative path (C:x.exe), a named stream,
  // a device (NUL) and a wildcard. Windows drops trailing dots and spaces, so "uninstall.exe."
  // would reach the uninstaller itself. None of the accepted files exists on disk: the answer
  // comes from the name alone.
  const std::pair<std::string, bool> cases[] = {
      {"defter.exe", true},          {"Defter Eski.EXE", true},      {"", false},
      {"..\\outside.exe", false},    {"../outside.exe", false},      {outside, false},
      {"sub\\x.exe", false},         {"C:x.exe", false},             {"x.exe:stream", false},
      {"uninstall.exe", false},      {"UNINSTALL.EXE", false},       {"uninstall.exe.", false},
      {"uninstall.exe ", false},     {"*.exe", false},               {"NUL", false},
      {"..", false},                 {product.exe, false},           {"\\\\server\\share\\x.exe", false},
  };
  for (const auto& [name, accepted] : cases) {
    SCOPED_TRACE(name);
    set_uninstall_value(L"MainBinaryName", name);
    const auto previous = previous_app_exe(product, dir);
    EXPECT_EQ(previous.has_value(), accepted);
    if (previous) EXPECT_EQ(*previous, join(dir, name));
  }
  // Another folder than the registered one names nothing there.
  set_uninstall_value(L"MainBinaryName", "defter.exe");
  EXPECT_FALSE(previous_app_exe(product, join(scratch.path(), "other")));
}

// Short names and links reach the installation's own files under other names:
// such a name is never removed as the old executable.
TEST_F(Locations, PreviousExecutableIsNeverOneOfTheInstallationsOwnFiles) {
  write_text_file(uninstaller_path(dir), "uninstaller");
  const Path old = join(dir, "defter eski uygulama.exe");
  write_text_file(old, "old exe");
  EXPECT_TRUE(previous_exe_may_go(product, dir, old, Path()));
  EXPECT_FALSE(previous_exe_may_go(product, dir, join(dir, "missing.exe"), Path()));
  EXPECT_FALSE(previous_exe_may_go(product, dir, old, old));  // the running setup itself
  for (const Path& own : {app_exe_path(product, dir), uninstaller_path(dir)}) {
    wchar_t buffer[MAX_PATH];
    // On success the result is the length without the terminator; 0 means failure, and a buffer
    // that is too small gives the size needed. Hence both bounds in the check.
    const DWORD n = GetShortPathNameW(own.c_str(), buffer, MAX_PATH);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    const Path short_name(std::wstring(buffer, n));
    SCOPED_TRACE(display(short_name));
    // Without a short name that really differs, the next check would only prove that equal
    // spellings are recognised.
    EXPECT_NE(short_name.filename(), own.filename());
    EXPECT_FALSE(previous_exe_may_go(product, dir, short_name, Path()));
  }
}

// An earlier release's installation is found by its old executable.
TEST_F(Locations, InstallationHoldingOnlyThePreviousExecutableIsFound) {
  std::filesystem::remove(app_exe_path(product, dir));
  set_uninstall_value(L"InstallLocation", display(dir));
  set_uninstall_value(L"MainBinaryName", "defter.exe");
  // The registered name alone is not enough while no such file exists; writing defter.exe is what
  // turns the answer.
  EXPECT_FALSE(read_installed(product));
  write_text_file(join(dir, "defter.exe"), "old exe");
  const auto installed = read_installed(product);
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->dir, dir);
}

TEST_F(Locations, FolderFromTheCommandLineWinsAndTheInstalledCopyIsStillReported) {
  set_uninstall_value(L"InstallLocation", display(dir));
  // This folder does not exist and is still returned unchanged: a given folder is a target to
  // install into, not a copy to be found.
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
  // From here "Korvena Reza" would resolve to dir, which holds the executable. The refusals below
  // therefore come from the path being relative, not from nothing being found.
  const WorkingFolder here(scratch.path());
  set_uninstall_value(L"InstallLocation", "Korvena Reza");
  EXPECT_FALSE(read_installed(product));
  set_app_key("Korvena Reza");
  EXPECT_FALSE(read_installed(product));

  // "C:relinst" depends on the current folder of drive C and "\\relinst" on the current drive;
  // "\\\\server" lacks a share and "1:" is no drive letter.
  for (const char* given : {"relinst", "Korvena Reza", "C:relinst", "\\relinst", "\\\\server", "1:\\relinst"}) {
    const auto resolved = resolve_install_dir(path_from_text(given), product);
    ASSERT_FALSE(resolved) << given;
    EXPECT_EQ(user_text(resolved.error(), ks::Language::turkish), std::string("Kurulum klasörü tam bir yol değil: ") + given);
  }
  EXPECT_TRUE(resolve_install_dir(Path(L"\\\\server\\share\\Korvena"), product));
}

TEST_F(Locations, PublisherWithABackslashNestsItsKeys) {
  Product nested = product;
  nested.publisher = product.publisher + "\\Alt Birim";
  // The fixture's cleanup was made for product, whose keys lie elsewhere, so the nested product
  // gets its own.
  const ProductCleanup nested_cleanup(nested);
  EXPECT_EQ(app_key_path(nested), L"Software\\" + to_wide(product.publisher) + L"\\Alt Birim\\" + to_wide(nested.name));
  ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, app_key_path(nested))->get(), L"", display(dir)));
  EXPECT_TRUE(reg_key_exists(L"Software\\" + to_wide(product.publisher) + L"\\Alt Birim"));
  // Only the publisher differs, so the placeholder executable from SetUp counts for nested as
  // well.
  EXPECT_EQ(read_installed(nested)->dir, dir);
}

}  // namespace
}  // namespace ks::test
