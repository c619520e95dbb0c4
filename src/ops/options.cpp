#include "ops/options.h"

namespace ks {
namespace {

// An update started by the application replaces what it was started from,
// so its install closes it without asking; its uninstall still asks.
void apply_running_app_switches(RunningAppPolicy& policy, const Switches& switches, bool closed_by_update) {
  policy.may_close = policy.may_close || switches.silent || (closed_by_update && switches.update);
  policy.started_by_app = switches.update;
}

}  // namespace

void apply_switches(InstallOptions& options, const Switches& switches) {
  options.shortcuts = !switches.no_shortcut;
  apply_running_app_switches(options.running_app, switches, true);
  // The run's own arguments, which outlive the job.
  options.restart_after_failure = switches.restart ? &switches.app_args : nullptr;
}

void apply_switches(UninstallOptions& options, const Switches& switches) {
  // The page's folder plays no part: the uninstaller removes what it was started for.
  options.dir = switches.dir;
  apply_running_app_switches(options.running_app, switches, false);
}

}  // namespace ks
