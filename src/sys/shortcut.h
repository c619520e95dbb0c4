#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ks {

// Writes one shell link with target, working folder, description, icon and
// AppUserModel ID. Error: "Kısayol oluşturulamadı ({shortcut}): {system error}".
[[nodiscard]] std::expected<void, std::string> write_shortcut(const std::filesystem::path& shortcut,
                                                const std::filesystem::path& target, std::string_view description,
                                                std::string_view app_id);

}  // namespace ks
