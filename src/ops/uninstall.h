#pragma once
#include <expected>
#include <filesystem>
#include <string>

#include "core/progress.h"
#include "payload/container.h"

namespace ks {

[[nodiscard]] std::expected<void, std::string> perform_uninstall(const Product& product, const std::filesystem::path& dir,
                                                   bool remove_data, const std::filesystem::path& setup_exe,
                                                   const ProgressSink& progress);

}  // namespace ks
