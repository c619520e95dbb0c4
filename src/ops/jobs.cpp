#include "ops/jobs.h"

#include <vector>

#include "ops/install.h"
#include "ops/locations.h"
#include "ops/uninstall.h"
#include "sys/process.h"
#include "sys/running_app.h"
#include "sys/setup_log.h"
#include "sys/wide.h"

namespace ks {
namespace {

unsigned close_limit_seconds(const RunningAppPolicy& policy) { return policy.started_by_app ? 10 : 5; }

// The application in `dir`: the product's executable, and an earlier
// release's under its old name when the installation names one.
std::vector<Path> application_exes(const Product& product, const Path& dir) {
  std::vector<Path> exes{app_exe_path(product, dir)};
  if (auto previous = previous_app_exe(product, dir)) exes.push_back(std::move(*previous));
  return exes;
}

// Closes the running copies of the application when the policy allows it; nothing to do when none runs.
JobResult close_if_running(const std::vector<Path>& exes, const RunningAppPolicy& policy,
                           const ProgressSink& progress) {
  std::vector<Path> running;
  for (const Path& exe : exes) {
    const auto pids = find_running_app(exe);
    if (pids.empty()) continue;
    running.push_back(exe);
    for (const auto pid : pids) log_event("the application is running as process ", pid, ": ", exe);
  }
  if (running.empty()) return {};
  if (!policy.may_close) {
    log_event("it may not be closed without asking the user");
    return std::unexpected(app_running_failure());
  }
  progress("closing", 0.01);
  log_event("closing it, ", close_limit_seconds(policy), " s to close");
  for (const Path& exe : running) {
    auto closed = close_running_app(exe, close_limit_seconds(policy));
    if (!closed) return std::unexpected(job_failure(closed.error()));
  }
  log_event("the application has ended");
  return {};
}

// The job's failure, logged once: its English cause, then the words a Turkish
// screen shows for it; each caller words it for its own user.
JobResult failed(JobFailure failure) {
  if (!failure.app_running) {
    log_event("failed: ", log_text(failure.failure));
    log_event("failure text: ", user_text(failure.failure));
  }
  return std::unexpected(std::move(failure));
}

}  // namespace

JobFailure app_running_failure() { return {true, {}}; }
JobFailure job_failure(Failure failure) { return {false, std::move(failure)}; }

JobResult run_install_job(const Payload& payload, const InstallOptions& options, const ProgressSink& progress) {
  auto setup_exe = running_executable_path();
  if (!setup_exe) return failed(job_failure(Failure{Action::find_setup_file, "", setup_exe.error()}));
  log_event("install into ", options.dir, options.shortcuts ? "" : ", no shortcuts",
            options.shortcuts && !options.desktop ? ", no desktop shortcut" : "");
  if (auto checked = check_install_target(payload.product, options.dir, *setup_exe); !checked)
    return failed(job_failure(checked.error()));
  auto closed = close_if_running(application_exes(payload.product, options.dir), options.running_app, progress);
  if (!closed) return failed(closed.error());

  auto installed = perform_install(payload, options, *setup_exe, progress);
  if (!installed) return failed(job_failure(std::move(installed.error())));
  log_event("install done");
  return {};
}

JobResult run_uninstall_job(const Product& product, const UninstallOptions& options, const ProgressSink& progress) {
  auto setup_exe = running_executable_path();
  if (!setup_exe) return failed(job_failure(Failure{Action::find_setup_file, "", setup_exe.error()}));

  if (options.dir)
    if (auto checked = check_path_form(*options.dir); !checked)
      return failed(job_failure(checked.error()));
  const auto dir = uninstall_dir(options.dir, product, *setup_exe);
  // Nothing installed: nothing to remove, and so nothing left to do.
  if (!dir) {
    log_event("nothing is installed: nothing to uninstall");
    progress("done", 1.0);
    return {};
  }
  log_event("uninstall from ", *dir, options.remove_data ? ", the data included" : ", the data kept");

  auto closed = close_if_running(application_exes(product, *dir), options.running_app, progress);
  if (!closed) return failed(closed.error());

  auto removed = perform_uninstall(product, *dir, options.remove_data, *setup_exe, progress);
  if (!removed) return failed(job_failure(std::move(removed.error())));
  log_event("uninstall done");
  return {};
}

}  // namespace ks
