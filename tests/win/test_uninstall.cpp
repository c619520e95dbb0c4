// The uninstall procedure against a real installation under Wine.
#include <gtest/gtest.h>

#include "ops/install.h"
#include "ops/uninstall.h"
#include "ops_support.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/registry.h"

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
  EXPECT_TRUE(installed.error().starts_with("Kayıt defterine yazılamadı (")) << installed.error();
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
    EXPECT_EQ(result.error(), "Veriler silinemedi (" + display(local) + "): " + os_error_text(ERROR_SHARING_VIOLATION));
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
    EXPECT_TRUE(result.error().starts_with("Veriler silinemedi (" + display(roaming) + "): ")) << result.error();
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

TEST_F(Uninstall, ExecutableHeldBeyondEightSecondsStopsBeforeTheRegistry) {
  install(true);
  const Path exe = app_exe_path(product, dir);
  std::optional<HeldFile> held;
  held.emplace(exe, 20000ms);
  const auto start = std::chrono::steady_clock::now();
  const auto result = perform_uninstall(product, dir, false, setup_exe(), ignore_progress);
  ASSERT_FALSE(result);
  EXPECT_GE(elapsed_since(start), 7900ms);
  const auto text = [&](DWORD code) { return display(exe) + " silinemedi (" + os_error_text(code) + ")."; };
  EXPECT_TRUE(result.error() == text(ERROR_SHARING_VIOLATION) || result.error() == text(ERROR_ACCESS_DENIED))
      << result.error();
  held.reset();
  // The shortcuts are gone; the rest stays listed, so a later uninstall finishes the work.
  EXPECT_FALSE(path_exists(start_menu_shortcut_path(product).value()));
  EXPECT_TRUE(is_file(exe));
  EXPECT_TRUE(is_file(uninstaller_path(dir)));
  EXPECT_TRUE(read_installed(product));
  ASSERT_TRUE(perform_uninstall(product, dir, false, setup_exe(), ignore_progress));
  EXPECT_FALSE(path_exists(dir));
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
