#include "sys/files.h"

#include <windows.h>

#include "sys/error_text.h"
#include "sys/handle.h"

namespace ks {
namespace {

std::optional<WIN32_FILE_ATTRIBUTE_DATA> attributes(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return data;
}

bool is_dot_entry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

std::filesystem::path child(const std::filesystem::path& folder, const wchar_t* name) {
  std::wstring path = folder.native();
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return std::filesystem::path(path + name);
}

}  // namespace

bool is_file(const std::filesystem::path& path) {
  const auto data = attributes(path);
  return data && !(data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_folder(const std::filesystem::path& path) {
  const auto data = attributes(path);
  return data && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool path_exists(const std::filesystem::path& path) { return attributes(path).has_value(); }

std::uint64_t file_size_or_zero(const std::filesystem::path& path) {
  const auto data = attributes(path);
  if (!data || (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return std::uint64_t{data->nFileSizeHigh} << 32 | data->nFileSizeLow;
}

std::expected<void, std::string> create_folder_chain(const std::filesystem::path& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    if (is_folder(folder)) return {};
    return std::unexpected(os_error_text(error));
  }
  const std::filesystem::path parent = folder.parent_path();
  if (error != ERROR_PATH_NOT_FOUND || parent.empty() || parent == folder) return std::unexpected(os_error_text(error));
  if (auto made = create_folder_chain(parent); !made) return made;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
  error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS && is_folder(folder)) return {};
  return std::unexpected(os_error_text(error));
}

std::optional<bool> folder_is_empty(const std::filesystem::path& folder) {
  WIN32_FIND_DATAW entry{};
  unique_find find(FindFirstFileW(child(folder, L"*").c_str(), &entry));
  if (!find) return std::nullopt;
  do {
    if (!is_dot_entry(entry.cFileName)) return false;
  } while (FindNextFileW(find.get(), &entry));
  if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
  return true;
}

std::expected<void, std::string> remove_folder_tree(const std::filesystem::path& folder) {
  if (const auto data = attributes(folder); data && (data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (!RemoveDirectoryW(folder.c_str())) return std::unexpected(last_os_error_text());
    return {};
  }
  WIN32_FIND_DATAW entry{};
  unique_find find(FindFirstFileW(child(folder, L"*").c_str(), &entry));
  if (!find) return std::unexpected(last_os_error_text());
  do {
    if (is_dot_entry(entry.cFileName)) continue;
    const std::filesystem::path path = child(folder, entry.cFileName);
    const bool folder_entry = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (folder_entry && !link) {
      if (auto removed = remove_folder_tree(path); !removed) return removed;
    } else if (folder_entry) {
      // A junction or folder link: remove the link, keep what it points to.
      if (!RemoveDirectoryW(path.c_str())) return std::unexpected(last_os_error_text());
    } else if (!DeleteFileW(path.c_str())) {
      return std::unexpected(last_os_error_text());
    }
  } while (FindNextFileW(find.get(), &entry));
  if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) return std::unexpected(os_error_text(error));
  find.reset();
  if (!RemoveDirectoryW(folder.c_str())) return std::unexpected(last_os_error_text());
  return {};
}

}  // namespace ks
