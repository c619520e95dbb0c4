#pragma once
#include <expected>
#include <filesystem>
#include <string>

#include "core/progress.h"
#include "payload/container.h"

namespace ks {

std::expected<void, std::string> perform_uninstall(const Product& product, const std::filesystem::path& dir,
                                                   bool remove_data, const std::filesystem::path& setup_exe,
                                                   const ProgressSink& progress);
// Deletes a file, retrying for 8 s while it is in use; success when nothing is there.
std::expected<void, std::string> remove_with_retry(const std::filesystem::path& path);

}  // namespace ks
