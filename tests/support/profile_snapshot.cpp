/*
 * Records the contents of the user's profile folders and of HKEY_CURRENT_USER as a map from entry
 * names to short content texts, so that two moments can be compared. The walks give folders stable
 * labels instead of machine paths and turn files and registry values into fingerprints. Snapshots
 * can be written as lines of text and read back. Comparing two of them yields the entries added,
 * removed or changed, minus a short list of expected changes, and each difference can be described
 * in one line.
 */
#include "profile_snapshot.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "core/wide.h"
#include "sys/handle.h"
#include "sys/sha256.h"

namespace ks::test {
namespace {

// A folder whose contents are named after it.
struct Root {
  std::string label;
  // Held without a trailing separator, since is_root compares whole paths and the walk appends its
  // own backslash.
  std::wstring path;
};

// An ordinal comparison does not depend on the user's language, so the Turkish rules for dotted
// and dotless i play no part in it.
bool same_text_ignoring_case(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The limit of 3 keeps a drive root whole: "C:\Temp\" becomes "C:\Temp", but "C:\" stays as it is,
// because "C:" alone means the current folder of that drive.
std::wstring without_trailing_separator(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

bool is_root(std::wstring_view folder, const std::vector<Root>& roots) {
  return std::ranges::any_of(roots, [&](const Root& root) { return same_text_ignoring_case(folder, root.path); });
}

// Lists the labelled folders to walk. The order decides which label wins when two of them are the
// same folder: the temporary folder comes first and the profile last.
std::expected<std::vector<Root>, std::string> profile_roots() {
  std::vector<Root> roots;
  // The same folder under two names is walked once, under the first.
  const auto add = [&](const char* label, std::wstring path) {
    path = without_trailing_separator(std::move(path));
    if (!is_root(path, roots)) roots.push_back({label, std::move(path)});
  };
  // The temporary folder and the shell folders a setup writes to get names of
  // their own even when they lie inside the profile, so a difference reads
  // "[desktop]\x.lnk" wherever the user's desktop is.
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // On success the length leaves out the final null; a larger value than MAX_PATH is the size the
  // buffer would have needed.
  if (length == 0 || length > MAX_PATH) return std::unexpected("no temporary folder");
  add("[temp]", std::wstring(temp, length));
  static const struct {
    const char* label;
    const KNOWNFOLDERID* id;
  } kShellFolders[] = {{"[desktop]", &FOLDERID_Desktop},   {"[start menu]", &FOLDERID_StartMenu},
                       {"[roaming]", &FOLDERID_RoamingAppData}, {"[local]", &FOLDERID_LocalAppData},
                       {"[profile]", &FOLDERID_Profile}};
  for (const auto& [label, id] : kShellFolders) {
    PWSTR raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(*id, 0, nullptr, &raw);
    // Takes ownership before the result is checked, so the string is freed on the failure path as
    // well. add receives a copy, made while `owned` is still alive.
    const unique_cotaskmem<wchar_t> owned(raw);
    if (FAILED(hr)) return std::unexpected(std::string("no folder for ") + label);
    add(label, raw);
  }
  return roots;
}

// Gives the size from the folder listing and a digest of the contents. A file that cannot be
// opened still gets a text, such as "12 bytes, unreadable", so it stays in the snapshot and a
// change of its size shows.
std::string file_fingerprint(const std::wstring& path, std::uint64_t size) {
  std::string out = std::to_string(size) + " bytes, ";
  // Sharing reads, writes and deletion lets the open succeed beside programs that already hold the
  // file for writing, as long as they share reading themselves.
  const unique_handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  auto hash = Sha256::start();
  if (!file || !hash) return out + "unreadable";
  std::array<std::uint8_t, 65536> buffer;
  DWORD read = 0;
  while (ReadFile(file.get(), buffer.data(), buffer.size(), &read, nullptr) && read > 0)
    if (!hash->update(std::span(buffer.data(), read))) return out + "unreadable";
  const auto digest = hash->finish();
  return digest ? out + "sha256 " + to_hex(*digest) : out + "unreadable";
}

// Adds what lies below `folder`, with `name` as the prefix of the entry paths. The folder itself
// is entered by the caller, so a root gets no entry of its own. A folder that cannot be listed
// adds nothing below it.
void walk_folder(const std::wstring& folder, const std::string& name, const std::vector<Root>& roots,
                 ProfileSnapshot& out) {
  WIN32_FIND_DATAW found;
  const HANDLE first =
      FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (first == INVALID_HANDLE_VALUE) return;
  const unique_find find(first);
  do {
    const std::wstring leaf = found.cFileName;
    if (leaf == L"." || leaf == L"..") continue;
    const std::wstring full = folder + L"\\" + leaf;
    const std::string entry = name + "\\" + from_wide(leaf);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Without this skip, a desktop inside the profile would be listed twice, under "[desktop]"
      // and again under "[profile]\Desktop".
      if (is_root(full, roots)) continue;  // listed under its own name
      // A link is listed, never followed: it may lead out of the profile.
      const bool link = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      out[{EntryKind::folder, entry}] = link ? "link" : "";
      if (!link) walk_folder(full, entry, roots, out);
    } else {
      // The size comes in two 32-bit halves, and the high one must be widened before the shift:
      // high 1 and low 5 give 4294967301.
      const std::uint64_t size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
      out[{EntryKind::file, entry}] = file_fingerprint(full, size);
    }
  } while (FindNextFileW(find.get(), &found));
}

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Room for a space, two digits and the final null.
  char pair[4];
  for (const auto byte : bytes) {
    std::snprintf(pair, sizeof pair, out.empty() ? "%02x" : " %02x", byte);
    out += pair;
  }
  return out;
}

// Shows registry text in quotes. Nulls at the end are dropped, so data stored with and without a
// terminator looks the same; a null in between parts two strings, so a list of a and b reads "a"
// "b".
std::string value_text(std::span<const std::uint8_t> data) {
  // Rounding down to whole 16-bit units keeps the copy below within `data` when its length is odd.
  std::wstring text(data.size() / 2, L'\0');
  std::memcpy(text.data(), data.data(), text.size() * 2);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  std::string out = "\"";
  for (const wchar_t c : text) out += c == L'\0' ? std::string("\" \"") : from_wide(std::wstring_view(&c, 1));
  return out + "\"";
}

std::string value_fingerprint(DWORD type, std::span<const std::uint8_t> data) {
  std::string shown;
  char number[32];
  switch (type) {
    case REG_SZ: shown = "REG_SZ " + value_text(data); break;
    case REG_EXPAND_SZ: shown = "REG_EXPAND_SZ " + value_text(data); break;
    case REG_MULTI_SZ: shown = "REG_MULTI_SZ " + value_text(data); break;
    case REG_LINK: shown = "REG_LINK " + value_text(data); break;
    case REG_DWORD:
      // A REG_DWORD of another length cannot be shown as one number, so it falls through and
      // appears as "type 4" with its bytes in hex.
      if (data.size() == 4) {
        DWORD dword;
        std::memcpy(&dword, data.data(), 4);
        std::snprintf(number, sizeof number, "REG_DWORD 0x%08lx", static_cast<unsigned long>(dword));
        shown = number;
        break;
      }
      [[fallthrough]];
    default:
      std::snprintf(number, sizeof number, "type %lu ", static_cast<unsigned long>(type));
      shown = (type == REG_BINARY ? std::string("REG_BINARY ") : std::string(number)) + hex_bytes(data);
  }
  // Long data is shown in part and told apart by its digest.
  constexpr size_t kShown = 160;
  // The limit counts the type word too. "REG_BINARY " takes 11 characters and n bytes take 3n - 1,
  // so 50 bytes make exactly 160 and are shown whole, while 51 make 163 and are cut.
  if (shown.size() <= kShown) return shown;
  auto hash = Sha256::start();
  std::string digest = "?";
  // The digest covers the raw data, not the shown text, so a change beyond the cut still changes
  // the fingerprint.
  if (hash && hash->update(data)) {
    if (auto done = hash->finish()) digest = to_hex(*done);
  }
  return shown.substr(0, kShown) + "... (" + std::to_string(data.size()) + " bytes, sha256 " + digest + ")";
}

// Enters the key, then its values as "key > value", then its subkeys by recursion. `key` stays
// owned by the caller.
void walk_key(HKEY key, const std::string& name, ProfileSnapshot& out) {
  out[{EntryKind::key, name}] = "";
  std::vector<wchar_t> value_name(16384);  // the longest name a value can have, and its end
  std::vector<std::uint8_t> data(4096);
  for (DWORD index = 0;;) {
    // RegEnumValueW overwrites both lengths with what it found, so they are set to the full buffer
    // sizes before each call.
    DWORD name_length = static_cast<DWORD>(value_name.size());
    DWORD data_length = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LSTATUS status =
        RegEnumValueW(key, index, value_name.data(), &name_length, nullptr, &type, data.data(), &data_length);
    if (status == ERROR_MORE_DATA) {
      // The same index is tried again with a larger buffer. For 5000 bytes the 4096 grow to 8192;
      // doubling at the least makes sure that each retry has more room.
      data.resize(std::max<size_t>(data_length, data.size() * 2));
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    const std::wstring_view leaf(value_name.data(), name_length);
    out[{EntryKind::value, name + " > " + (leaf.empty() ? std::string("@") : from_wide(leaf))}] =
        value_fingerprint(type, std::span(data.data(), data_length));
    ++index;
  }
  // The names are gathered first, so the enumeration by index is over before the recursion starts.
  std::vector<std::wstring> subkeys;
  wchar_t subkey[256];  // the longest name a key can have, and its end
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(subkey, length);
  }
  for (const auto& leaf : subkeys) {
    HKEY raw = nullptr;
    // A symbolic link is listed as it is, never followed: it may lead back up.
    if (RegOpenKeyExW(key, leaf.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, &raw) != ERROR_SUCCESS) {
      // The key is still entered, so its appearance or disappearance shows up in a comparison even
      // though its contents cannot be read.
      out[{EntryKind::key, name + "\\" + from_wide(leaf)}] = "unreadable";
      continue;
    }
    const unique_hkey child(raw);
    walk_key(child.get(), name + "\\" + from_wide(leaf), out);
  }
}

// Tabs, line ends and the escape character itself would break a line apart.
std::string escape(std::string_view text) {
  // A tab inside a path becomes %09 and a percent sign becomes %25, so "50%" is written as "50%25"
  // and unescape can tell it from a code.
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\t': out += "%09"; break;
      case '\n': out += "%0A"; break;
      case '\r': out += "%0D"; break;
      default: out += c;
    }
  }
  return out;
}

