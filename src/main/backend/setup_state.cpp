#include "main/backend/setup_state.h"

namespace ks {

SetupState::SetupState(Switches switches, std::optional<Payload> payload, Language lang,
                       Path webview_data_dir)
    : switches_(std::move(switches)),
      payload_(std::move(payload)),
      product_(payload_ ? payload_->product : builtin_product()),
      names_(product_names(product_)),
      lang_(lang),
      webview_data_dir_(std::move(webview_data_dir)),
      demo_(!payload_) {}

// Returns a copy made under the lock, because an install may store a new folder from its own
// thread meanwhile.
std::optional<Path> SetupState::last_install_dir() const {
  std::lock_guard lock(last_install_dir_lock_);
  return last_install_dir_;
}

void SetupState::set_last_install_dir(const Path& dir) {
  std::lock_guard lock(last_install_dir_lock_);
  last_install_dir_ = dir;
}

nlohmann::ordered_json make_setup_record(const SetupState& state, std::string_view mode,
                                         const std::optional<InstalledView>& installed, std::string_view relation,
                                         std::string_view dir, bool desktop) {
  using nlohmann::ordered_json;
  const Product& product = state.product();
  const ProductNames& names = state.names();
  const std::string_view texts = page_texts(product);
  ordered_json record;
  record["mode"] = mode;
  record["passive"] = state.switches().passive;
  record["update"] = state.switches().update;
  record["restart"] = state.switches().restart;
  record["lang"] = language_code(state.lang());
  record["demo"] = state.demo();
  // The names and texts the names table gives: our own product's are the setup's own.
  record["product"] = ordered_json{{"name", names.name_in(Language::turkish)},
                                   {"nameEn", names.name_in(Language::english)},
                                   {"version", product.version},
                                   {"size", product.size},
                                   {"url", product.url},
                                   // Parsed as a view, as the manifest and the page's requests are:
                                   // parsing a std::string would link a second parser.
                                   {"texts", texts.empty() ? ordered_json(nullptr) : ordered_json::parse(texts)}};
  if (installed) {
    ordered_json copy;
    copy["dir"] = installed->dir;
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

}  // namespace ks
