#include "main/silent_run.h"

#include "ops/install.h"
#include "ops/locations.h"
#include "ops/uninstall.h"
#include "sys/process.h"
#include "sys/running_app.h"
#include "sys/self_removal.h"
#include "sys/shell.h"

namespace ks {
namespace {

// The error text is only noted: a silent run reports through its status alone.
std::expected<void, std::string> silent_work(const Switches& switches, const Payload& payload,
                                             const std::filesystem::path& setup_exe) {
  const Product& product = payload.product;
  const auto resolved = resolve_install_dir(switches.dir, product);
  if (!resolved) return std::unexpected(resolved.error());
  const std::filesystem::path app_exe = app_exe_path(product, resolved->dir);

  // An update started by the application itself gives it longer to close.
  const unsigned limit_seconds = switches.update ? 10 : 5;
  if (auto closed = close_running_app(app_exe, limit_seconds); !closed) return closed;

  if (switches.uninstall)  // a silent uninstall never deletes the user's data
    return perform_uninstall(product, resolved->dir, false, setup_exe, ignore_progress);

  InstallOptions options;
  options.dir = resolved->dir;
  options.shortcuts = !switches.no_shortcut;
  // An update keeps the user's choice: a deleted desktop shortcut stays deleted.
  options.desktop = resolved->installed ? resolved->installed->desktop : true;
  if (auto installed = perform_install(payload, options, setup_exe, ignore_progress); !installed) return installed;

  if (switches.restart) return launch_program(app_exe, switches.app_args);
  return {};
}

}  // namespace

int run_silent(const Switches& switches, const std::optional<Payload>& payload) {
  if (!payload) return 0;
  const std::filesystem::path setup_exe = running_executable_path().value_or(std::filesystem::path());
  const auto outcome = silent_work(switches, *payload, setup_exe);
  // The temporary uninstaller copy goes once this process has ended.
  if (switches.relaunched && !setup_exe.empty()) schedule_self_removal(std::nullopt, {setup_exe});
  return outcome ? 0 : 1;
}

}  // namespace ks
