#include "main/backend/folder_picker.h"

#include <windows.h>

#include "core/failure.h"
#include "core/text.h"
#include "core/wide.h"
#include "ops/locations.h"
#include "payload/product_names.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/process.h"

namespace ks {
namespace {

// Walks upwards from `path` to the first one for which `accept` holds.
template <typename Accept>
std::optional<Path> nearest(Path path, Accept accept) {
  while (!path.empty()) {
    if (accept(path)) return path;
    auto parent = path.parent_path();
    if (parent == path) break;  // a root that does not exist
    path = std::move(parent);
  }
  return std::nullopt;
}

}  // namespace

Path install_folder_for(const Path& chosen, std::string_view product_name) {
  Path last = chosen.filename();
  // "C:\Apps\Korvena Reza\" still ends in the product's folder; a root has no last component.
  if (last.empty() && chosen.has_relative_path()) last = chosen.parent_path().filename();
  if (!last.empty() && equals_ignoring_ascii_case(display(last), product_name)) return chosen;
  return join(chosen, product_name);
}

std::optional<Path> nearest_existing_folder(const Path& path) {
  return nearest(path, is_folder);
}

bool can_create_files_in(const Path& folder, std::string_view probe_prefix) {
  const auto existing = nearest(folder, path_exists);
  if (!existing) return false;
  const auto probe = join(*existing, std::string(probe_prefix) + std::to_string(GetCurrentProcessId()));
  const bool created = static_cast<bool>(
      unique_handle(CreateFileW(probe.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
  // Also when creation failed: a half-made probe must not stay behind.
  DeleteFileW(probe.c_str());
  return created;
}

std::expected<std::optional<std::string>, std::string> pick_install_dir(FolderDialog& dialog, std::string_view current,
                                                                        const Product& product, Language lang) {
  const NativeTexts& text = texts(lang);
  const auto start = nearest_existing_folder(path_from_text(current));

  auto picked = dialog.pick_folder(text.folder_dialog_title, start);
  if (!picked) return std::unexpected(picked.error());
  if (!*picked) return std::optional<std::string>();

  const auto folder = install_folder_for(**picked, product.name);
  // The same refusal the install would give, before the user goes on.
  const auto setup_exe = running_executable_path();
  if (!setup_exe) return std::unexpected(shown_text(setup_exe.error(), lang));
  if (auto target = check_install_target(product, folder, *setup_exe); !target)
    return std::unexpected(user_text(target.error(), lang));
  if (!can_create_files_in(folder, product_names(product).write_probe_prefix))
    return std::unexpected(std::string(text.folder_not_writable));
  return display(folder);
}

}  // namespace ks
