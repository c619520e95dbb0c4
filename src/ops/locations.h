#pragma once
// Every path and registry key of an installation, derived from the manifest
// and the install folder, and how an existing installation is found again.
#include <expected>
#include <optional>
#include <string>

#include "core/path.h"
#include "payload/container.h"

namespace ks {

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

[[nodiscard]] std::expected<Path, std::string> default_install_dir(const Product& product);
[[nodiscard]] std::expected<Path, std::string> start_menu_shortcut_path(const Product& product);
[[nodiscard]] std::expected<Path, std::string> desktop_shortcut_path(const Product& product);
[[nodiscard]] std::expected<Path, std::string> roaming_data_path(const Product& product);
[[nodiscard]] std::expected<Path, std::string> local_data_path(const Product& product);

// The uninstaller's temporary copy made by the process `pid`, and whether a
// path is such a copy: only that file may delete itself on its way out.
Path temporary_uninstaller_copy_path(const Path& temp_folder, unsigned long pid);
[[nodiscard]] bool is_temporary_uninstaller_copy(const Path& exe);
// The running executable when it is such a copy: "/RELAUNCHED" given to any
// other file (a downloaded setup) never makes it delete itself.
[[nodiscard]] std::optional<Path> running_temporary_uninstaller_copy();

std::wstring uninstall_key_path(const Product& product);
std::wstring app_key_path(const Product& product);
std::wstring publisher_key_path(const Product& product);

// An install folder must be a full path ("C:\\...", "\\\\server\\share\\..."): a
// relative one depends on the working folder of whoever starts the setup, and
// an uninstall entry naming it could never be started.
[[nodiscard]] std::expected<void, std::string> check_install_dir(const Path& dir);

// Never fails: anything unreadable (a relative folder included) counts as nothing installed.
std::optional<InstalledCopy> read_installed(const Product& product);
// The command line's folder, else the installed copy's, else the default one;
// a command-line folder that is not a full path is refused.
[[nodiscard]] std::expected<ResolvedDir, std::string> resolve_install_dir(const std::optional<std::string>& dir_option,
                                                            const Product& product);

}  // namespace ks
