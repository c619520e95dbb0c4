#include "ops/uninstall.h"

#include <windows.h>

#include "core/texts.h"
#include "ops/install.h"
#include "ops/locations.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/registry.h"
#include "sys/wide.h"

namespace ks {


std::expected<void, std::string> perform_uninstall(const Product& product, const Path& dir,
                                                   bool remove_data, const Path& setup_exe,
                                                   const ProgressSink& progress) {
  progress("shortcuts", 0.1);
  const auto start_menu = start_menu_shortcut_path(product);
  if (!start_menu) return std::unexpected(start_menu.error());
  const auto desktop = desktop_shortcut_path(product);
  if (!desktop) return std::unexpected(desktop.error());
  for (const Path& shortcut : {*start_menu, *desktop})
    if (is_file(shortcut)) DeleteFileW(shortcut.c_str());

  progress("files", 0.3);
  if (auto removed = remove_with_retry(app_exe_path(product, dir)); !removed) return removed;
  // Leftovers of an interrupted install.
  DeleteFileW(temp_exe_path(product, dir).c_str());
  DeleteFileW(temp_uninstaller_path(dir).c_str());
  // A running program cannot delete its own file: the installed uninstaller
  // running itself leaves it (and so the folder) behind.
  const Path uninstaller = uninstaller_path(dir);
  if (!same_file(setup_exe, uninstaller))
    if (auto removed = remove_with_retry(uninstaller); !removed) return removed;
  // Only a folder that holds nothing else: user files stay, and so does their folder.
  if (folder_is_empty(dir) == true) RemoveDirectoryW(dir.c_str());

  progress("registry", 0.6);
  delete_key_tree(HKEY_CURRENT_USER, uninstall_key_path(product));
  delete_key_tree(HKEY_CURRENT_USER, app_key_path(product));
  delete_key_if_empty(HKEY_CURRENT_USER, publisher_key_path(product));

  if (!remove_data) {
    progress("done", 1.0);
    return {};
  }

  progress("data", 0.8);
  const auto roaming = roaming_data_path(product);
  if (!roaming) return std::unexpected(roaming.error());
  const auto local = local_data_path(product);
  if (!local) return std::unexpected(local.error());
  for (const Path& folder : {*roaming, *local}) {
    if (!is_folder(folder)) continue;
    if (auto removed = remove_folder_tree(folder); !removed)
      return std::unexpected(cannot_delete_data(display(folder), removed.error()));
  }
  progress("done", 1.0);
  return {};
}

}  // namespace ks
