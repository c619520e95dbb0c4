// Our product's setup and a vendor's, run at once: each takes only its own
// lock and makes only its own names, so neither holds the other back in any
// pairing of window and silent runs, while two setups of one product still
// exclude each other. A window run here meets no web-view runtime, so it
// holds its lock behind the missing-runtime box, titled with its product.
#include "core/wide.h"
#include "e2e_support.h"
#include "payload/product_names.h"

namespace ks::test {
namespace {

bool turkish_screen() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_TURKISH; }

bool named_mutex_exists(const std::string& name) {
  return unique_handle(OpenMutexW(SYNCHRONIZE, FALSE, to_wide(name).c_str())).get() != nullptr;
}
bool named_event_exists(const std::string& name) {
  return unique_handle(OpenEventW(SYNCHRONIZE, FALSE, to_wide(name).c_str())).get() != nullptr;
}

struct Side {
  std::string label;
  fs::path setup;
  Product product;
  ProductNames names;
  fs::path dir;

  std::wstring caption() const {
    return to_wide(names.name_in(turkish_screen() ? Language::turkish : Language::english));
  }
  // The missing-runtime box of this product's setup, once it shows.
  HWND wait_for_box() const {
    HWND box = nullptr;
    wait_until([&] {
      box = FindWindowW(L"#32770", caption().c_str());
      return box && IsWindowVisible(box);
    }, 60s);
    return box;
  }
};

void answer_no(HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0); }

class TwoProducts : public EndToEnd {
 protected:
  LoadedPayload vendor_payload{"e2e-defter.ksp"};
  const Side ours{"ours", setup_exe(), product, product_names(product), default_dir};
  const Side vendor{"vendor", setup_variant("e2e-defter"), vendor_payload.payload.product,
                    product_names(vendor_payload.payload.product),
                    default_install_dir(vendor_payload.payload.product).value()};

  void SetUp() override {
    EndToEnd::SetUp();
    clean_vendor();
  }
  void TearDown() override {
    clean_vendor();
    EndToEnd::TearDown();
  }
  void clean_vendor() {
    { const ProductCleanup registry_shortcuts_data(vendor.product); }
    std::error_code ignored;
    fs::remove_all(vendor.dir, ignored);
  }
};

TEST_F(TwoProducts, WindowOfOneHoldsBackNeitherRunOfTheOther) {
  for (const auto& [holder, other] : {std::pair{&ours, &vendor}, std::pair{&vendor, &ours}}) {
    SCOPED_TRACE(holder->label + " holds its lock");
    const unique_handle window(start(holder->setup, {}));
    const HWND box = holder->wait_for_box();
    ASSERT_TRUE(box);
    // The lock its window holds is its own product's, and only that.
    EXPECT_TRUE(named_mutex_exists(holder->names.instance_lock));
    EXPECT_FALSE(named_mutex_exists(other->names.instance_lock));

    // The other product's silent install and uninstall do their work at once.
    const Process install = run(other->setup, {"/S"});
    ASSERT_TRUE(install.finished);
    EXPECT_EQ(install.exit_code, 0u);
    EXPECT_EQ(read_bytes(join(other->dir, other->product.exe)), read_bytes(sample_app()));
    EXPECT_EQ(run(uninstaller_path(other->dir), {"/UNINSTALL", "/S"}).exit_code, 0u);
    EXPECT_TRUE(wait_until([&] { return !fs::exists(other->dir); }, 60s));

    // The other product's window is not turned away: it reaches its own box.
    const unique_handle other_window(start(other->setup, {}));
    const HWND other_box = other->wait_for_box();
    ASSERT_TRUE(other_box);
    answer_no(other_box);
    ASSERT_EQ(WaitForSingleObject(other_window.get(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(exit_code(other_window.get()), 3u);

    // A second window of the holder's product gives way at once, as always.
    RunOptions briefly;
    briefly.timeout = 20s;
    const Process second = run(holder->setup, {}, briefly);
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exit_code, 0u);

    EXPECT_EQ(WaitForSingleObject(window.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still holding
    answer_no(box);
    ASSERT_EQ(WaitForSingleObject(window.get(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(exit_code(window.get()), 3u);
  }
}

// A silent run that finds its own product's lock taken waits for it; the
// other product's lock, taken as a silent run of it would, stops nothing.
TEST_F(TwoProducts, SilentRunsWaitOnlyForTheirOwnProduct) {
  for (const auto& [holder, other] : {std::pair{&ours, &vendor}, std::pair{&vendor, &ours}}) {
    SCOPED_TRACE(holder->label + " holds its lock");
    clean();
    clean_vendor();
    unique_handle lock(CreateMutexW(nullptr, FALSE, to_wide(holder->names.instance_lock).c_str()));
    ASSERT_TRUE(lock);
    const Process install = run(other->setup, {"/S"});
    ASSERT_TRUE(install.finished);
    EXPECT_EQ(install.exit_code, 0u);
    EXPECT_TRUE(fs::exists(join(other->dir, other->product.exe)));

    const unique_handle waiting(start(holder->setup, {"/S"}));
    EXPECT_EQ(WaitForSingleObject(waiting.get(), 4000), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(fs::exists(holder->dir));  // its turn has not come
    lock.reset();
    ASSERT_EQ(WaitForSingleObject(waiting.get(), 90000), WAIT_OBJECT_0);
    EXPECT_EQ(exit_code(waiting.get()), 0u);
    EXPECT_TRUE(fs::exists(join(holder->dir, holder->product.exe)));
  }
}

// The vendor's uninstaller hands over to its temporary copy, which waits for
// the vendor's window: meanwhile the copy and the handover event carry the
// vendor's names, and nothing of ours exists.
TEST_F(TwoProducts, VendorUninstallMakesNoneOfOurNames) {
  ASSERT_EQ(run(vendor.setup, {"/S"}).exit_code, 0u);
  const unique_handle window(start(vendor.setup, {}));
  const HWND box = vendor.wait_for_box();
  ASSERT_TRUE(box);

  const unique_handle first(start(uninstaller_path(vendor.dir), {"/UNINSTALL", "/S"}));
  const std::string pid = std::to_string(GetProcessId(first.get()));
  const fs::path temp = known_folder_temp();
  const fs::path vendor_copy = join(temp, vendor.names.uninstaller_copy_prefix + pid + ".exe");
  ASSERT_TRUE(wait_until([&] { return fs::exists(vendor_copy); }, 30s));
  EXPECT_TRUE(wait_until([&] { return named_event_exists(vendor.names.handover_event_prefix + pid); }, 30s));
  EXPECT_EQ(WaitForSingleObject(first.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));  // the copy waits for the lock
  EXPECT_FALSE(named_event_exists(ours.names.handover_event_prefix + pid));
  EXPECT_FALSE(named_mutex_exists(ours.names.instance_lock));
  for (const auto& entry : fs::directory_iterator(temp)) {
    const std::string name = display(entry.path().filename());
    EXPECT_FALSE(name.starts_with(ours.names.uninstaller_copy_prefix + pid)) << name;
  }

  answer_no(box);
  ASSERT_EQ(WaitForSingleObject(window.get(), 30000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(first.get(), 90000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(first.get()), 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(vendor.dir) && !fs::exists(vendor_copy); }, 60s));
  EXPECT_FALSE(reg_key_exists(uninstall_key_path(vendor.product)));
}

}  // namespace
}  // namespace ks::test
