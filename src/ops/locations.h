#pragma once
// Every path and registry key of an installation, derived from the manifest
// and the install folder, and how an existing installation is found again.
#include <expected>
#include <optional>
#include <string>

#include "core/path.h"
#include "payload/container.h"
#include "payload/product_names.h"
#include "sys/shell.h"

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

[[nodiscard]] std::expected<Path, Failure> default_install_dir(const Product& product);
// The shortcuts' folders are made when missing; FolderLookup::as_named looks
// them up without making or checking them (for what is only deleted).
[[nodiscard]] std::expected<Path, Failure> start_menu_shortcut_path(const Product& product,
                                                                        FolderLookup lookup = FolderLookup::create);
[[nodiscard]] std::expected<Path, Failure> desktop_shortcut_path(const Product& product,
                                                                     FolderLookup lookup = FolderLookup::create);
[[nodiscard]] std::expected<Path, Failure> roaming_data_path(const Product& product);
[[nodiscard]] std::expected<Path, Failure> local_data_path(const Product& product);

// The uninstaller's temporary copy made by the process `pid`, and whether a
// path is such a copy of this product: only that file may delete itself on
// its way out.
Path temporary_uninstaller_copy_path(const ProductNames& names, const Path& temp_folder, unsigned long pid);
[[nodiscard]] bool is_temporary_uninstaller_copy(const ProductNames& names, const Path& exe);
// The process that made such a copy, read from the copy's name.
[[nodiscard]] std::optional<unsigned long> temporary_copy_maker(const ProductNames& names, const Path& exe);
// The running executable when it is such a copy: "/RELAUNCHED" given to any
// other file (a downloaded setup) never makes it delete itself.
[[nodiscard]] std::optional<Path> running_temporary_uninstaller_copy(const ProductNames& names);

std::wstring uninstall_key_path(const Product& product);
std::wstring app_key_path(const Product& product);
std::wstring publisher_key_path(const Product& product);

// The form every folder from outside must have: a full path ("C:\\...",
// "\\\\server\\share\\..."). A relative one depends on the working folder of
// whoever starts the setup, and an uninstall entry naming it could never be
// started. Reading and removing an existing installation need no more.
[[nodiscard]] std::expected<void, Failure> check_path_form(const Path& dir);

// Whether the install may write into `dir`, decided before it writes anything:
// the path form, every file it writes reachable by programs without long-path
// support, not a folder of the shell, and no other product's uninstaller there.
[[nodiscard]] std::expected<void, Failure> check_install_target(const Product& product, const Path& dir,
                                                              const Path& setup_exe);

// One of the shell's known folders, a folder above one, or a drive root: never
// installed into, never removed.
[[nodiscard]] bool is_shell_folder(const Path& dir);

// Whether the uninstaller in `dir` is missing or a setup of this product (the
// running setup `setup_exe` itself or one with its version names): another
// product's "uninstall.exe" is never replaced or deleted. Error: a file
// still held by another program after the wait, which proves nothing.
[[nodiscard]] std::expected<bool, Failure> uninstaller_is_ours_or_missing(const Path& dir, const Path& setup_exe);

// The folder an uninstall acts on: the command line's; else the running
// file's own when it is an installation's uninstaller ("uninstall.exe" beside
// the product's executable, so a half-removed installation can be finished);
// else the registered installation's. Nothing when none is installed.
[[nodiscard]] std::optional<Path> uninstall_dir(const std::optional<Path>& dir_option, const Product& product,
                                                const Path& running_exe);

// Whether two folders are one, by name or by what the system resolves them to.
[[nodiscard]] bool same_folder(const Path& a, const Path& b);

// The application's executable under another name that the registered
// installation in `dir` names (an earlier release's, before a rename), so that
// it is closed and removed as the application. Only a plain file name inside
// that folder counts, never the uninstaller or the product's own executable:
// the entry may hold anything.
[[nodiscard]] std::optional<Path> previous_app_exe(const Product& product, const Path& dir);
// Whether that file may be removed now: a file, and neither the product's
// executable, the uninstaller nor the running setup under another name (a
// short name, a link).
[[nodiscard]] bool previous_exe_may_go(const Product& product, const Path& dir, const Path& previous,
                                       const Path& setup_exe);

// Never fails: anything unreadable (a relative folder included) counts as nothing installed.
std::optional<InstalledCopy> read_installed(const Product& product);
// The command line's folder, else the installed copy's, else the default one;
// a command-line folder that is not a full path is refused.
[[nodiscard]] std::expected<ResolvedDir, Failure> resolve_install_dir(const std::optional<Path>& dir_option,
                                                            const Product& product);

}  // namespace ks
