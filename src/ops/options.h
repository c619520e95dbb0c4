#pragma once
// What an install or an uninstall is asked to do: one record per job, filled
// by every road (the silent run, the page's commands) and read by the engine.
#include <optional>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/switches.h"

namespace ks {

// What may happen to a running copy of the installed application.
struct RunningAppPolicy {
  bool may_close = false;       // close it without asking first
  bool started_by_app = false;  // an update the application started itself: it gets longer to close
};

struct InstallOptions {
  Path dir;
  bool shortcuts = true;  // run the shortcut step at all
  bool desktop = true;    // have a desktop shortcut
  RunningAppPolicy running_app;
  // "/R": when the install fails after it closed the application, the
  // application is started again with these arguments (the run's own, which
  // outlive the job), so the user is not left without it. Null: it stays closed.
  const std::vector<std::string>* restart_after_failure = nullptr;
};

struct UninstallOptions {
  std::optional<Path> dir;  // the command line's folder; else the installed one
  bool remove_data = false;
  RunningAppPolicy running_app;
};

// What the command line says about a job, whichever road runs it: the
// shortcut step, whether a running application may be closed without asking
// (a silent run has nobody to ask; the install of an update started by the
// application replaces what it was started from) and how long it gets, the restart after
// a failed install, and the uninstall's folder. The rest (the folder and the
// desktop of an install, the data of an uninstall) is the road's to choose.
void apply_switches(InstallOptions& options, const Switches& switches);
void apply_switches(UninstallOptions& options, const Switches& switches);

}  // namespace ks
