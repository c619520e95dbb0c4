// The uninstall procedure against a real installation under Wine.
#include <gtest/gtest.h>

#include "ops/install.h"
#include "ops/uninstall.h"
#include "ops_support.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/registry.h"

#include <memory>
#include <optional>
#include <thread>

namespace ks::test {
namespace {

using namespace std::chrono_literals;
using Reports = std::vector<std::pair<std::string, double>>;

class Uninstall : public ::testing::Test {
 protected:
  ScratchDir scratch{"ks-uninstall"};
  LoadedPayload sample{"sample.ksp"};
  Payload payload = with_product(unique_product(sample.payload.product, test_tag()));
  const Product& product = payload.product;
  ProductCleanup cleanup{payload.product};
  Path dir = join(scratch.path(), "Korvena Reza");

  static std::string test_tag() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  Payload with_product(Product p) const {
    Payload copy = sample.payload;
    copy.product = std::move(p);
    return copy;
  }
  void install(bool shortcuts = true) {
    const auto installed = perform_install(payload, {dir, shortcuts, shortcuts}, setup_exe(), ignore_progress);
    ASSERT_TRUE(installed) << installed.error();
  }
  // Both data folders, each with a file in a sub-folder.
  std::pair<Path, Path> make_data_folders() {
    const Path roaming = roaming_data_path(product).value(), local = local_data_path(product).value();
    for (const Path& folder : {roaming, local}) {
      std::filesystem::create_directories(join(folder, "db"));
      write_text_file(join(folder, "db\\stok.sqlite"), "inventory");
    }
    return {roaming, local};
  }
  bool registry_entry_exists() const {
    return reg_key_exists(uninstall_key_path(product)) || reg_key_exists(app_key_path(product));
  }
};

TEST_F(Uninstall, RemovesEverythingItPlacedAndReportsTheExactSteps) {
  install();
  write_text_file(temp_exe_path(product, dir), "leftover");
  write_text_file(temp_uninstaller_path(dir), "leftover");
  ProgressLog log;
  const auto result = perform_uninstall(product, dir, false, setup_exe(), log.sink());
  ASSERT_TRUE(result) << result.error();

  EXPECT_FALSE(path_exists(dir));
  EXPECT_FALSE(path_exists(start_menu_shortcut_path(product).value()));
  EXPECT_FALSE(path_exists(desktop_shortcut_path(product).value()));
  EXPECT_FALSE(registry_entry_exists());
  EXPECT_FALSE(reg_key_exists(publisher_key_path(product)));  // the application key was all it held
  EXPECT_FALSE(read_installed(product));
  EXPECT_EQ(log.reports, (Reports{{"shortcuts", 0.1}, {"files", 0.3}, {"registry", 0.6}, {"done", 1.0}}));
}

TEST_F(Uninstall, UserFilesStayAndSoDoesTheirFolder) {
  install(false);
  write_text_file(join(dir, "notlar.txt"), "mine");
  ASSERT_TRUE(perform_uninstall(product, dir, false, setup_exe(), ignore_progress));
  EXPECT_EQ(read_text_file(join(dir, "notlar.txt")), "mine");
  EXPECT_FALSE(path_exists(app_exe_path(product, dir)));
  EXPECT_FALSE(path_exists(uninstaller_path(dir)));
  EXPECT_EQ(folder_is_empty(dir), std::optional<bool>(false));
}

TEST_F(Uninstall, NothingLeftToRemoveStillSucceeds) {
  install();
  ASSERT_TRUE(perform_uninstall(product, dir, false, setup_exe(), ignore_progress));
  // Everything is gone already; a second run, and one over a folder that never existed, finish too.
  ProgressLog log;
  const auto again = perform_uninstall(product, dir, true, setup_exe(), log.sink());
  EXPECT_TRUE(again) << again.error();
  EXPECT_EQ(log.reports.back(), (std::pair<std::string, double>("done", 1.0)));
  EXPECT_TRUE(perform_uninstall(product, join(scratch.path(), "never"), false, Path(), ignore_progress));
}

TEST_F(Uninstall, PublisherKeyGoesOnlyWhenNothingElseIsInIt) {
  struct Case {
    const char* what;
    std::function<void()> add_to_publisher;
    bool publisher_kept;
  };
  const std::wstring publisher = publisher_key_path(product);
  const Case cases[] = {
      {"only the application key", [] {}, false},
      {"another product's key", [&] { ASSERT_TRUE(create_key(HKEY_CURRENT_USER, publisher + L"\\Başka Ürün")); }, true},
      {"a value of its own",
       [&] { ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, publisher)->get(), L"Lisans", "x")); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    install(false);
    c.add_to_publisher();
    ASSERT_TRUE(perform_uninstall(product, dir, false, setup_exe(), ignore_progress));
    EXPECT_FALSE(registry_entry_exists());
    EXPECT_EQ(reg_key_exists(publisher), c.publisher_kept);
    RegDeleteTreeW(HKEY_CURRENT_USER, publisher.c_str());
  }
}

// A manifest may carry "\u0000"; the system would read a key path only up to
// it and so act on an ancestor of the key meant, here another product's publisher.
TEST_F(Uninstall, PublisherHoldingANulNeverReachesTheKeyAboveIt) {
  Payload odd = payload;
  odd.product.publisher = product.publisher + std::string(1, '\0') + "x";
  const std::wstring other_product = publisher_key_path(product) + L"\\Başka Ürün";
  ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, other_product)->get(), L"", "C:\\Başka"));

  const auto installed = perform_install(odd, {dir, false, false}, setup_exe(), ignore_progress);
  ASSERT_FALSE(installed);
  EXPECT_TRUE(user_text(installed.error(), ks::Language::turkish).starts_with("Kayıt defterine yazılamadı (")) << installed.error();
  EXPECT_FALSE(reg_string(publisher_key_path(product), L""));

  ASSERT_TRUE(perform_uninstall(odd.product, dir, false, setup_exe(), ignore_progress));
  EXPECT_EQ(reg_string(other_product, L""), L"C:\\Başka");
}

