#include "sys/folder_tree.h"

#include <windows.h>

#include <optional>
#include <string>

#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/path_identity.h"

namespace ks {
namespace {

// Removes a folder's contents and then the folder, going on past what it
// cannot remove, so that one stubborn entry does not leave the rest behind.
class TreeRemoval {
 public:
  explicit TreeRemoval(std::wstring root) : root_(std::move(root)) {}

  void remove_tree(const Path& folder) {
    remove_contents(folder);
    if (!RemoveDirectoryW(folder.c_str())) note(last_os_cause());
  }
  [[nodiscard]] std::expected<void, SystemCause> result() const {
    if (first_error_) return std::unexpected(*first_error_);
    return {};
  }

 private:
  void note(SystemCause error) {
    if (!first_error_) first_error_ = std::move(error);
  }
  // Under Wine a link looks like the file or folder it points to; where it
  // leads tells it apart, its names compared as the file system compares them.
  bool leads_outside(const Path& path) const {
    const auto resolved = final_path(path);
    if (!resolved) return false;
    const std::wstring_view text = resolved->native();
    return text.size() <= root_.size() || text[root_.size()] != L'\\' ||
           !same_name(text.substr(0, root_.size()), root_);
  }

  void remove_contents(const Path& folder) {
    WIN32_FIND_DATAW entry{};
    unique_find find(FindFirstFileW(child_path(folder, L"*").c_str(), &entry));
    if (!find) return note(last_os_cause());
    do {
      if (is_dot_entry(entry.cFileName)) continue;
      const Path path = child_path(folder, entry.cFileName);
      const bool folder_entry = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link the system shows as one: removing it keeps what it points to.
        if (!(folder_entry ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())))
          note(leads_outside(path) ? link_left(path) : last_os_cause());
      } else if (leads_outside(path)) {
        note(link_left(path));
      } else if (folder_entry) {
        remove_tree(path);
      } else {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) clear_read_only(path);
        if (!DeleteFileW(path.c_str())) note(last_os_cause());
      }
    } while (FindNextFileW(find.get(), &entry));
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) note(os_cause(error));
  }
  // Not the system's failure but the removal's own refusal.
  static SystemCause link_left(const Path& path) { return own_cause(Action::link_left, display(path)); }

  std::wstring root_;  // the folder's final path
  std::optional<SystemCause> first_error_;
};

}  // namespace

std::expected<void, SystemCause> remove_folder_tree(const Path& folder) {
  if (const DWORD attributes = GetFileAttributesW(folder.c_str());
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (!RemoveDirectoryW(folder.c_str())) return std::unexpected(last_os_cause());
    return {};
  }
  const auto root = final_path(folder);
  if (!root) return std::unexpected(last_os_cause());
  std::wstring root_text = root->native();
  while (!root_text.empty() && root_text.back() == L'\\') root_text.pop_back();
  TreeRemoval removal(std::move(root_text));
  removal.remove_tree(folder);
  return removal.result();
}

}  // namespace ks
