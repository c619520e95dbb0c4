// The Setup record as the page reads it through the harness, against copies
// of the product planted in Wine's registry and file system.
#include <gtest/gtest.h>

#include "core/wide.h"
#include "harness_session.h"
#include "main/backend/setup_state.h"
#include "ops/locations.h"
#include "product_traces.h"
#include "sys/shell.h"
#include "win_test_support.h"

namespace ks {
namespace {

using test::Json;

// The sample payload carries the same product as the built-in description.
const Product kProduct = builtin_product();

// An installed copy as the registry and the install folder show it.
struct PlantedCopy {
  // The folder disappears with the object, but the registry values written below do not. Clearing
  // those is left to the test's CleanProduct or to remove_product_traces.
  test::ScratchDir folder{"ks-installed"};
  PlantedCopy(std::optional<std::string> version, bool with_exe = true) {
    const std::wstring key = uninstall_key_path(kProduct);
    // The size is in bytes and includes the terminating zero, as REG_SZ asks for: a path of 10
    // characters is stored as 22 bytes. The call creates the key when it does not exist yet.
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"InstallLocation", REG_SZ, folder.path().c_str(),
                    static_cast<DWORD>((folder.path().native().size() + 1) * sizeof(wchar_t)));
    // Without a version the value is not written at all, which is different from an empty one and
    // shows as null in the record.
    if (version) {
      const std::wstring text = to_wide(*version);
      RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"DisplayVersion", REG_SZ, text.c_str(),
                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    // Being there is enough for the copy to count as installed. The file is not started in these
    // tests, so its content need not be a real program.
    if (with_exe) test::write_text_file(app_exe_path(kProduct, folder.path()), "MZ");
  }
};

// Starts a new harness for each call, because the switches are read from its command line. A test
// that needs several calls to one process opens its own session.
Json setup_state(const std::vector<std::string>& args = {}) {
  test::HarnessSession session(test::harness_exe(), args);
  const auto reply = session.call("setup_state");
  EXPECT_TRUE(reply.ok()) << reply.answer.dump();
  // An ASSERT cannot be used in a function that returns a value. After a failure the caller gets a
  // null value instead, on which a lookup by key gives null, so its own expectations fail without
  // an exception.
  return reply.ok() ? reply.value() : Json();
}

std::string default_dir() { return display(*default_install_dir(kProduct)); }

// Also the members' order: the harness's line is read without reordering.
TEST(SetupState, FreshMachine) {
  test::CleanProduct clean(kProduct);
  auto record = setup_state();
  // The size and the texts are copied from the record itself, so this comparison covers only their
  // place in it. Their values are checked separately below.
  const Json want = {{"mode", "install"},
                     {"passive", false},
                     {"update", false},
                     {"restart", false},
                     {"lang", test::expected_language()},
                     {"demo", false},
                     {"product", {{"name", "Korvena Reza"}, {"nameEn", "Korvena Dazed"}, {"version", KS_VERSION},
                                  {"size", record["product"]["size"]}, {"url", KS_PRODUCT_URL},
                                  {"texts", record["product"]["texts"]}}},
                     {"installed", nullptr},
                     {"relation", "fresh"},
                     {"dir", default_dir()},
                     {"desktop", true}};
  EXPECT_EQ(record.dump(), want.dump());
  EXPECT_GT(record["product"]["size"].get<std::uint64_t>(), 0u);  // the packed executable's real size
  // The sample carries our own texts file, both languages.
  EXPECT_EQ(record["product"]["texts"]["tr"]["support"], "destek@korvena.example");
  EXPECT_EQ(record["product"]["texts"]["en"]["fact4"], "Your data stays on this PC");
}

TEST(SetupState, RelationToTheInstalledCopy) {
  test::CleanProduct clean(kProduct);
  struct Case {
    std::optional<std::string> version;
    const char* relation;
  };
  // The fourth case shows that a further component counts even when it is zero: the current
  // version with ".0" added ranks as newer, not as the same. A copy without a version is treated
  // as one to upgrade.
  const Case cases[] = {{"0.9.12", "upgrade"}, {KS_VERSION, "same"}, {"1.10.0", "newer"},
                        {std::string(KS_VERSION) + ".0", "newer"}, {std::nullopt, "upgrade"}};
  for (const auto& c : cases) {
    PlantedCopy copy(c.version);
    auto record = setup_state();
    const Json installed = {{"dir", display(copy.folder.path())},
                            {"version", c.version ? Json(*c.version) : Json(nullptr)}};
    EXPECT_EQ(record["installed"].dump(), installed.dump()) << c.relation;
    EXPECT_EQ(record["relation"], c.relation) << (c.version ? *c.version : "no version");
    EXPECT_EQ(record["dir"], display(copy.folder.path()));
    EXPECT_EQ(record["desktop"], false);  // no desktop shortcut exists
    // The next case would otherwise inherit this one's registry values. The last case in
    // particular needs DisplayVersion to be absent, not left over from the one before.
    test::remove_product_traces(kProduct);
  }
}

TEST(SetupState, DesktopFollowsTheInstalledCopysShortcut) {
  test::CleanProduct clean(kProduct);
  // The copy is needed for the second expectation: without an installed copy the record proposes a
  // desktop shortcut, so a missing one would still give true.
  PlantedCopy copy(KS_VERSION);
  const auto shortcut = *desktop_shortcut_path(kProduct);
  // An empty file will do, since the record asks only whether the shortcut exists.
  test::write_text_file(shortcut, "");
  EXPECT_EQ(setup_state()["desktop"], true);
  std::filesystem::remove(shortcut);
  EXPECT_EQ(setup_state()["desktop"], false);  // read anew on every call
}

TEST(SetupState, CopyWithoutItsExecutableIsNoCopy) {
  test::CleanProduct clean(kProduct);
  // The registry entry is complete and the folder exists; only the executable is missing. That
  // alone must turn the record back into that of a fresh machine.
  PlantedCopy copy(KS_VERSION, /*with_exe=*/false);
  auto record = setup_state();
  EXPECT_TRUE(record["installed"].is_null());
  EXPECT_EQ(record["relation"], "fresh");
  EXPECT_EQ(record["dir"], default_dir());
}

TEST(SetupState, FolderFromTheCommandLineWinsOverTheInstalledOne) {
  test::CleanProduct clean(kProduct);
  PlantedCopy copy("0.9.0");
  const std::string given = "C:\\Başka Yer\\Korvena Reza";
  // /D= changes only the proposed folder. The installed copy and the relation still come from the
  // registry, so the page can show both.
  auto record = setup_state({"/D=" + given});
  EXPECT_EQ(record["dir"], given);
  EXPECT_EQ(record["installed"]["dir"], display(copy.folder.path()));
  EXPECT_EQ(record["relation"], "upgrade");
}

TEST(SetupState, SwitchesShowInTheRecord) {
  test::CleanProduct clean(kProduct);
  auto record = setup_state({"/P", "/UPDATE", "/R", "/ARGS", "/UNINSTALL"});
  EXPECT_EQ(record["mode"], "install");  // after /ARGS everything belongs to the application
  EXPECT_EQ(record["passive"], true);
  EXPECT_EQ(record["update"], true);
  EXPECT_EQ(record["restart"], true);
  record = setup_state({"/UNINSTALL", "/RELAUNCHED"});
  EXPECT_EQ(record["mode"], "uninstall");
  EXPECT_EQ(record["passive"], false);
}

TEST(SetupState, RecordIsBuiltAnewOnEveryCall) {
  test::CleanProduct clean(kProduct);
  test::HarnessSession session(test::harness_exe());
  const auto first = session.call("setup_state");
  // Two calls with nothing changed in between must agree to the letter. That makes the difference
  // after the copy is planted a result of the copy alone.
  EXPECT_EQ(session.call("setup_state").value().dump(), first.value().dump());
  // Planted while the harness is running, so a record kept from the first call would still say
  // "fresh".
  PlantedCopy copy("0.1");
  auto after = session.call("setup_state").value();
  EXPECT_EQ(after["relation"], "upgrade");
  EXPECT_EQ(after["installed"]["version"], "0.1");
}

}  // namespace
}  // namespace ks
