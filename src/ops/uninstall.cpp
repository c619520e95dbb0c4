#include "ops/uninstall.h"

#include <windows.h>

#include <vector>

#include "core/texts.h"
#include "core/wide.h"
#include "ops/install.h"
#include "ops/locations.h"
#include "ops/tree_places.h"
#include "ops/tree_staging.h"
#include "ops/tree_swap.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/folder_tree.h"
#include "sys/registry.h"
#include "sys/running_app.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

// Exactly the recorded files that are still what the setup wrote, then the
// recorded folders left empty, then the record: the user's files and the
// files the user changed stay, and with them their folders.
std::expected<void, Failure> remove_recorded(const TreePlaces& places, const InstallRecord& record) {
  std::size_t removed = 0, kept = 0;
  for (const RecordedFile& file : record.files) {
    if (file.path == kUninstallerName) continue;  // below, once everything else is gone
    const Path path = tree_path_in(places.dir, file.path);
    if (!path_exists(path)) continue;
    const auto own = is_setups_own(path, file);
    // Held past the wait: it could be neither read nor deleted.
    if (!own) return std::unexpected(Failure{Action::delete_file, display(path), own.error()});
    if (!*own) {
      log_event("kept for the user: ", path, " (changed since it was installed)");
      ++kept;
      continue;
    }
    if (auto gone = remove_with_retry(path); !gone) return std::unexpected(gone.error());
    log_event("deleted ", path);
    ++removed;
  }
  for (auto folder = record.folders.rbegin(); folder != record.folders.rend(); ++folder) {
    const Path path = tree_path_in(places.dir, *folder);
    if (!is_folder(path)) continue;
    if (folder_is_empty(path) == true && RemoveDirectoryW(path.c_str())) log_event("folder removed: ", path);
    else log_event("folder kept: it holds files that are not the setup's: ", path);
  }
  if (auto gone = remove_with_retry(places.record); !gone) return std::unexpected(gone.error());
  log_event("files: ", removed, " removed, ", kept, " kept for the user");
  return {};
}

// The installation's own files; another product's files in the folder stay.
std::expected<void, Failure> remove_files(const Product& product, const Path& dir, const Path& setup_exe) {
  // An uninstaller that is not this product's means the folder is not an
  // installation of it (a stale entry): neither of its files is ours to delete.
  const auto ours = uninstaller_is_ours_or_missing(dir, setup_exe);
  if (!ours) return std::unexpected(ours.error());
  if (!*ours) {
    log_event("files left: ", uninstaller_path(dir), " is another product's, so the folder is not this installation");
    return {};
  }
  const TreePlaces places(dir);
  const auto record = repair_and_read_record(places);
  if (!record) return std::unexpected(record.error());
  if (*record) {
    if (auto removed = remove_recorded(places, **record); !removed) return removed;
  } else {
    // Installed before records were kept: the executable is all there is.
    if (auto removed = remove_with_retry(app_exe_path(product, dir)); !removed) return std::unexpected(removed.error());
    log_event("deleted ", app_exe_path(product, dir));
  }
  // An earlier release's executable that an update could not replace by name.
  if (const auto previous = previous_app_exe(product, dir);
      previous && previous_exe_may_go(product, dir, *previous, setup_exe)) {
    if (auto removed = remove_with_retry(*previous); !removed) return std::unexpected(removed.error());
    log_event("deleted ", *previous, " (an earlier release's executable)");
  }
  // Leftovers of an interrupted install.
  DeleteFileW(temp_exe_path(product, dir).c_str());
  DeleteFileW(temp_uninstaller_path(dir).c_str());
  // A running program's file cannot be deleted: the installed uninstaller
  // running itself leaves it (and so the folder) behind, and so does the
  // uninstaller that handed this run to its copy and waits for its status;
  // the copy removes it once that one has ended.
  const Path uninstaller = uninstaller_path(dir);
  if (same_file(setup_exe, uninstaller)) {
    log_event("uninstaller left: it is the running program itself: ", uninstaller);
  } else if (!find_running_app(uninstaller).empty()) {
    log_event("uninstaller left for now: a process runs it: ", uninstaller);
  } else {
    if (auto removed = remove_with_retry(uninstaller); !removed) return std::unexpected(removed.error());
    log_event("deleted ", uninstaller);
  }
  return {};
}

