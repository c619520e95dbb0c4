#pragma once
// Everything of the current user's that a setup could leave behind: the files
// and folders of the profile (AppData, Desktop, Start menu) and the temporary
// folder, and every key and value of the user's registry hive. Two snapshots,
// one before an install and one after its uninstall, must be equal but for
// Wine's own bookkeeping and what the user keeps on purpose.
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ks::test {

// What one entry is; a folder and a file of the same name are different entries.
enum class EntryKind { folder, file, key, value };

// Paths are written against the folder they live in, so snapshots of
// different users compare: "[desktop]\Korvena Reza.lnk", "[temp]\x.tmp",
// "HKCU\Software\X" (a key) and "HKCU\Software\X > Name" (a value, "@" for the default one).
struct EntryName {
  EntryKind kind;
  std::string path;
  auto operator<=>(const EntryName&) const = default;
};

// "file [desktop]\x.lnk", "value HKCU\Software\X > Name"
[[nodiscard]] std::string to_string(const EntryName& entry);

// Entry -> what it holds: nothing for a folder or key, size and SHA-256 for a
// file, type and data for a value.
using ProfileSnapshot = std::map<EntryName, std::string>;

[[nodiscard]] std::expected<ProfileSnapshot, std::string> take_profile_snapshot();

// The entry name of a file or folder in the profile (as a snapshot writes it),
// so a test can name what it expects to survive.
[[nodiscard]] std::expected<std::string, std::string> profile_entry_path(const std::filesystem::path& path);

// One entry per line, tab-separated; reading gives back the same snapshot.
[[nodiscard]] std::string write_snapshot(const ProfileSnapshot& snapshot);
[[nodiscard]] std::expected<ProfileSnapshot, std::string> read_snapshot(std::string_view text);

struct Difference {
  enum class Change { added, removed, changed } change;
  EntryName entry;
  std::string before, after;  // what it held; empty where it did not exist
};

// What differs between the two snapshots, leaving out what changes without
// being left behind: Wine's own bookkeeping and the shared containers a setup keeps.
[[nodiscard]] std::vector<Difference> compare_snapshots(const ProfileSnapshot& before, const ProfileSnapshot& after);

// "added   file    [desktop]\x.lnk  (12 bytes, sha256 ...)"
[[nodiscard]] std::string describe(const Difference& difference);

}  // namespace ks::test
