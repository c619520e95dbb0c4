#include "main/silent_run.h"

#include "ops/jobs.h"
#include "ops/locations.h"
#include "sys/shell.h"

namespace ks {
namespace {

// A silent run closes the application without asking: nobody is there to ask.
RunningAppPolicy silent_policy(const Switches& switches) { return {true, switches.update}; }

// The error text is only noted: a silent run reports through its status alone.
std::expected<void, std::string> silent_work(const Switches& switches, const Payload& payload) {
  const Product& product = payload.product;
  if (switches.uninstall) {  // a silent uninstall never deletes the user's data
    auto removed = run_uninstall_job(product, {switches.dir, false, silent_policy(switches)}, ignore_progress);
    if (!removed) return std::unexpected(removed.error().message);
    return {};
  }

  const auto resolved = resolve_install_dir(switches.dir, product);
  if (!resolved) return std::unexpected(resolved.error());
  InstallOptions options{resolved->dir, !switches.no_shortcut, true, silent_policy(switches)};
  // An update keeps the user's choice: a deleted desktop shortcut stays deleted.
  if (resolved->installed) options.desktop = resolved->installed->desktop;
  auto installed = run_install_job(payload, options, ignore_progress);
  if (!installed) return std::unexpected(installed.error().message);

  if (switches.restart) return launch_program(app_exe_path(product, resolved->dir), switches.app_args);
  return {};
}

}  // namespace

ExitStatus run_silent(const Switches& switches, const std::optional<Payload>& payload) {
  if (!payload) return ExitStatus::ok;
  return silent_work(switches, *payload) ? ExitStatus::ok : ExitStatus::failed;
}

}  // namespace ks
