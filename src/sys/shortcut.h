#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/path.h"

namespace ks {

// Writes one shell link with target, working folder, description, icon and
// AppUserModel ID.
[[nodiscard]] std::expected<void, Failure> write_shortcut(const Path& shortcut, const Path& target,
                                                        std::string_view description, std::string_view app_id);

}  // namespace ks
