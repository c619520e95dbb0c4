// The roads deployment scripts and unlucky users take: the setup itself
// registered as the uninstall command and started from anywhere, uninstall and
// install in one script, two setups at once, a folder that is already someone
// else's, a folder too deep for its own shortcuts, an update killed half-way.
#include "e2e_support.h"

#include <knownfolders.h>

#include <functional>
#include <iostream>
#include <optional>

namespace ks::test {
namespace {

class DeploymentRoads : public EndToEnd {
 protected:
  static fs::path shell_folder(const KNOWNFOLDERID& id) {
    PWSTR raw = nullptr;
    if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw))) return {};
    fs::path folder(raw);
    CoTaskMemFree(raw);
    return folder;
  }
  static std::uintmax_t size_of(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
  }

  // A program that is not ours under the common name "uninstall.exe".
  static std::vector<std::uint8_t> plant_foreign_uninstaller(const fs::path& dir) {
    fs::create_directories(dir);
    fs::copy_file(fixture("ks-echo-args.exe"), dir / L"uninstall.exe", fs::copy_options::overwrite_existing);
    return read_bytes(dir / L"uninstall.exe");
  }

  static void set_registered_folder(const std::wstring& key, const wchar_t* value, const fs::path& dir) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    const std::wstring text = dir.native();
    RegSetValueExW(opened, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
  }

  bool uninstalled() const { return !fs::exists(default_dir) && !reg_key_exists(uninstall_key); }
  bool fully_installed() const {
    return fs::exists(app_in(default_dir)) && fs::exists(uninstaller_path(default_dir)) && registered_at(default_dir) &&
           fs::exists(start_menu_lnk) && fs::exists(desktop_lnk);
  }
};

// Deployment tools register the downloaded setup itself, with "/UNINSTALL /S",
// as the product's uninstall command: it acts on the registered installation,
// never on the folder it was started from.
TEST_F(DeploymentRoads, SetupStartedAsUninstallCommandFromAnyFolder) {
  ScratchDir downloads("ks-downloads");
  const fs::path setup = downloads.path() / L"korvena-setup.exe";
  fs::copy_file(setup_exe(), setup);
  const auto other = plant_foreign_uninstaller(downloads.path());
  RunOptions from_downloads;
  from_downloads.working_dir = downloads.path();

  // Nothing installed: nothing to do, and nothing touched.
  EXPECT_EQ(run(setup, {"/UNINSTALL", "/S"}, from_downloads).exit_code, 0u);
  EXPECT_EQ(read_bytes(downloads.path() / L"uninstall.exe"), other);
  EXPECT_TRUE(fs::exists(setup));

  ASSERT_EQ(this->setup({"/S"}).exit_code, 0u);
  EXPECT_EQ(run(setup, {"/UNINSTALL", "/S"}, from_downloads).exit_code, 0u);
  EXPECT_TRUE(uninstalled());  // the status is the uninstall's, given once it is done
  EXPECT_FALSE(fs::exists(start_menu_lnk));
  EXPECT_EQ(read_bytes(downloads.path() / L"uninstall.exe"), other);
  EXPECT_TRUE(fs::exists(setup));
}

// A script that uninstalls and installs straight afterwards ends with the
// product installed: the install waits for the uninstaller's copy.
TEST_F(DeploymentRoads, UninstallThenInstallInOneScript) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  for (int attempt = 0; attempt < 4; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(run(uninstaller_path(default_dir), {"/UNINSTALL", "/S"}).exit_code, 0u);
    EXPECT_EQ(setup({"/S"}).exit_code, 0u);
    // Whatever ran last must have been the install.
    Sleep(1500);
    EXPECT_TRUE(fully_installed());
  }
}

