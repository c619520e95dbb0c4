#pragma once
// Every path and registry key of an installation, derived from the manifest
// and the install folder, and how an existing installation is found again.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "payload/container.h"

namespace ks {

using Path = std::filesystem::path;

struct InstalledCopy {
  Path dir;
  std::optional<std::string> version;
  bool desktop = false;
};

struct ResolvedDir {
  Path dir;
  std::optional<InstalledCopy> installed;
};

Path app_exe_path(const Product& product, const Path& dir);
Path temp_exe_path(const Product& product, const Path& dir);
Path uninstaller_path(const Path& dir);
Path temp_uninstaller_path(const Path& dir);

std::expected<Path, std::string> default_install_dir(const Product& product);
std::expected<Path, std::string> start_menu_shortcut_path(const Product& product);
std::expected<Path, std::string> desktop_shortcut_path(const Product& product);
std::expected<Path, std::string> roaming_data_path(const Product& product);
std::expected<Path, std::string> local_data_path(const Product& product);

std::wstring uninstall_key_path(const Product& product);
std::wstring app_key_path(const Product& product);
std::wstring publisher_key_path(const Product& product);

// Never fails: anything unreadable counts as nothing installed.
std::optional<InstalledCopy> read_installed(const Product& product);
// The command line's folder, else the installed copy's, else the default one.
std::expected<ResolvedDir, std::string> resolve_install_dir(const std::optional<std::string>& dir_option,
                                                            const Product& product);

}  // namespace ks
