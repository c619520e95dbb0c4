#pragma once
// The install and uninstall jobs, one each for every road: the silent run and
// the page's commands call them with a small policy, so a rule about a running
// application, the time it gets to close or the options is written once.
#include <expected>
#include <optional>
#include <string>

#include "core/path.h"
#include "core/progress.h"
#include "payload/container.h"

namespace ks {

// The rejection of a job: "APP_RUNNING" with an empty message, or "FAILED"
// with the user's text.
struct CommandError {
  std::string code;
  std::string message;
};
using JobResult = std::expected<void, CommandError>;

[[nodiscard]] CommandError app_running_error();
[[nodiscard]] CommandError failed_error(std::string message);

// What may happen to a running copy of the installed application.
struct RunningAppPolicy {
  bool may_close = false;       // close it without asking first
  bool started_by_app = false;  // an update the application started itself: it gets longer to close
};

struct InstallJob {
  Path dir;
  bool shortcuts = true;
  bool desktop = true;
  RunningAppPolicy running_app;
};

struct UninstallJob {
  std::optional<std::string> dir;  // the command line's folder; else the installed one
  bool remove_data = false;
  RunningAppPolicy running_app;
};

// Both run on the calling thread and report through `progress`; the running
// setup executable becomes (or already is) the uninstaller.
[[nodiscard]] JobResult run_install_job(const Payload& payload, const InstallJob& job, const ProgressSink& progress);
[[nodiscard]] JobResult run_uninstall_job(const Product& product, const UninstallJob& job,
                                          const ProgressSink& progress);

}  // namespace ks
