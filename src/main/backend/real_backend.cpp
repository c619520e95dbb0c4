#include "main/backend/real_backend.h"

#include "core/version.h"
#include "ops/locations.h"
#include "sys/shell.h"
#include "sys/wide.h"

namespace ks {

std::expected<nlohmann::ordered_json, std::string> RealBackend::setup_record(const SetupState& state) {
  auto resolved = resolve_install_dir(state.switches().dir, state.product());
  if (!resolved) return std::unexpected(resolved.error());

  std::optional<InstalledView> installed;
  std::string_view relation = "fresh";
  if (resolved->installed) {
    installed = InstalledView{display(resolved->installed->dir), resolved->installed->version};
    relation = relation_to_installed(state.product().version, resolved->installed->version);
  }
  const std::string_view mode = state.switches().uninstall ? "uninstall" : "install";
  const bool desktop = resolved->installed ? resolved->installed->desktop : true;
  return make_setup_record(state, mode, installed, relation, display(resolved->dir), desktop);
}

JobResult RealBackend::install(SetupState& state, const InstallRequest& request, const ProgressSink& progress) {
  const bool update = state.switches().update;
  // An update run replaces the application it was started from, so it closes it without asking.
  const InstallJob job{request.dir, !state.switches().no_shortcut, request.desktop,
                       {request.close_app || update, update}};
  auto installed = run_install_job(*state.payload(), job, progress);
  if (!installed) return installed;
  state.set_last_install_dir(request.dir);
  return {};
}

JobResult RealBackend::uninstall(SetupState& state, const UninstallRequest& request, const ProgressSink& progress) {
  // The page's folder plays no part: the uninstaller removes what it was started for.
  const UninstallJob job{state.switches().dir, request.remove_data, {request.close_app, false}};
  return run_uninstall_job(state.product(), job, progress);
}

std::expected<void, std::string> RealBackend::launch(const SetupState& state) {
  Path dir;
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