// Only a folder that holds nothing else, and never one of the shell's: user
// files stay, and so does their folder. An empty folder that will not go (a
// program working in it) is a failure: the uninstall was not complete.
std::expected<void, Failure> remove_install_folder(const Path& dir) {
  const bool shell_folder = is_shell_folder(dir);
  const auto empty = shell_folder ? std::nullopt : folder_is_empty(dir);
  if (empty != true) {
    log_event("folder left: ", dir,
              shell_folder ? " is a folder of the shell" : empty ? " holds other files" : " cannot be listed");
    return {};
  }
  if (auto removed = remove_empty_folder_with_retry(dir); !removed) return std::unexpected(removed.error());
  log_event("folder removed: ", dir);
  return {};
}

// The start menu's and the desktop's shortcuts, each only when it is there.
std::expected<void, Failure> remove_shortcuts(const Path& start_menu, const Path& desktop) {
  for (const Path& shortcut : {start_menu, desktop}) {
    if (!is_file(shortcut)) continue;
    if (auto removed = remove_with_retry(shortcut); !removed) return std::unexpected(removed.error());
    log_event("shortcut removed: ", shortcut);
  }
  return {};
}

void remove_registry_keys(const Product& product) {
  delete_key_tree(HKEY_CURRENT_USER, uninstall_key_path(product));
  delete_key_tree(HKEY_CURRENT_USER, app_key_path(product));
  delete_key_if_empty(HKEY_CURRENT_USER, publisher_key_path(product));
  log_event("registry keys deleted: HKCU\\", uninstall_key_path(product), ", HKCU\\", app_key_path(product),
            " (and HKCU\\", publisher_key_path(product), " when empty)");
}

std::expected<void, Failure> remove_data_folders(const std::vector<Path>& data_folders) {
  for (const Path& folder : data_folders) {
    if (!is_folder(folder)) {
      log_event("data folder not there: ", folder);
      continue;
    }
    if (auto removed = remove_folder_tree(folder); !removed)
      return std::unexpected(Failure{Action::delete_data, display(folder), removed.error()});
    log_event("data folder deleted: ", folder);
  }
  return {};
}

}  // namespace

std::expected<void, Failure> perform_uninstall(const Product& product, const Path& dir,
                                                   bool remove_data, const Path& setup_exe,
                                                   const ProgressSink& progress) {
  // Every place is resolved before the first thing goes; the shortcuts'
  // folders as they are named, so an unreachable Desktop (a share that is
  // offline) holds nothing to remove rather than stopping the uninstall.
  const auto start_menu = start_menu_shortcut_path(product, FolderLookup::as_named);
  if (!start_menu) return std::unexpected(start_menu.error());
  const auto desktop = desktop_shortcut_path(product, FolderLookup::as_named);
  if (!desktop) return std::unexpected(desktop.error());
  std::vector<Path> data_folders;
  if (remove_data) {
    for (auto folder : {roaming_data_path(product), local_data_path(product)}) {
      if (!folder) return std::unexpected(folder.error());
      data_folders.push_back(std::move(*folder));
    }
  }
  // The entry and the shortcuts belong to the registered installation: when
  // that is another folder, removing this one must not orphan it.
  const auto registered = read_installed(product);
  const bool registered_here = !registered || same_folder(registered->dir, dir);

  log_event("shortcuts: ", *start_menu, ", ", *desktop);
  if (!registered_here) log_event("the registered installation is ", registered->dir, ": its shortcuts and entry stay");
  progress("shortcuts", 0.1);
  if (registered_here) {
    if (auto removed = remove_shortcuts(*start_menu, *desktop); !removed) return removed;
  }

  progress("files", 0.3);
  if (auto removed = remove_files(product, dir, setup_exe); !removed) return removed;
  // Reported once the entry is gone: an entry whose uninstaller was removed
  // could never be started from Windows' list again.
  const auto folder_removed = remove_install_folder(dir);

  progress("registry", 0.6);
  if (registered_here) remove_registry_keys(product);

  if (remove_data) {
    progress("data", 0.8);
    if (auto removed = remove_data_folders(data_folders); !removed) return removed;
  } else {
    log_event("data folders kept: not asked to delete them");
  }
  if (!folder_removed) return folder_removed;
  progress("done", 1.0);
  return {};
}

}  // namespace ks
