#include "ops/jobs.h"

#include <optional>
#include <vector>

#include "core/text.h"

#include "core/wide.h"
#include "ops/install.h"
#include "ops/locations.h"
#include "ops/uninstall.h"
#include "payload/product_names.h"
#include "sys/files.h"
#include "sys/job_object.h"
#include "sys/process.h"
#include "sys/running_app.h"
#include "sys/setup_log.h"
#include "sys/sha256.h"
#include "sys/shell.h"

namespace ks {
namespace {

// The limit is handed to close_running_app for each running executable in turn, so two names found
// running get 10 or 5 seconds each, not a shared total.
unsigned close_limit_seconds(const RunningAppPolicy& policy) { return policy.started_by_app ? 10 : 5; }

// The application in `dir`: the product's executable, and an earlier
// release's under its old name when the installation names one.
std::vector<Path> application_exes(const Product& product, const Path& dir) {
  std::vector<Path> exes{app_exe_path(product, dir)};
  // The old name comes from the uninstall entry, which perform_install rewrites, so this list has
  // to be built before that runs.
  if (auto previous = previous_app_exe(product, dir)) exes.push_back(std::move(*previous));
  return exes;
}

// The install closes it between its unpacking (up to 0.86) and its swap
// (0.9); the uninstall before anything else.
constexpr double kClosingBeforeSwap = 0.87;
constexpr double kClosingFirst = 0.01;

// Closes the running copies of the application when the policy allows it;
// nothing to do when none runs. `closed`: set once one was closed.
JobResult close_if_running(const Product& product, const std::vector<Path>& exes, const RunningAppPolicy& policy,
                           const ProgressSink& progress, bool* closed = nullptr, double closing_value = kClosingFirst) {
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
  // Still in a job that could not be left (start-up tried): the job would end
  // this setup with the application, and leave the user with neither.
  if (in_job())
    return std::unexpected(job_failure(Failure{Action::job_forbids_leaving, display(running.front()), {}}));
  release_job_starter(product_names(product).handover_event_prefix);
  progress("closing", closing_value);
  log_event("closing it, ", close_limit_seconds(policy), " s to close");
  if (closed) *closed = true;
  for (const Path& exe : running) {
    auto ended = close_running_app(exe, close_limit_seconds(policy));
    if (!ended) return std::unexpected(job_failure(ended.error()));
  }
  log_event("the application has ended");
  return {};
}

// The update failed after the application was closed: whichever executable
// is in place now (the old one, or the new one when a later step failed) runs again.
void restart_after_failure(const Product& product, const InstallOptions& options) {
  const Path app = app_exe_path(product, options.dir);
  if (auto started = launch_program(app, *options.restart_after_failure))
    log_event("the install failed after the application was closed: started it again: ", app);
  else
    log_event("the install failed after the application was closed, and it could not be started again: ",
              log_text(started.error()));
}

// The job's failure, logged once: its English cause, then the words a Turkish
// screen shows for it; each caller words it for its own user.
JobResult failed(JobFailure failure) {
  if (!failure.app_running) {
    log_event("failed: ", log_text(failure.failure));
    log_event("failure text: ", user_text(failure.failure, Language::turkish));
  }
  return std::unexpected(std::move(failure));
}

}  // namespace

bool installed_and_running(const Payload& payload, const Path& dir) {
  const Product& product = payload.product;
  const auto installed = read_installed(product);
  if (!installed || !same_folder(installed->dir, dir) || installed->version != product.version) return false;
  const Path app = app_exe_path(product, dir);
  if (find_running_app(app).empty()) return false;
  // Read through the wait for held files: a scanner's hold is no other version.
  const auto file = open_file_with_retry(app, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  if (!file) return false;
  const auto read = digest_of(file->get());
  return read && equals_ignoring_ascii_case(to_hex(read->digest), product.sha256);
}

JobFailure app_running_failure() { return {true, {}}; }
JobFailure job_failure(Failure failure) { return {false, std::move(failure)}; }

JobResult run_install_job(const Payload& payload, const InstallOptions& options, const ProgressSink& progress) {
  auto setup_exe = running_executable_path();
  if (!setup_exe) return failed(job_failure(Failure{Action::find_setup_file, "", setup_exe.error()}));
  log_event("install into ", options.dir, options.shortcuts ? "" : ", no shortcuts",
            options.shortcuts && !options.desktop ? ", no desktop shortcut" : "");
  if (auto checked = check_install_target(payload.product, options.dir, *setup_exe); !checked)
    return failed(job_failure(checked.error()));
  const auto exes = application_exes(payload.product, options.dir);
  // One that may not be closed refuses the run at once, before minutes of unpacking.
  if (!options.running_app.may_close)
    for (const Path& exe : exes)
      if (!find_running_app(exe).empty())
        return failed(close_if_running(payload.product, exes, options.running_app, progress).error());

  // Closed only once every new file is staged and verified: the application
  // is away for the swap alone.
  bool app_closed = false;
  std::optional<JobFailure> close_failure;
  const BeforeSwap close_app = [&]() -> std::expected<void, Failure> {
    auto closed =
        close_if_running(payload.product, exes, options.running_app, progress, &app_closed, kClosingBeforeSwap);
    if (closed) return {};
    close_failure = closed.error();
    return std::unexpected(closed.error().failure);
  };
  auto installed = perform_install(payload, options, *setup_exe, progress, close_app);
  if (!installed) {
    if (app_closed && options.restart_after_failure) restart_after_failure(payload.product, options);
    return failed(close_failure ? *close_failure : job_failure(std::move(installed.error())));
  }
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

  auto closed = close_if_running(product, application_exes(product, *dir), options.running_app, progress);
  if (!closed) return failed(closed.error());

  auto removed = perform_uninstall(product, *dir, options.remove_data, *setup_exe, progress);
  if (!removed) return failed(job_failure(std::move(removed.error())));
  log_event("uninstall done");
  return {};
}

}  // namespace ks
