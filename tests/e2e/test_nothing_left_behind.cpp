// The whole profile and registry hive of the user, compared before an install
// and after its uninstall: only the user's data, kept on purpose, may remain.
#include <set>

#include "e2e_support.h"
#include "profile_snapshot.h"
#include "sys/registry.h"

namespace ks::test {
namespace {

ProfileSnapshot snapshot_now() {
  auto taken = take_profile_snapshot();
  EXPECT_TRUE(taken.has_value()) << taken.error();
  return taken.value_or(ProfileSnapshot{});
}

EntryName profile_entry(EntryKind kind, const fs::path& path) {
  auto name = profile_entry_path(path);
  EXPECT_TRUE(name.has_value()) << name.error();
  return {kind, name.value_or("")};
}

// Checks that the differences are exactly the expected survivors, each added;
// anything else is listed in full.
void expect_only_added(const std::vector<Difference>& differences, const std::set<EntryName>& survivors) {
  std::set<std::string> expected, added, other;
  for (const auto& entry : survivors) expected.insert(to_string(entry));
  for (const auto& difference : differences) {
    if (difference.change == Difference::Change::added && survivors.contains(difference.entry))
      added.insert(to_string(difference.entry));
    else
      other.insert(describe(difference));
  }
  EXPECT_EQ(added, expected);
  EXPECT_EQ(other, std::set<std::string>{});
}

bool process_runs(const wchar_t* image) {
  const unique_handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    if (_wcsicmp(entry.szExeFile, image) == 0) return true;
  return false;
}

class NothingLeftBehind : public EndToEnd {};

TEST_F(NothingLeftBehind, UninstallThroughTheTemporaryCopyLeavesOnlyTheUserData) {
  const ProfileSnapshot before = snapshot_now();
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  // What the application would have written: the uninstall keeps it on purpose.
  std::set<EntryName> survivors;
  for (const auto& data : {roaming_data_path(product).value(), local_data_path(product).value()}) {
    fs::create_directories(data);
    write_text_file(join(data, "stok.db"), "veri");
    survivors.insert(profile_entry(EntryKind::folder, data));
    survivors.insert(profile_entry(EntryKind::file, join(data, "stok.db")));
  }

  const unique_handle first(start(uninstaller_path(default_dir), {"/UNINSTALL", "/S"}));
  ASSERT_EQ(WaitForSingleObject(first.get(), 60000), WAIT_OBJECT_0);
  ASSERT_EQ(exit_code(first.get()), 0u);
  const fs::path copy =
      join(known_folder_temp(), "korvena-stok-kaldir-" + std::to_string(GetProcessId(first.get())) + ".exe");
  // The copy uninstalls, then a hidden interpreter deletes it and ends.
  ASSERT_TRUE(wait_until([&] { return !fs::exists(default_dir) && !fs::exists(copy); }, 60s));
  ASSERT_TRUE(wait_until([&] { return !process_runs(L"cmd.exe") && !process_runs(L"ping.exe"); }, 30s));

  expect_only_added(compare_snapshots(before, snapshot_now()), survivors);
}

// The comparison itself: whatever is planted, changed or removed between two
// snapshots is reported, in files, folders, keys and values alike, and a
// snapshot read back from its text compares as the one taken.
TEST_F(NothingLeftBehind, ComparisonReportsWhatChangedBetweenSnapshots) {
  const fs::path desktop = known_folder(KnownFolder::desktop).value();
  const fs::path local = known_folder(KnownFolder::local_app_data).value();
  const fs::path temp = known_folder_temp();
  const std::wstring probe_key = L"Software\\KsSnapshotProbe";
  const auto clean = [&] {
    std::error_code ec;
    for (const auto* name : {L"ks-changed.txt", L"ks-removed.txt"}) fs::remove(desktop / name, ec);
    fs::remove_all(local / L"ks-planted", ec);
    fs::remove(temp / L"ks-planted.tmp", ec);
    delete_key_tree(HKEY_CURRENT_USER, probe_key);
  };
  clean();
  write_text_file(desktop / L"ks-changed.txt", "bir");
  write_text_file(desktop / L"ks-removed.txt", "bir");
  ASSERT_TRUE(set_string_value(create_key(HKEY_CURRENT_USER, probe_key)->get(), L"Changed", "bir"));
  const ProfileSnapshot before = snapshot_now();

  write_text_file(desktop / L"ks-changed.txt", "iki");  // same size, other bytes
  fs::remove(desktop / L"ks-removed.txt");
  fs::create_directories(local / L"ks-planted");
  write_text_file(local / L"ks-planted" / L"stok.db", "");
  write_text_file(temp / L"ks-planted.tmp", "x");
  {
    const auto key = create_key(HKEY_CURRENT_USER, probe_key);
    ASSERT_TRUE(key);
    ASSERT_TRUE(set_string_value(key->get(), L"Changed", "iki\tüç\nsatır %25"));  // escaped in the text form
    ASSERT_TRUE(set_dword_value(key->get(), L"", 1));
    ASSERT_TRUE(create_key(HKEY_CURRENT_USER, probe_key + L"\\Boş"));
  }
  const ProfileSnapshot after = snapshot_now();
  clean();

  const std::string probe = "HKCU\\Software\\KsSnapshotProbe";
  const std::set<std::string> expected = {
      "changed file " + profile_entry_path(desktop / L"ks-changed.txt").value(),
      "removed file " + profile_entry_path(desktop / L"ks-removed.txt").value(),
      "added folder " + profile_entry_path(local / L"ks-planted").value(),
      "added file " + profile_entry_path(local / L"ks-planted" / L"stok.db").value(),
      "added file " + profile_entry_path(temp / L"ks-planted.tmp").value(),
      "changed value " + probe + " > Changed",
      "added value " + probe + " > @",
      "added key " + probe + "\\Boş",
  };
  const auto reported = [](const std::vector<Difference>& differences) {
    static constexpr const char* kChange[] = {"added", "removed", "changed"};
    std::set<std::string> out;
    for (const auto& difference : differences)
      out.insert(kChange[static_cast<int>(difference.change)] + (" " + to_string(difference.entry)));
    return out;
  };
  EXPECT_EQ(reported(compare_snapshots(before, after)), expected);

  const auto before_again = read_snapshot(write_snapshot(before));
  const auto after_again = read_snapshot(write_snapshot(after));
  ASSERT_TRUE(before_again && after_again);
  EXPECT_EQ(*after_again, after);
  EXPECT_EQ(reported(compare_snapshots(*before_again, *after_again)), expected);
}

}  // namespace
}  // namespace ks::test
