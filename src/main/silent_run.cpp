#include "main/silent_run.h"

#include "core/wide.h"
#include "ops/jobs.h"
#include "ops/locations.h"
#include "sys/setup_log.h"
#include "sys/shell.h"

namespace ks {
namespace {

// The failure is only logged: a silent run reports through its status alone.
std::expected<void, Failure> silent_work(const Switches& switches, const Payload& payload, bool waited) {
  const Product& product = payload.product;
  if (switches.uninstall) {  // a silent uninstall never deletes the user's data
    UninstallOptions options;
    apply_switches(options, switches);
    auto removed = run_uninstall_job(product, options, ignore_progress);
    if (!removed) return std::unexpected(removed.error().failure);
    return {};
  }

  const auto resolved = resolve_install_dir(switches.dir, product);
  if (!resolved) {
    log_event("failed: no install folder: ", log_text(resolved.error()));
    return std::unexpected(resolved.error());
  }
  if (switches.dir)
    log_event("install folder: ", resolved->dir, " (from the command line)");
  else if (resolved->installed)
    log_event("install folder: ", resolved->dir, " (the installed copy's, version ",
              resolved->installed->version ? *resolved->installed->version : "unknown", ")");
  else
    log_event("install folder: ", resolved->dir, " (the default)");
  // An update started twice (a double click, a retry) waited for the first:
  // its work is done, and the copy the first started is not to be closed.
  if (waited && switches.update && installed_and_running(payload, resolved->dir)) {
    log_event("another setup did this update: the same version and digest are installed and running; nothing to do");
    return {};
  }
  InstallOptions options{resolved->dir};
  apply_switches(options, switches);
  // An update keeps the user's choice: a deleted desktop shortcut stays deleted.
  if (resolved->installed) options.desktop = resolved->installed->desktop;
  auto installed = run_install_job(payload, options, ignore_progress);
  if (!installed) return std::unexpected(installed.error().failure);

  if (switches.restart) {
    const Path app = app_exe_path(product, resolved->dir);
    auto launched = launch_program(app, switches.app_args);
    if (launched)
      log_event("application started: ", app, " with ", switches.app_args.size(), " argument(s)");
    else
      log_event("failed: the application could not be started: ", log_text(launched.error()));
    return launched;
  }
  return {};
}

}  // namespace

ExitStatus run_silent(const Switches& switches, const std::optional<Payload>& payload, bool waited) {
  if (!payload) return ExitStatus::ok;
  return silent_work(switches, *payload, waited) ? ExitStatus::ok : ExitStatus::failed;
}

}  // namespace ks