TEST_F(Uninstall, DataFoldersGoOnlyOnRequest) {
  install(false);
  const auto [roaming, local] = make_data_folders();
  ProgressLog kept;
  ASSERT_TRUE(perform_uninstall(product, dir, false, setup_exe(), kept.sink()));
  EXPECT_TRUE(is_file(join(roaming, "db\\stok.sqlite")));
  EXPECT_TRUE(is_file(join(local, "db\\stok.sqlite")));
  EXPECT_EQ(kept.steps(), (std::vector<std::string>{"shortcuts", "files", "registry", "done"}));

  install(false);
  ProgressLog removed;
  ASSERT_TRUE(perform_uninstall(product, dir, true, setup_exe(), removed.sink()));
  EXPECT_FALSE(path_exists(roaming));
  EXPECT_FALSE(path_exists(local));
  EXPECT_EQ(removed.reports,
            (Reports{{"shortcuts", 0.1}, {"files", 0.3}, {"registry", 0.6}, {"data", 0.8}, {"done", 1.0}}));
}

TEST_F(Uninstall, DataFileHeldOpenStopsWithTheFolderNamedRoamingFirst) {
  install(false);
  {
    // Held in the local folder: the roaming one, deleted first, is gone by then.
    const auto [roaming, local] = make_data_folders();
    const HeldFile held(join(local, "db\\stok.sqlite"), 30000ms);
    ProgressLog log;
    const auto result = perform_uninstall(product, dir, true, setup_exe(), log.sink());
    ASSERT_FALSE(result);
    EXPECT_EQ(user_text(result.error(), ks::Language::turkish), "Veriler silinemedi (" + display(local) + "): " + os_error_text(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(path_exists(roaming));
    EXPECT_FALSE(registry_entry_exists());  // already cleaned when the data step fails
    EXPECT_EQ(log.steps(), (std::vector<std::string>{"shortcuts", "files", "registry", "data"}));
  }
  {
    // Held in the roaming folder: the procedure stops before the local one.
    const auto [roaming, local] = make_data_folders();
    const HeldFile held(join(roaming, "db\\stok.sqlite"), 30000ms);
    const auto result = perform_uninstall(product, dir, true, setup_exe(), ignore_progress);
    ASSERT_FALSE(result);
    EXPECT_TRUE(user_text(result.error(), ks::Language::turkish).starts_with("Veriler silinemedi (" + display(roaming) + "): ")) << result.error();
    EXPECT_TRUE(is_file(join(local, "db\\stok.sqlite")));
  }
}

TEST_F(Uninstall, ExecutableReleasedAfterThreeSecondsIsDeleted) {
  install(false);
  const HeldFile held(app_exe_path(product, dir), 3000ms);
  const auto start = std::chrono::steady_clock::now();
  const auto result = perform_uninstall(product, dir, false, setup_exe(), ignore_progress);
  ASSERT_TRUE(result) << result.error();
  EXPECT_GE(elapsed_since(start), 2500ms);
  EXPECT_FALSE(path_exists(dir));
}

// A scanner holds a shortcut the uninstall must delete, for longer than the
// old wait of 8 s: it is waited for like the executable, not passed over.
TEST_F(Uninstall, ShortcutHeldForSecondsIsWaitedFor) {
  install(true);
  const Path start_menu = start_menu_shortcut_path(product).value();
  {
    const HeldFile held(start_menu, 10000ms);
    const auto result = perform_uninstall(product, dir, false, setup_exe(), ignore_progress);
    ASSERT_TRUE(result) << result.error();
  }
  EXPECT_FALSE(path_exists(start_menu));
  EXPECT_FALSE(path_exists(dir));
  EXPECT_FALSE(registry_entry_exists());
}

// A program working in the emptied install folder (its current folder):
// the folder is waited for, and the uninstall is complete only once it went.
TEST_F(Uninstall, FolderAProgramWorksInIsWaitedFor) {
  install(false);
  const Path elsewhere = join(scratch.path(), "başka.txt");
  write_text_file(elsewhere, "x");
  {
    const HeldFile working_in_it(elsewhere, 3000ms, dir);
    const auto result = perform_uninstall(product, dir, false, setup_exe(), ignore_progress);
    ASSERT_TRUE(result) << result.error();
  }
  EXPECT_FALSE(path_exists(dir));
  EXPECT_FALSE(registry_entry_exists());
}

// Held past the wait: each case on a thread of its own, so the waits overlap.
TEST(UninstallHeldBeyondTheWait, FailsAndLeavesWhatWindowsListCanStillRemove) {
  LoadedPayload sample("sample.ksp");
  struct Case {
    std::string tag;
    Path (*held)(const Product&, const Path&);
    std::string result;
    Payload payload;
    std::optional<ScratchDir> scratch;
    Path dir;
  };
  std::vector<Case> cases;
  cases.reserve(3);
  cases.push_back({"Executable", [](const Product& p, const Path& d) { return app_exe_path(p, d); }, {}, {}, {}, {}});
  cases.push_back({"Shortcut", [](const Product& p, const Path&) { return start_menu_shortcut_path(p).value(); }, {}, {}, {}, {}});
  // A program working in the folder: its current folder, with a file held elsewhere.
  cases.push_back({"Folder", [](const Product&, const Path& d) { return d; }, {}, {}, {}, {}});
  std::vector<std::unique_ptr<ProductCleanup>> cleanups;
  for (Case& c : cases) {
    c.payload = sample.payload;
    c.payload.product = unique_product(sample.payload.product, "Beyond" + c.tag);
    cleanups.push_back(std::make_unique<ProductCleanup>(c.payload.product));
    c.scratch.emplace("ks-beyond");
    c.dir = join(c.scratch->path(), "Korvena Reza");
    ASSERT_TRUE(perform_install(c.payload, {c.dir, true, true}, setup_exe(), ignore_progress));
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (Case& c : cases) {
    threads.emplace_back([&c] {
      const bool folder = c.tag == "Folder";
      const Path elsewhere = join(c.scratch->path(), "başka.txt");
      if (folder) write_text_file(elsewhere, "x");
      const HeldFile held(folder ? elsewhere : c.held(c.payload.product, c.dir), 40000ms, folder ? c.dir : Path());
      c.result = failure_of(perform_uninstall(c.payload.product, c.dir, false, setup_exe(), ignore_progress));
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_GE(elapsed_since(start), kHeldFileWait - 100ms);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const Product& product = c.payload.product;
    const Path held = c.held(product, c.dir);
    const auto text = [&](DWORD code) { return display(held) + " silinemedi (" + os_error_text(code) + ")."; };
    EXPECT_TRUE(c.result == text(ERROR_SHARING_VIOLATION) || c.result == text(ERROR_ACCESS_DENIED)) << c.result;
    if (c.tag == "Folder") {
      // All else is gone, the entry too: an entry naming an uninstaller that
      // was removed could never be started from Windows' list.
      EXPECT_FALSE(path_exists(app_exe_path(product, c.dir)));
      EXPECT_FALSE(reg_key_exists(uninstall_key_path(product)));
      continue;
    }
    // Stopped before the registry: the installation stays listed, with its
    // uninstaller, and a later uninstall finishes the work.
    EXPECT_TRUE(is_file(app_exe_path(product, c.dir)));
    EXPECT_TRUE(is_file(uninstaller_path(c.dir)));
    EXPECT_TRUE(read_installed(product));
    const auto again = perform_uninstall(product, c.dir, false, setup_exe(), ignore_progress);
    EXPECT_TRUE(again) << failure_of(again);
    EXPECT_FALSE(path_exists(c.dir));
  }
}

// A Desktop redirected to a share that is offline: nothing to remove there,
// and the uninstall goes on.
TEST_F(Uninstall, DesktopOnADriveThatDoesNotExistIsPassedOver) {
  install(false);
  const std::wstring folders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  const auto saved = reg_string(folders, L"Desktop");
  const auto set_desktop = [&](const std::wstring& value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, folders.c_str(), L"Desktop", REG_EXPAND_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  };
  set_desktop(L"Q:\\Paylaşım\\Masaüstü");
  const auto result = perform_uninstall(product, dir, false, setup_exe(), ignore_progress);
  if (saved) set_desktop(*saved);
  else RegDeleteKeyValueW(HKEY_CURRENT_USER, folders.c_str(), L"Desktop");
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(path_exists(dir));
  EXPECT_FALSE(registry_entry_exists());
}

TEST_F(Uninstall, RunFromTheInstalledUninstallerLeavesOnlyThatFileAndItsFolder) {
  install();
  const Path uninstaller = uninstaller_path(dir);
  const auto result = perform_uninstall(product, dir, false, uninstaller, ignore_progress);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(is_file(uninstaller));
  EXPECT_FALSE(path_exists(app_exe_path(product, dir)));
  EXPECT_FALSE(registry_entry_exists());
  EXPECT_FALSE(path_exists(start_menu_shortcut_path(product).value()));
}

}  // namespace
}  // namespace ks::test
