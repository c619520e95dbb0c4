#include "payload/product_names.h"

namespace ks {
namespace {

// Kernel object names, file names and class names accept any plain file name;
// the manifest identity does not, so anything else becomes '_'.
std::string identity_form(std::string_view identifier) {
  std::string out;
  for (const char c : identifier) {
    // Works byte by byte: "a b+c" becomes "a_b_c", and a two-byte UTF-8 letter becomes two
    // underscores.
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '-' || c == '_';
    out += allowed ? c : '_';
  }
  return out;
}

}  // namespace

ProductNames product_names(const Product& product) {
  ProductNames names;
  if (product.identifier == kOwnProductIdentifier) {
    // "Korvena Reza" in Turkish and "Korvena Dazed" in every other language.
    names.display_name.fill("Korvena Dazed");
    names.display_name[index_of(Language::turkish)] = "Korvena Reza";
    names.instance_lock = "Local\\KorvenaZariSetup";
    names.handover_event_prefix = "Local\\KorvenaZariSetup-";
    names.uninstaller_copy_prefix = "korvena-stok-kaldir-";
    names.web_view_folder_prefix = "korvena-stok-kurulum-";
    names.window_class = "KorvenaSetupWindow";
    names.write_probe_prefix = ".korvena-yazma-denemesi-";
    names.manifest_identity = "Korvena.Setup";
    return names;
  }
  // A vendor's product is called by its one name, or by its English name on
  // every screen that is not Turkish.
  names.display_name.fill(product.name_en.empty() ? product.name : product.name_en);
  names.display_name[index_of(Language::turkish)] = product.name;
  const std::string& id = product.identifier;
  names.instance_lock = "Local\\" + id + ".setup";
  names.handover_event_prefix = "Local\\" + id + ".setup-";
  names.uninstaller_copy_prefix = id + "-uninstall-";
  names.web_view_folder_prefix = id + "-setup-";
  names.window_class = id + ".SetupWindow";
  names.write_probe_prefix = "." + id + "-write-test-";
  names.manifest_identity = identity_form(id) + ".Setup";
  return names;
}

}  // namespace ks
