#include "tree_scan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/text.h"
#include "sha256.h"
#include "tool_io.h"

namespace ks_tools {
namespace {

namespace fs = std::filesystem;

// The shortest install folder Windows has ("C:\A") and the staged copy's
// suffix: a file longer than this can never be opened by programs without
// long-path support, wherever the tree is installed.
constexpr std::size_t kPathLimit = 260;
constexpr std::size_t kShortestFolder = 4;

// A link, or on Windows any reparse point (a junction, a mount point).
bool is_link(const fs::directory_entry& entry) {
  if (entry.is_symlink()) return true;
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(entry.path().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
  return false;
#endif
}

struct Found {
  std::vector<std::string> files, folders;
};

std::expected<Found, std::string> list_tree(const fs::path& root) {
  Found found;
  std::map<std::string, std::string> by_key;  // case-folded path -> path
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end;
  if (error) return std::unexpected("--dir \"" + text_of(root) + "\" cannot be read: " + error.message());
  for (; it != end; it.increment(error)) {
    if (error) return std::unexpected("--dir \"" + text_of(root) + "\" cannot be read: " + error.message());
    const fs::directory_entry& entry = *it;
    std::string relative = text_of(entry.path().lexically_relative(root));
    std::ranges::replace(relative, '\\', '/');
    const std::string shown = "\"" + text_of(entry.path()) + "\"";
    if (is_link(entry)) {
      it.disable_recursion_pending();
      return std::unexpected(shown + " is a link; the folder must hold its files themselves");
    }
    if (auto fault = ks::tree_path_fault(relative)) return std::unexpected(shown + " cannot be installed: " + *fault);
    const std::string key = ks::to_lower_full(relative);
    if (const auto [other, fresh] = by_key.emplace(key, relative); !fresh)
      return std::unexpected(shown + " differs from \"" + other->second +
                             "\" only in letter case, and Windows keeps one of the two");
    if (kShortestFolder + 1 + ks::to_utf16(relative).size() + ks::kStagedSuffix.size() >= kPathLimit)
      return std::unexpected(shown + " has too long a path: installed into any folder it would reach " +
                             std::to_string(kPathLimit) + " characters, which programs cannot open");
    if (entry.is_directory()) found.folders.push_back(relative);
    else if (entry.is_regular_file()) found.files.push_back(relative);
    else return std::unexpected(shown + " is neither a file nor a folder");
  }
  // Byte order of the paths: the same folder gives the same container on every system.
  std::ranges::sort(found.files);
  std::ranges::sort(found.folders);
  return found;
}

// Where a file goes in the content: files of a kind side by side (by
// extension, then name), so a stream of like files finds more to match
// within itself than one of a folder's mixture. Lower-cased in ASCII alone:
// the same tree gives the same container on every system.
std::string kind_key(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  const std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension + '\0' + name + '\0' + relative;
}

}  // namespace

std::expected<PackedTree, std::string> scan_tree(const std::string& folder, const std::string& exe_name) {
  const fs::path root = path_of(folder);
  std::error_code error;
  if (!fs::is_directory(root, error) || fs::is_symlink(root, error))
    return std::unexpected("--dir \"" + folder + "\" is not a folder");
  auto found = list_tree(root);
  if (!found) return std::unexpected(found.error());
  if (!std::ranges::binary_search(found->files, exe_name))
    return std::unexpected("--exe-name \"" + exe_name + "\" names no file at the top of --dir \"" + folder + "\"");

  PackedTree tree;
  tree.folders = std::move(found->folders);
  std::ranges::sort(found->files, {}, kind_key);
  std::map<std::pair<std::uint64_t, std::string>, std::uint64_t> stored;  // (size, digest) -> at
  for (const std::string& relative : found->files) {
    std::string bytes = read_file(text_of(root / path_of(relative)));
    ks::TreeFile file{relative, bytes.size(), sha256_hex(bytes), tree.content.size()};
    if (file.size != 0)
      if (const auto [earlier, fresh] = stored.emplace(std::pair{file.size, file.sha256}, file.at); !fresh)
        file.at = earlier->second;
    if (file.at == tree.content.size()) tree.content += bytes;
    tree.files.push_back(std::move(file));
  }
  return tree;
}

PackedTree single_file_tree(std::string exe, const std::string& exe_name) {
  PackedTree tree;
  tree.files.push_back(ks::TreeFile{exe_name, exe.size(), sha256_hex(exe), 0});
  tree.content = std::move(exe);
  return tree;
}

}  // namespace ks_tools
