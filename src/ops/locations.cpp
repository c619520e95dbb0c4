/*
 * Builds an installation's file, shortcut and registry paths from the product's manifest values
 * and an install folder, and reads the registry back to find an installation already there. What
 * comes from outside, a registry value or a folder from the command line, is tested for form
 * before a path is built on it. An existing installation counts only when its executable is on
 * disk, so a registry entry that outlived its files is ignored. On top of this,
 * check_install_target decides whether a folder may be written to, while uninstall_dir and
 * resolve_install_dir choose the folder a run works on. Nothing is kept between calls: each answer
 * reflects the registry and disk at that moment.
 */
#include "ops/locations.h"

#include <algorithm>

#include "core/text.h"
#include "core/texts.h"
#include "core/wide.h"
#include "sys/files.h"
#include "sys/process.h"
#include "sys/registry.h"
#include "sys/setup_log.h"
#include "sys/shell.h"
#include "sys/version_block.h"

namespace ks {
namespace {

// Only the base folder is looked up, and its failure is passed on unchanged. The name is merely
// joined, so the result need not exist.
std::expected<Path, Failure> in_known_folder(KnownFolder folder, std::string_view name,
                                                 FolderLookup lookup = FolderLookup::create) {
  auto base = known_folder(folder, lookup);
  if (!base) return std::unexpected(base.error());
  return join(*base, name);
}

}  // namespace

Path app_exe_path(const Product& product, const Path& dir) { return join(dir, product.exe); }
Path temp_exe_path(const Product& product, const Path& dir) { return join(dir, product.exe + ".yeni"); }
Path uninstaller_path(const Path& dir) { return join(dir, "uninstall.exe"); }
Path temp_uninstaller_path(const Path& dir) { return join(dir, "uninstall.exe.yeni"); }

std::expected<Path, Failure> default_install_dir(const Product& product) {
  return in_known_folder(KnownFolder::local_app_data, product.name);
}
std::expected<Path, Failure> start_menu_shortcut_path(const Product& product, FolderLookup lookup) {
  return in_known_folder(KnownFolder::programs, product.name + ".lnk", lookup);
}
std::expected<Path, Failure> desktop_shortcut_path(const Product& product, FolderLookup lookup) {
  return in_known_folder(KnownFolder::desktop, product.name + ".lnk", lookup);
}
std::expected<Path, Failure> roaming_data_path(const Product& product) {
  return in_known_folder(KnownFolder::roaming_app_data, product.identifier);
}
// Shares its base folder with default_install_dir; only the identifier in place of the name keeps
// the data apart from the program.
std::expected<Path, Failure> local_data_path(const Product& product) {
  return in_known_folder(KnownFolder::local_app_data, product.identifier);
}

// Relative to a root key: the readers here open it under HKEY_CURRENT_USER.
std::wstring uninstall_key_path(const Product& product) {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + to_wide(product.name);
}
std::wstring app_key_path(const Product& product) {
  return L"Software\\" + to_wide(product.publisher) + L"\\" + to_wide(product.name);
}
std::wstring publisher_key_path(const Product& product) { return L"Software\\" + to_wide(product.publisher); }

namespace {

// A name that stands for one file directly inside `dir`, as the system resolves
// it: no folder part, no stream, no wildcard, no device, no trailing dot or space.
bool is_plain_file_name_in(const Path& dir, std::string_view name) {
  // Windows drops a trailing dot or space, so "app.exe." would open "app.exe" and slip past a
  // comparison of names.
  if (name.empty() || name == "." || name == ".." || name.ends_with('.') || name.ends_with(' ')) return false;
  // Taken as unsigned char: as a signed char, a UTF-8 byte of 0x80 or more would be negative and
  // be refused as a control character.
  for (const unsigned char c : name)
    if (c < 0x20 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
  // A name made only of permitted characters can still lead elsewhere, as a device name such as
  // NUL can. It counts only when resolving gives the joined path back.
  const Path candidate = join(dir, name);
  const auto resolved = absolute_path(candidate);
  return resolved && same_name(resolved->native(), candidate.native());
}

// A folder value without the white space and quotes around it, its units
// otherwise as stored: the folder may hold an unpaired surrogate.
Path folder_in_value(const std::wstring& value) {
  const std::u16string units = units_of(value);
  // White space goes first, then the quotes, so a value stored as ' "C:\App" ' gives C:\App.
  const std::u16string_view folder = trim_char(trim_white_space(units), u'"');
  return Path(std::wstring(folder.begin(), folder.end()));
}

// A missing value and one that is not a full path give the same answer, so the caller never gets a
// relative folder.
std::optional<Path> registered_dir(HKEY uninstall_key) {
  const auto location = read_wide_string_value(uninstall_key, L"InstallLocation");
  if (!location) return std::nullopt;
  Path dir = folder_in_value(*location);
  if (!check_path_form(dir)) return std::nullopt;
  return dir;
}

// Works on names alone and does not look at the disk: a caller that needs the file to exist must
// test that itself.
std::optional<Path> previous_exe_in(const Product& product, HKEY uninstall_key, const Path& dir) {
  const auto name = read_string_value(uninstall_key, L"MainBinaryName");
  if (!name || !is_plain_file_name_in(dir, *name)) return std::nullopt;
  const std::wstring wide = to_wide(*name);
  if (same_name(wide, to_wide(product.exe)) || same_name(wide, L"uninstall.exe")) return std::nullopt;
  return join(dir, *name);
}

}  // namespace

std::optional<Path> previous_app_exe(const Product& product, const Path& dir) {
  const unique_hkey uninstall_key = open_key_for_reading(HKEY_CURRENT_USER, uninstall_key_path(product));
  if (!uninstall_key) return std::nullopt;
  const auto registered = registered_dir(uninstall_key.get());
  // The entry describes one folder only. With C:\Old registered and D:\New asked for, its
  // executable name says nothing about D:\New.
  if (!registered || !same_folder(*registered, dir)) return std::nullopt;
  return previous_exe_in(product, uninstall_key.get(), dir);
}

bool previous_exe_may_go(const Product& product, const Path& dir, const Path& previous, const Path& setup_exe) {
  // previous_exe_in compared names only, so both existence and identity are tested here, against
  // the files themselves.
  if (!is_file(previous)) return false;
  for (const Path& own : {app_exe_path(product, dir), uninstaller_path(dir), setup_exe})
    if (same_file(previous, own)) return false;
  return true;
}

std::optional<InstalledCopy> read_installed(const Product& product) {
  const unique_hkey uninstall_key = open_key_for_reading(HKEY_CURRENT_USER, uninstall_key_path(product));
  std::optional<std::wstring> location;
  if (uninstall_key) location = read_wide_string_value(uninstall_key.get(), L"InstallLocation");
  // The second key is tried only when the first gives no value. An InstallLocation that is present
  // but malformed ends below as nothing installed, without this fallback.
  if (!location) {
    const unique_hkey app_key = open_key_for_reading(HKEY_CURRENT_USER, app_key_path(product));
    // An empty value name reads the key's default value.
    if (app_key) location = read_wide_string_value(app_key.get(), L"");
  }
  if (!location) return std::nullopt;

  InstalledCopy copy;
  copy.dir = folder_in_value(*location);
  if (!check_path_form(copy.dir)) return std::nullopt;
  // An installation of an earlier release may still hold its executable under its old name.
  const auto previous = uninstall_key ? previous_exe_in(product, uninstall_key.get(), copy.dir) : std::nullopt;
  // Either executable is enough, so an installation that still has only its old name on disk is
  // found and can be updated or removed.
  if (!is_file(app_exe_path(product, copy.dir)) && !(previous && is_file(*previous))) return std::nullopt;
  // Stays empty when the key or value is missing; installed_and_running then sees a version
  // unequal to the payload's and answers false.
  if (uninstall_key) copy.version = read_string_value(uninstall_key.get(), L"DisplayVersion");
  const auto desktop = desktop_shortcut_path(product, FolderLookup::as_named);
  // A failed lookup of the desktop folder counts as no shortcut rather than failing the read.
  copy.desktop = desktop && is_file(*desktop);
  return copy;
}

namespace {

// The digits between the product's copy prefix and ".exe", when the name has that form.
std::optional<std::string_view> copy_name_digits(const ProductNames& names, std::string_view name) {
  // The result is a view into `name`, so the caller's string must outlive it.
  const std::string_view prefix = names.uninstaller_copy_prefix;
  if (!name.starts_with(prefix) || !name.ends_with(".exe")) return std::nullopt;
  // The 4 is the length of ".exe". With a prefix "p-", "p-12.exe" has 8 characters, and 8 - 2 - 4
  // leaves the two digits "12".
  const std::string_view number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return number;
}

}  // namespace

// copy_name_digits takes this name apart again, so a change to its form has to be made in both.
Path temporary_uninstaller_copy_path(const ProductNames& names, const Path& temp_folder, unsigned long pid) {
  return join(temp_folder, names.uninstaller_copy_prefix + std::to_string(pid) + ".exe");
}

// Digits of any length pass here, so a name can count as a copy while temporary_copy_maker finds
// no process id in it.
bool is_temporary_uninstaller_copy(const ProductNames& names, const Path& exe) {
  return copy_name_digits(names, display(exe.filename())).has_value();
}

std::optional<unsigned long> temporary_copy_maker(const ProductNames& names, const Path& exe) {
  // Kept in a local because `number` points into it.
  const std::string name = display(exe.filename());
  const auto number = copy_name_digits(names, name);
  if (!number) return std::nullopt;
  unsigned long long pid = 0;
  for (const char digit : *number) {
    pid = pid * 10 + static_cast<unsigned>(digit - '0');
    // Tested after each digit, so the next multiplication cannot overflow: 4294967295 is accepted,
    // 4294967296 refused.
    if (pid > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<unsigned long>(pid);
}

std::optional<Path> running_temporary_uninstaller_copy(const ProductNames& names) {
  auto self = running_executable_path();
  if (!self || !is_temporary_uninstaller_copy(names, *self)) return std::nullopt;
  return *self;
}

// Looks at the text only; the folder need not exist. On Windows "C:App" and "\App" are not
// absolute either, as each depends on a current folder or drive.
std::expected<void, Failure> check_path_form(const Path& dir) {
  if (dir.empty()) return std::unexpected(Failure{Action::install_dir_not_given, "", {}});
  if (!dir.is_absolute()) return std::unexpected(Failure{Action::install_dir_not_full_path, display(dir), {}});
  return {};
}

namespace {

// Programs without long-path support open nothing of 260 characters or more:
// the application behind a shortcut included.
constexpr std::size_t kPathLimit = 260;

}  // namespace

bool same_folder(const Path& a, const Path& b) { return same_path(a, b); }

bool is_shell_folder(const Path& dir) {
  // Under whatever spelling: a prefix, a short name, a link to it.
  const Path form = comparable_path(dir);
  if (!form.has_relative_path()) return true;  // a drive or share root
  for (const Path& folder : shell_folders()) {
    if (is_within(folder, form)) return true;
    // The same folder reached otherwise (another drive letter): what the system opens decides.
    for (Path above = folder; above.has_relative_path(); above = above.parent_path())
      if (same_file(above, form)) return true;
  }
  return false;
}

std::expected<bool, Failure> uninstaller_is_ours_or_missing(const Path& dir, const Path& setup_exe) {
  const Path uninstaller = uninstaller_path(dir);
  if (!path_exists(uninstaller)) return true;
  // When the uninstaller is the running program itself, that settles it without reading version
  // names.
  if (same_file(setup_exe, uninstaller)) return true;
  // Only a file that was read can be another product's: one still held is a failure of its own.
  const auto theirs = read_version_names(uninstaller);
  if (!theirs) return std::unexpected(Failure{Action::read_held, display(uninstaller), theirs.error()});
  // A build without a version block (a test program) knows only its own kind.
  return *theirs == read_version_names(setup_exe).value_or(std::nullopt);
}

std::expected<void, Failure> check_install_target(const Product& product, const Path& dir, const Path& setup_exe) {
  // Comes first because the later tests build on a full path.
  if (auto form = check_path_form(dir); !form) return form;
  // The temporary names are the longest ones written. "uninstall.exe.yeni" has 18 characters, so
  // with its separator a folder of 240 gives 259 and passes, while one of 241 gives 260 and is
  // refused.
  const std::size_t longest = std::max(temp_exe_path(product, dir).native().size(),
                                       temp_uninstaller_path(dir).native().size());
  if (longest >= kPathLimit) return std::unexpected(Failure{Action::install_dir_too_long, display(dir), {}});
  if (is_shell_folder(dir)) return std::unexpected(Failure{Action::install_dir_is_shell_folder, display(dir), {}});
  const auto ours = uninstaller_is_ours_or_missing(dir, setup_exe);
  if (!ours) return std::unexpected(ours.error());
  if (!*ours) return std::unexpected(Failure{Action::foreign_uninstaller, display(uninstaller_path(dir)), {}});
  return {};
}

std::optional<Path> uninstall_dir(const std::optional<Path>& dir_option, const Product& product,
                                  const Path& running_exe) {
  // Returned as given: run_uninstall_job checks its form before calling.
  if (dir_option) return dir_option;
  const Path own = running_exe.parent_path();
  // Comes before the registry, so an uninstaller started from a second installation acts on its
  // own folder and not on the registered one.
  if (same_name(running_exe.filename().native(), L"uninstall.exe") &&
      is_file(app_exe_path(product, own)))
    return own;
  if (auto installed = read_installed(product)) return installed->dir;
  return std::nullopt;
}

std::expected<ResolvedDir, Failure> resolve_install_dir(const std::optional<Path>& dir_option,
                                                            const Product& product) {
  // Read even when the command line names a folder, so `installed` may describe a different folder
  // from `dir`.
  ResolvedDir resolved{{}, read_installed(product)};
  if (dir_option) {
    resolved.dir = *dir_option;
    if (auto checked = check_path_form(resolved.dir); !checked) return std::unexpected(checked.error());
  } else if (resolved.installed) {
    // Needs no check of its form, as read_installed returns only full paths.
    resolved.dir = resolved.installed->dir;
  } else {
    auto fallback = default_install_dir(product);
    if (!fallback) return std::unexpected(fallback.error());
    resolved.dir = *fallback;
  }
  return resolved;
}

}  // namespace ks
