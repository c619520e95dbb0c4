#include "ops/install.h"

#include <windows.h>

#include <optional>

#include "ops/locations.h"
#include "ops/uninstall_entry.h"
#include "payload/extract.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/shortcut.h"
#include "sys/wide.h"

namespace ks {
namespace {

// The path the system resolves the file to, links followed; nothing when the file cannot be opened.
std::optional<std::filesystem::path> final_path(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  // No access asked for: a running executable opens too. Folders need backup semantics.
  const unique_handle file = own_handle(CreateFileW(path.c_str(), 0,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return std::nullopt;
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(length + 1);  // the length asked for counts the NUL
  }
}

std::expected<void, std::string> place_uninstaller(const std::filesystem::path& dir,
                                                   const std::filesystem::path& setup_exe) {
  const Path uninstaller = uninstaller_path(dir);
  // Run from the installation it updates: the file is already there and in use.
  if (same_file(setup_exe, uninstaller)) return {};
  const Path temp = temp_uninstaller_path(dir);
  if (!CopyFileW(setup_exe.c_str(), temp.c_str(), FALSE))
    return std::unexpected(display(uninstaller) + " yazılamadı (" + last_os_error_text() + ").");
  return replace_with_retry(temp, uninstaller);
}

std::expected<void, std::string> place_shortcuts(const Product& product, const std::filesystem::path& dir,
                                                 bool desktop) {
  const Path target = app_exe_path(product, dir);
  const auto start_menu = start_menu_shortcut_path(product);
  if (!start_menu) return std::unexpected(start_menu.error());
  if (auto written = write_shortcut(*start_menu, target, product.name, product.identifier); !written) return written;

  const auto desktop_shortcut = desktop_shortcut_path(product);
  if (!desktop_shortcut) return std::unexpected(desktop_shortcut.error());
  if (desktop) return write_shortcut(*desktop_shortcut, target, product.name, product.identifier);
  if (is_file(*desktop_shortcut)) DeleteFileW(desktop_shortcut->c_str());
  return {};
}

}  // namespace

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto first = final_path(a);
  const auto second = final_path(b);
  return first && second && *first == *second;
}

std::expected<void, std::string> perform_install(const Payload& payload, const InstallOptions& options,
                                                 const std::filesystem::path& setup_exe, const ProgressSink& progress) {
  const Product& product = payload.product;
  const Path& dir = options.dir;

  progress("prepare", 0.02);
  if (auto created = create_folder_chain(dir); !created)
    return std::unexpected(display(dir) + " oluşturulamadı (" + created.error() + ").");

  const Path temp_exe = temp_exe_path(product, dir);
  if (auto extracted = extract_executable(payload, temp_exe, progress); !extracted) return extracted;
  if (auto replaced = replace_with_retry(temp_exe, app_exe_path(product, dir)); !replaced) return replaced;
  if (auto placed = place_uninstaller(dir, setup_exe); !placed) return placed;
  progress("files", 0.9);

  if (options.shortcuts) {
    progress("shortcuts", 0.92);
    if (auto placed = place_shortcuts(product, dir, options.desktop); !placed) return placed;
  }

  progress("registry", 0.96);
  if (auto written = write_uninstall_entry(product, dir); !written) return written;
  progress("done", 1.0);
  return {};
}

}  // namespace ks
