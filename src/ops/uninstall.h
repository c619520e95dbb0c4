/*
 * Removes one installation in a fixed order: shortcuts, files, registry keys, then data if asked;
 * a folder that will not go is reported last.
 */
#pragma once
#include <expected>
#include <string>

#include "core/path.h"
#include "core/progress.h"
#include "payload/container.h"

namespace ks {

[[nodiscard]] std::expected<void, std::string> perform_uninstall(const Product& product, const Path& dir,
                                                   bool remove_data, const Path& setup_exe,
                                                   const ProgressSink& progress);

}  // namespace ks
