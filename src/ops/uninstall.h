#pragma once
#include <expected>
#include <string>

#include "core/failure.h"
#include "core/path.h"
#include "core/progress.h"
#include "payload/container.h"

namespace ks {

[[nodiscard]] std::expected<void, Failure> perform_uninstall(const Product& product, const Path& dir,
                                                   bool remove_data, const Path& setup_exe,
                                                   const ProgressSink& progress);

}  // namespace ks
