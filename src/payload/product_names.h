#pragma once
// Every name the setup gives the machine or shows as its own, derived from the
// product inside it, so that two products' setups never share one. Our own
// product keeps the names its earlier setups used: a running older setup and
// a newer one must still exclude each other, and leftovers keep their names.
#include <optional>
#include <string>
#include <string_view>

#include "core/language.h"
#include "payload/container.h"

namespace ks {

struct ProductNames {
  // The single-instance lock, a named mutex in the logon's namespace.
  std::string instance_lock;
  // The uninstaller's handover event: this followed by the relaunching process's id.
  std::string handover_event_prefix;
  // The uninstaller's temporary copy: this, the process id, ".exe".
  std::string uninstaller_copy_prefix;
  // The web-view data folder in the temporary folder: this and the process id.
  std::string web_view_folder_prefix;
  std::string window_class;
  // The folder picker's probe file: this and the process id, created and deleted at once.
  std::string write_probe_prefix;
  // The application manifest's assemblyIdentity name: letters, digits, '.', '-', '_' only.
  std::string manifest_identity;
  // The product's name in each language: message-box captions, the window's
  // title and every text of the page that names it.
  ByLanguage<std::string> display_name;

  // A language a vendor added beyond the list takes the English name.
  [[nodiscard]] std::string_view name_in(Language language) const {
    return display_name[index_of(language) < kLanguageCount ? index_of(language) : index_of(Language::english)];
  }
};

// The identifier of the product whose names are the historical ones, and whose
// names and page texts are the setup's own whatever its manifest says.
inline constexpr std::string_view kOwnProductIdentifier = "com.davozaroruz.zari";

// `product` must have passed the manifest reader (its identifier is a plain file name).
[[nodiscard]] ProductNames product_names(const Product& product);

// The product's own page texts (tagline, facts, hints, support line): a JSON
// object per language code, or empty when the product gives none. Our own
// product's are the setup's whatever its manifest carries, decoded from the
// image the first time the page asks; the view lives as long as `product`.
[[nodiscard]] std::string_view page_texts(const Product& product);

// The product a setup without payload (the demo) pretends to install: our own.
[[nodiscard]] Product builtin_product();

// The names this run gives the machine and shows as its own: the packed
// product's; a setup without one keeps our own product's.
[[nodiscard]] ProductNames setup_names(const std::optional<Payload>& payload);

// A message box's caption: the product's name in the screen's language.
[[nodiscard]] inline std::string_view message_box_caption(const ProductNames& names, Language lang) {
  return names.name_in(lang);
}

}  // namespace ks