// Status 0 from a silent run means its own install is complete, even when it
// had to wait for another one.
TEST_F(DeploymentRoads, TwoSilentInstallsAtOnce) {
  const unique_handle first(start(setup_exe(), {"/S"}));
  const unique_handle second(start(setup_exe(), {"/S"}));
  const HANDLE both[] = {first.get(), second.get()};
  const DWORD woke = WaitForMultipleObjects(2, both, FALSE, 90000);
  ASSERT_LT(woke, WAIT_OBJECT_0 + 2);
  EXPECT_EQ(exit_code(both[woke - WAIT_OBJECT_0]), 0u);
  EXPECT_TRUE(fully_installed());
  const HANDLE other = both[1 - (woke - WAIT_OBJECT_0)];
  ASSERT_EQ(WaitForSingleObject(other, 90000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(other), 0u);
  EXPECT_TRUE(fully_installed());
}

TEST_F(DeploymentRoads, SilentRunWaitsForTheSetupHoldingTheLock) {
  unique_handle lock(CreateMutexW(nullptr, FALSE, L"Local\\KorvenaZariSetup"));
  ASSERT_TRUE(lock);
  const unique_handle waiting(start(setup_exe(), {"/S"}));
  EXPECT_EQ(WaitForSingleObject(waiting.get(), 4000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(fs::exists(default_dir));
  lock.reset();
  ASSERT_EQ(WaitForSingleObject(waiting.get(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(waiting.get()), 0u);
  EXPECT_TRUE(fully_installed());
}

// The shell's own folders under every spelling (a long-path or device prefix,
// a drive root, forward slashes and a trailing dot, a short name, a link to one).
TEST_F(DeploymentRoads, FoldersOfTheShellUnderAnySpellingAreNeitherInstalledIntoNorRemoved) {
  const fs::path documents = shell_folder(FOLDERID_Documents);
  const fs::path desktop = shell_folder(FOLDERID_Desktop);
  fs::create_directories(documents);
  ASSERT_TRUE(fs::is_empty(documents));  // so that a removal of it would succeed
  ScratchDir scratch("ks-links");
  std::optional<HostLink> link;
  if (host_links_available()) link.emplace(documents, scratch.path() / L"Belgelerim");
  wchar_t short_name[MAX_PATH];
  const DWORD short_length = GetShortPathNameW(documents.c_str(), short_name, MAX_PATH);
  struct Spelling {
    const char* what;
    fs::path folder;
    fs::path is;  // the folder it names
  };
  std::vector<Spelling> spellings = {
      {"plain", documents, documents},
      {"long-path prefix", L"\\\\?\\" + desktop.native(), desktop},
      {"device prefix", L"\\\\.\\" + documents.native(), documents},
      {"drive root with the long-path prefix", L"\\\\?\\C:\\", L"C:\\"},
      {"forward slashes and a trailing dot", fs::path(documents).generic_wstring() + L".", documents},
  };
  if (short_length > 0 && short_length < MAX_PATH && documents.native() != short_name)
    spellings.push_back({"short name", short_name, documents});
  if (link) spellings.push_back({"symbolic link", scratch.path() / L"Belgelerim", documents});
  if (spellings.size() < 7) std::cout << "[  NOTE    ] without a short name or a link: Wine gave none here\n";

  // An uninstall told to act there leaves the folder, and the registered
  // installation elsewhere keeps its entry and shortcuts.
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  for (const auto& [what, folder, is] : spellings) {
    SCOPED_TRACE(what);
    EXPECT_EQ(setup({"/UNINSTALL", "/S", "/D=" + display(folder)}).exit_code, 0u);
    EXPECT_TRUE(fs::is_directory(is));
    EXPECT_TRUE(fully_installed());
  }
  // Refused as the install folder before anything is written.
  for (const auto& [what, folder, is] : spellings) {
    SCOPED_TRACE(what);
    EXPECT_EQ(setup({"/S", "/D=" + display(folder)}).exit_code, 1u);
    EXPECT_FALSE(fs::exists(app_in(is)));
    EXPECT_FALSE(fs::exists(uninstaller_path(is)));
    EXPECT_TRUE(registered_at(default_dir));
  }
  EXPECT_TRUE(fs::is_directory(documents));
  EXPECT_TRUE(fs::is_empty(documents));
}

// A shell folder the user deleted is made again, as the shell does, and the
// install completes.
TEST_F(DeploymentRoads, DeletedDesktopIsMadeAgain) {
  const fs::path desktop = shell_folder(FOLDERID_Desktop);
  fs::remove_all(desktop);
  ASSERT_FALSE(fs::exists(desktop));
  EXPECT_EQ(setup({"/S"}).exit_code, 0u);
  EXPECT_TRUE(fully_installed());
  fs::create_directories(desktop);  // the other tests' shortcuts need it
}

TEST_F(DeploymentRoads, AnotherProductsUninstallerIsNeverReplacedOrDeleted) {
  ScratchDir tools("ks-tools");
  const fs::path other_app = tools.path() / L"OtherApp";
  const auto other = plant_foreign_uninstaller(other_app);
  write_text_file(app_in(other_app), "the other product's program");

  const Process refused = setup({"/S", "/D=" + display(other_app)});
  EXPECT_EQ(refused.exit_code, 1u);
  EXPECT_EQ(read_bytes(other_app / L"uninstall.exe"), other);
  EXPECT_EQ(read_text_file(app_in(other_app)), "the other product's program");
  EXPECT_FALSE(reg_key_exists(uninstall_key));

  // A stale entry pointing at that folder: the update is refused and the
  // uninstall removes the entry, not the other product's files.
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  set_registered_folder(uninstall_key, L"InstallLocation", other_app);
  set_registered_folder(app_key, L"", other_app);
  EXPECT_EQ(setup({"/S"}).exit_code, 1u);
  EXPECT_EQ(read_bytes(other_app / L"uninstall.exe"), other);
  EXPECT_EQ(read_text_file(app_in(other_app)), "the other product's program");

  EXPECT_EQ(setup({"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !reg_key_exists(uninstall_key); }, 60s));
  EXPECT_EQ(read_bytes(other_app / L"uninstall.exe"), other);
  EXPECT_EQ(read_text_file(app_in(other_app)), "the other product's program");
}

// Every file the install writes, ".yeni" names included, must stay below 260
// characters, or the shortcut's target cannot be opened by ordinary programs.
TEST_F(DeploymentRoads, FolderTooDeepIsRefusedBeforeAnythingIsWritten) {
  ScratchDir scratch("ks-deep");
  // The longest name written is the application's ".yeni" file.
  const std::size_t longest_name = product.exe.size() + 1 + std::string(".yeni").size();
  const auto folder_of_length = [&](std::size_t length) {
    std::wstring dir = scratch.path().native();
    while (length - dir.size() > 51) dir += L"\\" + std::wstring(50, L'd');
    const std::size_t rest = length - dir.size();
    if (rest >= 2) dir += L"\\" + std::wstring(rest - 1, L'd');
    if (rest == 1) dir += L'd';  // the last folder one letter longer
    return fs::path(dir);
  };
  const struct {
    std::size_t length;
    DWORD status;
  } cases[] = {{259 - longest_name, 0u}, {260 - longest_name, 1u}, {243, 1u}};
  for (const auto& c : cases) {
    const fs::path dir = folder_of_length(c.length);
    SCOPED_TRACE(display(dir));
    ASSERT_EQ(dir.native().size(), c.length);
    ASSERT_NE(dir.native().back(), L'\\');
    EXPECT_EQ(setup({"/S", "/D=" + display(dir)}).exit_code, c.status);
    if (c.status == 0) {
      EXPECT_EQ(read_link(start_menu_lnk).target, app_in(dir).native());
      EXPECT_EQ(read_bytes(app_in(dir)), read_bytes(sample_app()));
      EXPECT_EQ(run(uninstaller_path(dir), {"/UNINSTALL", "/S"}).exit_code, 0u);
      EXPECT_TRUE(wait_until([&] { return !fs::exists(dir) && !reg_key_exists(uninstall_key); }, 60s));
    } else {
      EXPECT_FALSE(fs::exists(dir));
      EXPECT_FALSE(reg_key_exists(uninstall_key));
      EXPECT_FALSE(fs::exists(start_menu_lnk));
    }
  }
}

// An update killed at moments of its unpacking leaves the old or the new
// application, never a broken one, and running the setup again repairs all.
TEST_F(DeploymentRoads, UpdateKilledWhileUnpackingLeavesOldOrNewAndIsRepaired) {
  const fs::path large_setup = setup_variant("e2e-large");
  const std::vector<std::uint8_t> old_app = read_bytes(sample_app());
  const std::vector<std::uint8_t> new_app = read_bytes(join(wine_path(test_paths::kBuildDir), "fixtures\\e2e-large-app.exe"));
  const fs::path yeni = temp_exe_path(product, default_dir);
  const fs::path uninstaller_yeni = temp_uninstaller_path(default_dir);
  const struct {
    const char* moment;
    std::function<bool()> reached;
  } moments[] = {
      {"the new file appears", [&] { return fs::exists(yeni); }},
      {"a third unpacked", [&] { return size_of(yeni) >= new_app.size() / 3; }},
      {"two thirds unpacked", [&] { return size_of(yeni) >= new_app.size() * 2 / 3; }},
      {"the uninstaller's copy is written", [&] { return fs::exists(uninstaller_yeni); }},
  };
  for (const auto& m : moments) {
    SCOPED_TRACE(m.moment);
    ASSERT_EQ(setup({"/S"}).exit_code, 0u);
    const unique_handle update(start(large_setup, {"/S"}));
    // Watched closely: the whole unpacking takes a fraction of a second.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!m.reached() && WaitForSingleObject(update.get(), 0) == WAIT_TIMEOUT &&
           std::chrono::steady_clock::now() < deadline) {
    }
    TerminateProcess(update.get(), 9);
    WaitForSingleObject(update.get(), 10000);

    const auto app = read_bytes(app_in(default_dir));
    EXPECT_TRUE(app == old_app || app == new_app) << "application of " << app.size() << " bytes";

    EXPECT_EQ(run(large_setup, {"/S"}).exit_code, 0u);
    EXPECT_EQ(read_bytes(app_in(default_dir)), new_app);
    EXPECT_EQ(read_bytes(uninstaller_path(default_dir)), read_bytes(large_setup));
    EXPECT_FALSE(fs::exists(yeni));
    EXPECT_FALSE(fs::exists(uninstaller_yeni));
    EXPECT_TRUE(fully_installed());
    clean();
  }
}

}  // namespace
}  // namespace ks::test