// Undoes escape and accepts just the four codes it writes; another code or a cut-off one gives
// nothing, which read_snapshot reports as a bad line.
std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two characters must follow the percent sign: "%25" at index 0 passes with 2 < 3, "%2" fails
    // with 2 >= 2.
    if (i + 2 >= text.size()) return std::nullopt;
    const std::string_view code = text.substr(i + 1, 2);
    if (code == "25") out += '%';
    else if (code == "09") out += '\t';
    else if (code == "0A") out += '\n';
    else if (code == "0D") out += '\r';
    else return std::nullopt;
    i += 2;
  }
  return out;
}

// The position of a word is the numeric value of its EntryKind. Reading and writing both rely on
// that, so the two must be changed together.
constexpr std::array<std::string_view, 4> kKindWords = {"folder", "file", "key", "value"};

std::string_view kind_word(EntryKind kind) { return kKindWords[static_cast<size_t>(kind)]; }

// What changes in a profile without being left behind, found by comparing
// snapshots of a fresh prefix around programs that leave nothing. Each pattern
// is matched against "kind path" ("key HKCU\..."); `*` stands for any run of
// characters and case is ignored.
struct ExpectedChange {
  std::string_view pattern;
  std::string_view why;
};
// The first pattern starts and ends with a star, so it covers keys and values, with whatever lies
// below. The second has no star and fits the Uninstall key alone: a subkey has text left over and
// does not match.
constexpr ExpectedChange kExpectedChanges[] = {
    {"* HKCU\\Software\\Wine\\Temporary System Parameters*",
     "Wine's volatile copy of the display settings, written when a program first touches the desktop"},
    {"key HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
     "the shared parent of every per-user installed-apps entry: created when missing, deleted by no one "
     "(Windows profiles have it already); anything left inside it still counts"},
};

