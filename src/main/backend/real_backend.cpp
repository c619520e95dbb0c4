#include "main/backend/real_backend.h"

#include "core/version.h"
#include "core/wide.h"
#include "ops/locations.h"
#include "sys/shell.h"

namespace ks {

std::expected<nlohmann::ordered_json, std::string> RealBackend::setup_record(const SetupState& state) {
  auto resolved = resolve_install_dir(state.switches().dir, state.product());
  if (!resolved) return std::unexpected(user_text(resolved.error(), state.lang()));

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

JobResult RealBackend::install(SetupState& state, InstallOptions options, const ProgressSink& progress) {
  // The page holds folders in display form only: the folder proposed to it
  // comes back as that very folder, unpaired surrogates and all.
  if (auto proposed = resolve_install_dir(state.switches().dir, state.product());
      proposed && display(proposed->dir) == display(options.dir))
    options.dir = proposed->dir;
  apply_switches(options, state.switches());
  auto installed = run_install_job(*state.payload(), options, progress);
  if (!installed) return installed;
  state.set_last_install_dir(options.dir);
  return {};
}

JobResult RealBackend::uninstall(SetupState& state, UninstallOptions options, const ProgressSink& progress) {
  apply_switches(options, state.switches());
  return run_uninstall_job(state.product(), options, progress);
}

std::expected<void, Failure> RealBackend::launch(const SetupState& state) {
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
