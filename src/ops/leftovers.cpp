#include "ops/leftovers.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/path_key.h"
#include "core/wide.h"
#include "ops/locations.h"
#include "payload/product_names.h"
#include "sys/files.h"
#include "sys/folder_tree.h"
#include "sys/handle.h"
#include "sys/process.h"
#include "sys/self_removal.h"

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
  if (!exe || file_name_key(to_utf16(display(exe->filename()))) != "uninstall.exe") return;
  const Path dir = exe->parent_path();
  // The installation is still there (the uninstall failed or was not done):
  // its uninstaller is needed for the next try.
  if (path_exists(app_exe_path(product, dir))) return;
  schedule_self_removal(is_shell_folder(dir) ? std::nullopt : std::optional<Path>(dir), {*exe},
                        FolderRemoval::only_if_empty);
}

}  // namespace ks
