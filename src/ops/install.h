#pragma once
#include <expected>
#include <functional>
#include <string>

#include "core/failure.h"
#include "core/path.h"
#include "core/progress.h"
#include "ops/options.h"
#include "payload/container.h"

namespace ks {

// Runs once every new file is staged and verified, right before the old files
// are swapped out: the running application is closed there.
using BeforeSwap = std::function<std::expected<void, Failure>()>;

// Installs or updates in place; `setup_exe` is the running setup (empty when unknown).
[[nodiscard]] std::expected<void, Failure> perform_install(const Payload& payload, const InstallOptions& options,
                                                 const Path& setup_exe, const ProgressSink& progress,
                                                 const BeforeSwap& before_swap = {});

}  // namespace ks
