#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "core/path.h"

namespace ks {

// Writes one shell link with target, working folder, description, icon and
// AppUserModel ID. Error: cannot_create_shortcut.
[[nodiscard]] std::expected<void, std::string> write_shortcut(const Path& shortcut,
                                                const Path& target, std::string_view description,
                                                std::string_view app_id);

}  // namespace ks
