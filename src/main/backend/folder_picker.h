#pragma once
// Choosing the install folder: the system's dialog, the product-folder rule
// and a test that the user's account can create files there.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/path.h"
#include "core/texts.h"
#include "main/backend/window_shell.h"
#include "payload/container.h"

namespace ks {

// The chosen folder itself when it is already named after the product
// (ASCII case ignored), else the product's folder inside it.
Path install_folder_for(const Path& chosen, std::string_view product_name);

// The path itself or its nearest ancestor that exists as a folder.
std::optional<Path> nearest_existing_folder(const Path& path);

// Creates and deletes a probe file in the nearest existing path of `folder`,
// which need not exist yet; false when the file cannot be created there.
bool can_create_files_in(const Path& folder, std::string_view probe_prefix);

// The whole command: the chosen install folder as text, nothing when the user
// cancelled, or a text for the page in `lang`.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> pick_install_dir(FolderDialog& dialog, std::string_view current,
                                                                        const Product& product, Language lang);

}  // namespace ks
