#include "ops/leftovers.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/wide.h"
#include "ops/locations.h"
#include "payload/product_names.h"
#include "sys/files.h"
#include "sys/folder_tree.h"
#include "sys/handle.h"
#include "sys/process.h"
#include "sys/self_removal.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

// The decimal process id that follows `prefix` in `name` (and precedes
// `suffix`), nothing when the name is not of that form.
std::optional<DWORD> process_id_in(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
    return std::nullopt;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  unsigned long long id = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<unsigned>(c - '0');
    if (id > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<DWORD>(id);
}

// Only a process the system says does not exist counts as gone: one we may
// not open (another account's, an elevated one) is taken as running.
bool process_is_gone(DWORD id) {
  const unique_handle process(OpenProcess(SYNCHRONIZE, FALSE, id));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

void remove_leftovers_of_earlier_runs(const Product& product) {
  const auto temp = temporary_folder();
  if (!temp) return;
  const ProductNames names = product_names(product);
  const auto self = running_executable_path();
  WIN32_FIND_DATAW entry{};
  const unique_find find(FindFirstFileW(join(*temp, "*").c_str(), &entry));
  if (!find) return;
  do {
    const std::string name = display(Path(entry.cFileName));
    const Path path = join(*temp, name);
    const bool folder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (!folder) {
      const auto maker = process_id_in(name, names.uninstaller_copy_prefix, ".exe");
      // A running copy is also protected by the system; its maker may be long gone.
      if (maker && process_is_gone(*maker) && !(self && same_file(*self, path))) DeleteFileW(path.c_str());
    } else {
      const auto owner = process_id_in(name, names.web_view_folder_prefix, "");
      if (owner && process_is_gone(*owner)) (void)remove_folder_tree(path);
    }
  } while (FindNextFileW(find.get(), &entry));
}

void remove_uninstaller_left_in_place(const Switches& switches, const Product& product) {
  if (!switches.uninstall || switches.relaunched) return;
  const auto exe = running_executable_path();
  if (!exe || !same_name(exe->filename().native(), L"uninstall.exe")) return;
  const Path dir = exe->parent_path();
  // The installation is still there (the uninstall failed or was not done):
  // its uninstaller is needed for the next try.
  if (path_exists(app_exe_path(product, dir))) return;
  schedule_self_removal(is_shell_folder(dir) ? std::nullopt : std::optional<Path>(dir), {*exe},
                        FolderRemoval::only_if_empty);
}

void remove_uninstaller_after_its_run(const Path& dir, const Product& product) {
  const Path uninstaller = uninstaller_path(dir);
  const auto self = running_executable_path();
  if (!self || !path_exists(uninstaller) || path_exists(app_exe_path(product, dir))) return;
  if (const auto ours = uninstaller_is_ours_or_missing(dir, *self); !ours || !*ours) return;
  if (auto removed = remove_with_retry(uninstaller); !removed) {
    log_event("the uninstaller could not be deleted after its process ended: ", log_text(removed.error()));
    return;
  }
  log_event("deleted ", uninstaller, " once the process running it had ended");
  if (is_shell_folder(dir) || folder_is_empty(dir) != true) {
    log_event("folder left: ", dir, " is a folder of the shell, holds other files or cannot be listed");
    return;
  }
  if (auto removed = remove_empty_folder_with_retry(dir); !removed)
    log_event("the install folder could not be removed: ", log_text(removed.error()));
  else
    log_event("folder removed: ", dir);
}

}  // namespace ks
