/*
 * Carries out an install or an uninstall and starts the installed application. Both jobs hand a
 * demo run to its own functions first. Otherwise they work out the application's path, close its
 * running copies, find the path of this executable and only then touch the installation; the first
 * step that fails ends the job with a CommandError. A finished install leaves its folder in
 * SetupState, where launch_installed_app looks first.
 */
#include "main/jobs.h"

#include "main/demo_mode.h"
#include "ops/install.h"
#include "ops/locations.h"
#include "ops/uninstall.h"
#include "sys/process.h"
#include "sys/running_app.h"
#include "sys/shell.h"

namespace ks {
namespace {

constexpr unsigned kCloseLimitSeconds = 5;
constexpr unsigned kUpdateCloseLimitSeconds = 10;

// Closes the running copies of `exe` when that is allowed; nothing to do when none runs.
JobResult close_if_running(const std::filesystem::path& exe, bool may_close, unsigned limit_seconds,
                           const ProgressSink& progress) {
  if (find_running_app(exe).empty()) return {};
  // Returned before anything has been closed or changed, so the same request can be repeated with
  // `close_app` set.
  if (!may_close) return std::unexpected(app_running_error());
  progress("closing", 0.01);
  auto closed = close_running_app(exe, limit_seconds);
  if (!closed) return std::unexpected(failed_error(closed.error()));
  return {};
}

}  // namespace

CommandError app_running_error() { return {"APP_RUNNING", ""}; }
CommandError failed_error(std::string message) { return {"FAILED", std::move(message)}; }

JobResult run_install_job(SetupState& state, const InstallRequest& request, const ProgressSink& progress) {
  if (state.demo()) return run_demo_install(state, request.close_app, progress);

  const bool update = state.switches().update;
  const auto exe = app_exe_path(state.product(), request.dir);
  // An update run replaces the application it was started from, so it closes it without asking.
  auto closed = close_if_running(exe, request.close_app || update,
                                 update ? kUpdateCloseLimitSeconds : kCloseLimitSeconds, progress);
  if (!closed) return closed;

  auto setup_exe = running_executable_path();
  if (!setup_exe) return std::unexpected(failed_error(setup_exe.error()));

  const InstallOptions options{request.dir, !state.switches().no_shortcut, request.desktop};
  // The payload may be dereferenced here: SetupState is in demo mode exactly when it has none, and
  // demo runs left at the top.
  auto installed = perform_install(*state.payload(), options, *setup_exe, progress);
  if (!installed) return std::unexpected(failed_error(installed.error()));
  // Recorded only after success, so a failed install never redirects launch_installed_app.
  state.set_last_install_dir(request.dir);
  return {};
}

JobResult run_uninstall_job(SetupState& state, const UninstallRequest& request, const ProgressSink& progress) {
  if (state.demo()) return run_demo_uninstall(state, request.remove_data, request.close_app, progress);

  // The page's folder plays no part: the uninstaller removes what it was started for.
  auto resolved = resolve_install_dir(state.switches().dir, state.product());
  if (!resolved) return std::unexpected(failed_error(resolved.error()));

  const auto exe = app_exe_path(state.product(), resolved->dir);
  // Unlike in an install, the update switch gives no permission here: without `close_app` a
  // running application ends the job with APP_RUNNING.
  auto closed = close_if_running(exe, request.close_app, kCloseLimitSeconds, progress);
  if (!closed) return closed;

  auto setup_exe = running_executable_path();
  if (!setup_exe) return std::unexpected(failed_error(setup_exe.error()));

  auto removed = perform_uninstall(state.product(), resolved->dir, request.remove_data, *setup_exe, progress);
  if (!removed) return std::unexpected(failed_error(removed.error()));
  return {};
}

std::expected<void, std::string> launch_installed_app(const SetupState& state) {
  std::filesystem::path dir;
  // The folder chosen on the page can differ from what the command line or the machine names, so
  // the last finished install wins. Without one in this run, the folder is resolved as for an
  // uninstall.
  if (auto last = state.last_install_dir()) {
    dir = *last;
  } else {
    auto resolved = resolve_install_dir(state.switches().dir, state.product());
    if (!resolved) return std::unexpected(resolved.error());
    dir = resolved->dir;
  }
  return launch_program(app_exe_path(state.product(), dir), state.switches().app_args);
}

}  // namespace ks
