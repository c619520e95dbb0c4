#pragma once
#include <expected>
#include <string>

#include "core/failure.h"
#include "core/path.h"
#include "core/progress.h"
#include "ops/options.h"
#include "payload/container.h"

namespace ks {

// Installs or updates in place; `setup_exe` is the running setup (empty when unknown).
[[nodiscard]] std::expected<void, Failure> perform_install(const Payload& payload, const InstallOptions& options,
                                                 const Path& setup_exe, const ProgressSink& progress);

}  // namespace ks
