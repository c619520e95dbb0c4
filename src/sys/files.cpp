#include "sys/files.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

std::optional<WIN32_FILE_ATTRIBUTE_DATA> attributes(const Path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return data;
}

// What another program's hold on a file looks like: a scanner or a running
// program has it open without sharing, or a policy refuses it for a moment.
bool held_by_another(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Runs `attempt` until it succeeds, fails otherwise than by a hold, or the
// wait has passed, 250 ms apart. Returns the last error code, or 0 on success.
// Every failed attempt goes to the log under `action`, so a long wait shows
// what held the setup up.
template <typename Attempt>
DWORD retry_while_held(std::string_view action, const Path& path, Attempt attempt) {
  const auto deadline = std::chrono::steady_clock::now() + kHeldFileWait;
  while (true) {
    if (attempt()) return 0;
    const DWORD error = GetLastError();
    if (setup_log_enabled()) log_event(action, " ", path, " failed: ", log_text(os_cause(error)));
    if (!held_by_another(error) || std::chrono::steady_clock::now() >= deadline) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

}  // namespace

bool is_dot_entry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

Path child_path(const Path& folder, const wchar_t* name) {
  std::wstring path = folder.native();
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return Path(path + name);
}

std::optional<Path> final_path(const Path& path) {
  if (path.empty()) return std::nullopt;
  // No access asked for: a running executable opens too. Folders need backup semantics.
  const unique_handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return std::nullopt;
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return Path(buffer);
    }
    buffer.resize(length + 1);  // the length asked for counts the NUL
  }
}

bool is_file(const Path& path) {
  const auto data = attributes(path);
  return data && !(data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_folder(const Path& path) {
  const auto data = attributes(path);
  return data && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool path_exists(const Path& path) { return attributes(path).has_value(); }

std::uint64_t file_size_or_zero(const Path& path) {
  const auto data = attributes(path);
  if (!data || (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return std::uint64_t{data->nFileSizeHigh} << 32 | data->nFileSizeLow;
}

std::expected<void, SystemCause> create_folder_chain(const Path& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    if (is_folder(folder)) return {};
    return std::unexpected(os_cause(error));
  }
  const Path parent = folder.parent_path();
  if (error != ERROR_PATH_NOT_FOUND || parent.empty() || parent == folder) return std::unexpected(os_cause(error));
  if (auto made = create_folder_chain(parent); !made) return made;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
  error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS && is_folder(folder)) return {};
  return std::unexpected(os_cause(error));
}

std::vector<Path> subfolders(const Path& folder) {
  std::vector<Path> found;
  WIN32_FIND_DATAW entry{};
  unique_find find(FindFirstFileW(child_path(folder, L"*").c_str(), &entry));
  if (!find) return found;
  do {
    if (!is_dot_entry(entry.cFileName) && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      found.push_back(child_path(folder, entry.cFileName));
  } while (FindNextFileW(find.get(), &entry));
  return found;
}

std::optional<bool> folder_is_empty(const Path& folder) {
  WIN32_FIND_DATAW entry{};
  unique_find find(FindFirstFileW(child_path(folder, L"*").c_str(), &entry));
  if (!find) return std::nullopt;
  do {
    if (!is_dot_entry(entry.cFileName)) return false;
  } while (FindNextFileW(find.get(), &entry));
  if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
  return true;
}

void clear_read_only(const Path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !(attributes & FILE_ATTRIBUTE_READONLY))
    return;
  SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

std::expected<Path, SystemCause> absolute_path(const Path& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::unexpected(last_os_cause());
    if (length < buffer.size()) {
      buffer.resize(length);
      return Path(buffer);
    }
    buffer.resize(length);  // the length asked for counts the NUL
  }
}

std::expected<unique_handle, SystemCause> open_file_with_retry(const Path& path, DWORD access, DWORD share,
                                                               DWORD disposition, DWORD flags) {
  unique_handle file;
  const DWORD error = retry_while_held("opening", path, [&] {
    file = unique_handle(CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
    return static_cast<bool>(file);
  });
  if (error != 0) return std::unexpected(os_cause(error));
  return file;
}

std::expected<void, SystemCause> copy_file_with_retry(const Path& source, const Path& target) {
  auto from = open_file_with_retry(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (!from) return std::unexpected(from.error());
  clear_read_only(target);  // a leftover of an interrupted run
  auto to = open_file_with_retry(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_ALWAYS);
  if (!to) return std::unexpected(to.error());
  // Read and written by hand: CopyFileW would carry the named streams along,
  // the Zone.Identifier that makes Windows ask before every start included.
  std::vector<char> buffer(256 * 1024);
  const auto failed = [&](DWORD error) -> std::expected<void, SystemCause> {
    to->reset();
    DeleteFileW(target.c_str());
    return std::unexpected(os_cause(error));
  };
  while (true) {
    DWORD read = 0;
    if (!ReadFile(from->get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
      return failed(GetLastError());
    if (read == 0) break;
    DWORD written = 0;
    if (!WriteFile(to->get(), buffer.data(), read, &written, nullptr)) return failed(GetLastError());
    if (written != read) return failed(ERROR_WRITE_FAULT);
  }
  return {};
}

std::expected<void, Failure> replace_with_retry(const Path& source, const Path& target) {
  clear_read_only(target);
  const DWORD error = retry_while_held("renaming over", target, [&] {
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  });
  if (error == 0) {
    log_event("renamed ", source, " over ", target);
    return {};
  }
  DeleteFileW(source.c_str());
  return std::unexpected(Failure{Action::replace_file, display(target), os_cause(error)});
}

std::expected<void, SystemCause> rename_with_retry(const Path& source, const Path& target) {
  clear_read_only(target);
  const DWORD error = retry_while_held("renaming", source, [&] {
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  });
  if (error != 0) return std::unexpected(os_cause(error));
  return {};
}

std::expected<void, Failure> remove_with_retry(const Path& path) {
  if (!path_exists(path)) return {};
  clear_read_only(path);
  const DWORD error = retry_while_held("deleting", path, [&] { return DeleteFileW(path.c_str()); });
  if (error == 0) return {};
  return std::unexpected(Failure{Action::delete_file, display(path), os_cause(error)});
}

std::expected<void, Failure> remove_empty_folder_with_retry(const Path& folder) {
  if (!path_exists(folder)) return {};
  const DWORD error =
      retry_while_held("removing the folder", folder, [&] { return RemoveDirectoryW(folder.c_str()); });
  if (error == 0) return {};
  return std::unexpected(Failure{Action::delete_file, display(folder), os_cause(error)});
}

}  // namespace ks
