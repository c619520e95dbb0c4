#pragma once
#include <expected>
#include <filesystem>
#include <string>

#include "payload/container.h"

namespace ks {

// The entry in the list of installed apps and the application key.
// Error: "Kayıt defterine yazılamadı ({system error})."
[[nodiscard]] std::expected<void, std::string> write_uninstall_entry(const Product& product, const std::filesystem::path& dir);

}  // namespace ks
