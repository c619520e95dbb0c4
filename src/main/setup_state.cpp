/*
 * Holds what one run of the setup knows about itself and turns it into the JSON record that
 * describes the run. The constructor settles the product and the demo mode from the payload, and
 * after that the last install folder is the one value changed here, under its own lock.
 * setup_record gathers the facts about the machine, and make_setup_record only lays them out.
 */
#include "main/setup_state.h"

#include "core/version.h"
#include "main/demo_mode.h"
#include "ops/locations.h"
#include "sys/wide.h"

namespace ks {

// Stands in for the payload's product when there is none, so that product() has a name, version
// and size to give in a demo run too.
Product builtin_product() {
  Product product;
  product.name = "Korvena Reza";
  product.version = KS_VERSION;
  product.exe = "korvena-zari.exe";
  product.identifier = "com.davozaroruz.zari";
  product.publisher = "DavozarOruz";
  product.url = KS_PRODUCT_URL;
  product.size = 7500000;
  return product;
}

// `product_` and `demo_` read the member `payload_`, not the parameter that was moved from.
// Members are initialised in the order of their declaration, so the class has to declare
// `payload_` before both.
SetupState::SetupState(Switches switches, std::optional<Payload> payload, std::string lang,
                       std::filesystem::path webview_data_dir)
    : switches_(std::move(switches)),
      payload_(std::move(payload)),
      product_(payload_ ? payload_->product : builtin_product()),
      lang_(std::move(lang)),
      webview_data_dir_(std::move(webview_data_dir)),
      demo_(!payload_) {}

// Returns a copy made under the lock, because an install on the worker thread may set the folder
// while another thread asks for it.
std::optional<std::filesystem::path> SetupState::last_install_dir() const {
  std::lock_guard lock(last_install_dir_lock_);
  return last_install_dir_;
}

void SetupState::set_last_install_dir(const std::filesystem::path& dir) {
  std::lock_guard lock(last_install_dir_lock_);
  last_install_dir_ = dir;
}

nlohmann::ordered_json make_setup_record(const SetupState& state, std::string_view mode,
                                         const std::optional<InstalledView>& installed, std::string_view relation,
                                         std::string_view dir, bool desktop) {
  using nlohmann::ordered_json;
  const Product& product = state.product();
  // The ordered type keeps the keys in the order in which they are added below.
  ordered_json record;
  record["mode"] = mode;
  record["passive"] = state.switches().passive;
  record["update"] = state.switches().update;
  record["restart"] = state.switches().restart;
  record["lang"] = state.lang();
  record["demo"] = state.demo();
  record["product"] = ordered_json{
      {"name", product.name}, {"version", product.version}, {"size", product.size}, {"url", product.url}};
  if (installed) {
    ordered_json copy;
    copy["dir"] = installed->dir;
    // An installed copy of unknown version has a null version, while no installed copy at all
    // makes the whole "installed" entry null.
    copy["version"] = installed->version ? ordered_json(*installed->version) : ordered_json(nullptr);
    record["installed"] = std::move(copy);
  } else {
    record["installed"] = nullptr;
  }
  record["relation"] = relation;
  record["dir"] = dir;
  record["desktop"] = desktop;
  return record;
}

std::expected<nlohmann::ordered_json, std::string> setup_record(const SetupState& state) {
  if (state.demo()) return demo_setup_record(state);

  auto resolved = resolve_install_dir(state.switches().dir, state.product());
  if (!resolved) return std::unexpected(resolved.error());

  std::optional<InstalledView> installed;
  // Holds when nothing is installed; the record then also has a null "installed" and proposes the
  // desktop shortcut. With an installed copy, the relation comes from comparing the two versions
  // and the shortcut from that copy's own setting.
  std::string_view relation = "fresh";
  if (resolved->installed) {
    installed = InstalledView{display(resolved->installed->dir), resolved->installed->version};
    relation = relation_to_installed(state.product().version, resolved->installed->version);
  }
  const std::string_view mode = state.switches().uninstall ? "uninstall" : "install";
  const bool desktop = resolved->installed ? resolved->installed->desktop : true;
  return make_setup_record(state, mode, installed, relation, display(resolved->dir), desktop);
}

}  // namespace ks
