#pragma once
// The install and uninstall jobs, one each for every road: the silent run and
// the page's commands call them with a small policy, so a rule about a running
// application, the time it gets to close or the options is written once.
#include <expected>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/path.h"
#include "core/progress.h"
#include "ops/options.h"
#include "payload/container.h"

namespace ks {

// How a job fails: the application runs and may not be closed without
// asking, or any other failure, which each caller words at its own edge.
// The page's codes are the dispatcher's.
struct JobFailure {
  bool app_running = false;
  Failure failure{};  // when the application does not run
};
using JobResult = std::expected<void, JobFailure>;

[[nodiscard]] JobFailure app_running_failure();
[[nodiscard]] JobFailure job_failure(Failure failure);

// Both run on the calling thread and report through `progress`; the running
// setup executable becomes (or already is) the uninstaller.
[[nodiscard]] JobResult run_install_job(const Payload& payload, const InstallOptions& options, const ProgressSink& progress);
// Whether the installation in `dir` is exactly this payload's (its version
// and its executable's digest) and the application runs from it.
[[nodiscard]] bool installed_and_running(const Payload& payload, const Path& dir);

[[nodiscard]] JobResult run_uninstall_job(const Product& product, const UninstallOptions& options,
                                          const ProgressSink& progress);

}  // namespace ks
