#include "ops/install.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/wide.h"
#include "ops/locations.h"
#include "ops/tree_places.h"
#include "ops/tree_staging.h"
#include "ops/tree_swap.h"
#include "ops/uninstall_entry.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/folder_tree.h"
#include "sys/handle.h"
#include "sys/setup_log.h"
#include "sys/shortcut.h"

namespace ks {
namespace {

// A scanner may quarantine the executable the moment it was renamed into
// place: the entry is written only for an executable that is there, whole.
std::expected<void, Failure> check_installed_exe(const Product& product, const Path& dir) {
  const Path exe = app_exe_path(product, dir);
  auto file = open_file_with_retry(exe, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (!file) return std::unexpected(Failure{Action::installed_file_lost, display(exe), file.error()});
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file->get(), &size))
    return std::unexpected(Failure{Action::installed_file_lost, display(exe), last_os_cause()});
  const auto found = static_cast<std::uint64_t>(size.QuadPart);
  if (found != product.size)
    return std::unexpected(Failure{Action::installed_file_changed, display(exe), {}, found, product.size});
  return {};
}

// A first install that fails leaves nothing: the folders it made go again,
// the whole chain from the first that was missing, with all it put in them
// (nobody else's, as they did not exist). A folder that was there before, the
// user's own or an installation being updated, is kept.
struct NewFolder {
  std::optional<Path> made;  // the outermost folder this install makes; nothing: all were there
  ~NewFolder() {
    if (made) (void)remove_folder_tree(*made);
  }
};

std::optional<Path> outermost_missing(const Path& dir) {
  std::optional<Path> missing;
  for (Path folder = dir; folder.has_relative_path() && !path_exists(folder); folder = folder.parent_path())
    missing = folder;
  return missing;
}

struct ShortcutPaths {
  Path start_menu;
  Path desktop;
};

std::expected<ShortcutPaths, Failure> shortcut_paths(const Product& product, bool desktop_wanted) {
  auto start_menu = start_menu_shortcut_path(product);
  if (!start_menu) return std::unexpected(start_menu.error());
  // A Desktop that is only cleaned up need not be reachable.
  auto desktop = desktop_shortcut_path(product, desktop_wanted ? FolderLookup::create : FolderLookup::as_named);
  if (!desktop) return std::unexpected(desktop.error());
  return ShortcutPaths{std::move(*start_menu), std::move(*desktop)};
}

std::expected<void, Failure> place_shortcuts(const Product& product, const Path& dir,
                                                 const ShortcutPaths& paths, bool desktop) {
  const Path target = app_exe_path(product, dir);
  if (auto written = write_shortcut(paths.start_menu, target, product.name, product.identifier); !written)
    return std::unexpected(written.error());
  log_event("shortcut written: ", paths.start_menu, " -> ", target);
  if (desktop) {
    if (auto written = write_shortcut(paths.desktop, target, product.name, product.identifier); !written)
      return std::unexpected(written.error());
    log_event("shortcut written: ", paths.desktop, " -> ", target);
    return {};
  }
  // A shortcut left behind changes nothing of the installation.
  if (is_file(paths.desktop))
    log_event(remove_with_retry(paths.desktop) ? "desktop shortcut removed: " : "desktop shortcut left (not deletable): ",
              paths.desktop);
  return {};
}

}  // namespace


std::expected<void, Failure> perform_install(const Payload& payload, const InstallOptions& options,
                                             const Path& setup_exe, const ProgressSink& progress,
                                             const BeforeSwap& before_swap) {
  const Product& product = payload.product;
  const Path& dir = options.dir;

  progress("prepare", 0.02);
  // Every place is resolved and every path checked before the first file is
  // written: a shell folder that cannot be found or a path too long for the
  // programs that will open it fails the run before anything is half done.
  const TreePlaces places(payload, dir);
  if (places.longest() >= kTreePathLimit) {
    log_event("a file would need a path of ", places.longest(), " characters in ", dir);
    return std::unexpected(Failure{Action::install_dir_too_long, display(dir), {}});
  }
  std::optional<ShortcutPaths> shortcuts;
  if (options.shortcuts) {
    auto paths = shortcut_paths(product, options.desktop);
    if (!paths) return std::unexpected(paths.error());
    shortcuts = std::move(*paths);
    log_event("shortcuts: ", shortcuts->start_menu, ", ", shortcuts->desktop);
  }
  // Read before the entry is rewritten with the new name.
  const auto previous_exe = previous_app_exe(product, dir);
  NewFolder new_folder{outermost_missing(dir)};
  if (auto created = create_folder_chain(dir); !created)
    return std::unexpected(Failure{Action::create_folder, display(dir), created.error()});
  log_event("install folder ready: ", dir);

  auto old = repair_and_read_record(places);
  if (!old) return std::unexpected(std::move(old.error()));
  // Run from the installation it updates: the uninstaller is already there and in use.
  const bool running_uninstaller = same_file(setup_exe, places.uninstaller.target);
  if (running_uninstaller) log_event("uninstaller: the running setup itself, left in place: ", places.uninstaller.target);
  TreePlan plan = plan_tree(payload, places, *old, !running_uninstaller);
  // Everything slow happens before the application is closed: every new file
  // staged and verified, the pending record naming them all beforehand.
  if (auto pending = write_pending(places, plan); !pending) return pending;
  auto staged = stage_tree(payload, places, plan, setup_exe, progress);
  if (staged) staged = write_pending(places, plan);
  if (staged && before_swap) staged = before_swap();
  if (!staged) {
    discard_staged(places, plan);
    return staged;
  }
  if (auto swapped = swap_tree(places, plan); !swapped) return swapped;
  // A release that renamed its executable, installed before records were kept:
  // the old one goes once the new one is in place.
  if (!*old && previous_exe && previous_exe_may_go(product, dir, *previous_exe, setup_exe))
    if (auto removed = remove_with_retry(*previous_exe); !removed) return std::unexpected(removed.error());
  progress("files", 0.9);

  // The entry first: whatever the shell refuses afterwards, the installation
  // can be removed from Windows' list.
  progress("registry", 0.92);
  if (auto checked = check_installed_exe(product, dir); !checked) return checked;
  std::uint64_t installed_bytes = 0;
  bool uninstaller_counted = false;
  for (const RecordedFile& file : plan.record.files) {
    installed_bytes += file.size;
    uninstaller_counted = uninstaller_counted || file.path == kUninstallerName;
  }
  if (!uninstaller_counted) installed_bytes += file_size_or_zero(places.uninstaller.target);
  if (auto written = write_uninstall_entry(product, dir, installed_bytes); !written) return written;
  new_folder.made.reset();  // registered: from here on Windows' list removes it

  if (shortcuts) {
    progress("shortcuts", 0.96);
    if (auto placed = place_shortcuts(product, dir, *shortcuts, options.desktop); !placed) return placed;
  }
  progress("done", 1.0);
  return {};
}

}  // namespace ks
