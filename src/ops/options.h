#pragma once
// What an install or an uninstall is asked to do: one record per job, filled
// by every road (the silent run, the page's commands) and read by the engine.
#include <optional>
#include <string>
#include <vector>

#include "core/path.h"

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

}  // namespace ks