// The whole text must be used up, so an empty pattern fits just an empty text. A star tries each
// possible length, from nothing to the entire rest, until the remaining pattern fits. Case is
// folded for A to Z.
bool matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (size_t skip = 0; skip <= text.size(); ++skip)
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  if (text.empty()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(pattern.front()) == lower(text.front()) && matches(pattern.substr(1), text.substr(1));
}

bool is_expected_change(const EntryName& entry) {
  const std::string text = std::string(kind_word(entry.kind)) + " " + entry.path;
  return std::ranges::any_of(kExpectedChanges, [&](const ExpectedChange& rule) { return matches(rule.pattern, text); });
}

}  // namespace

// Fails when the folders cannot be determined. Trouble with a single file or subkey becomes part
// of the snapshot instead.
std::expected<ProfileSnapshot, std::string> take_profile_snapshot() {
  const auto roots = profile_roots();
  if (!roots) return std::unexpected(roots.error());
  ProfileSnapshot snapshot;
  for (const auto& root : *roots) walk_folder(root.path, root.label, *roots, snapshot);
  walk_key(HKEY_CURRENT_USER, "HKCU", snapshot);
  return snapshot;
}

// Turns a path into the name that the walk would use, by comparing text; the path need not exist.
// The part below the root keeps the caller's spelling, and a root folder itself counts as not
// inside.
std::expected<std::string, std::string> profile_entry_path(const std::filesystem::path& path) {
  const auto roots = profile_roots();
  if (!roots) return std::unexpected(roots.error());
  const std::wstring full = without_trailing_separator(path.native());
  const Root* best = nullptr;
  for (const auto& root : *roots) {
    const bool inside = full.size() > root.path.size() && full[root.path.size()] == L'\\' &&
                        same_text_ignoring_case(std::wstring_view(full).substr(0, root.path.size()), root.path);
    // The longest root wins, as in the walk: a file on a desktop inside the profile is named
    // "[desktop]\x.lnk", not "[profile]\Desktop\x.lnk".
    if (inside && (!best || root.path.size() > best->path.size())) best = &root;
  }
  if (!best) return std::unexpected(display(path) + " is not in the profile");
  return best->label + from_wide(std::wstring_view(full).substr(best->path.size()));
}

