#pragma once
// The install and uninstall jobs that the page starts, run on a worker thread
// with the busy flag already held by the caller.
#include <expected>
#include <filesystem>
#include <string>

#include "core/progress.h"
#include "main/setup_state.h"

namespace ks {

// The rejection of an install or uninstall: "APP_RUNNING" with an empty
// message, or "FAILED" with the user's text.
struct CommandError {
  std::string code;
  std::string message;
};
using JobResult = std::expected<void, CommandError>;

CommandError app_running_error();
CommandError failed_error(std::string message);

struct InstallRequest {
  std::filesystem::path dir;
  bool desktop = true;
  bool close_app = false;
};

struct UninstallRequest {
  bool remove_data = false;
  bool close_app = false;
};

JobResult run_install_job(SetupState& state, const InstallRequest& request, const ProgressSink& progress);
JobResult run_uninstall_job(SetupState& state, const UninstallRequest& request, const ProgressSink& progress);

// Starts the installed application with the arguments after /ARGS; the error
// is a plain text for the page.
std::expected<void, std::string> launch_installed_app(const SetupState& state);

}  // namespace ks