std::string to_string(const EntryName& entry) {
  return std::string(kind_word(entry.kind)) + " " + escape(entry.path);
}

// Writes one line per entry: kind, path and content, parted by tabs. Escaping leaves exactly two
// tabs and one line feed in each line, which is what read_snapshot splits on.
std::string write_snapshot(const ProfileSnapshot& snapshot) {
  std::string out;
  for (const auto& [entry, content] : snapshot)
    out += std::string(kind_word(entry.kind)) + "\t" + escape(entry.path) + "\t" + escape(content) + "\n";
  return out;
}

std::expected<ProfileSnapshot, std::string> read_snapshot(std::string_view text) {
  ProfileSnapshot snapshot;
  size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t first_tab = line.find('\t');
    // With no tab found, npos + 1 wraps round to 0, so this search and the cuts below stay within
    // the line. That is why the tabs can be checked after the pieces are taken.
    const size_t second_tab = line.find('\t', first_tab + 1);
    const auto kind = std::ranges::find(kKindWords, line.substr(0, first_tab));
    const auto path = unescape(line.substr(first_tab + 1, second_tab - first_tab - 1));
    const auto content = unescape(line.substr(second_tab + 1));
    if (first_tab == std::string_view::npos || second_tab == std::string_view::npos || kind == kKindWords.end() ||
        !path || !content)
      return std::unexpected("line " + std::to_string(line_number) + " is not an entry");
    // If an entry occurs twice, the later line replaces the earlier one.
    snapshot[{static_cast<EntryKind>(kind - kKindWords.begin()), *path}] = *content;
  }
  return snapshot;
}

// The first pass finds entries that vanished or changed, the second those that are new. Expected
// changes are dropped in `add`, whichever way they went.
std::vector<Difference> compare_snapshots(const ProfileSnapshot& before, const ProfileSnapshot& after) {
  std::vector<Difference> out;
  const auto add = [&](Difference::Change change, const EntryName& entry, std::string was, std::string is) {
    if (!is_expected_change(entry)) out.push_back({change, entry, std::move(was), std::move(is)});
  };
  for (const auto& [entry, content] : before) {
    const auto now = after.find(entry);
    if (now == after.end()) add(Difference::Change::removed, entry, content, "");
    else if (now->second != content) add(Difference::Change::changed, entry, content, now->second);
  }
  for (const auto& [entry, content] : after)
    if (!before.contains(entry)) add(Difference::Change::added, entry, "", content);
  // Puts the results of both passes into one order by entry, so additions stand among removals and
  // changes.
  std::ranges::sort(out, {}, &Difference::entry);
  return out;
}

std::string describe(const Difference& difference) {
  // Indexed by the value of Difference::Change, so the order must follow that enum. The spaces
  // after "added" bring it to seven letters, which lines up the columns.
  static constexpr std::string_view kChangeWords[] = {"added  ", "removed", "changed"};
  const std::string out =
      std::string(kChangeWords[static_cast<size_t>(difference.change)]) + " " + to_string(difference.entry);
  if (difference.change == Difference::Change::changed)
    return out + "  " + escape(difference.before) + " -> " + escape(difference.after);
  // An added entry has content just on the new side and a removed one just on the old side. Plain
  // folders and keys have none, and their line ends with the name.
  const std::string& content = difference.change == Difference::Change::added ? difference.after : difference.before;
  return content.empty() ? out : out + "  " + escape(content);
}

}  // namespace ks::test
