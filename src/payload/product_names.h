#pragma once
// Every name the setup gives the machine or shows as its own, derived from the
// product inside it, so that two products' setups never share one. Our own
// product keeps the names its earlier setups used: a running older setup and
// a newer one must still exclude each other, and leftovers keep their names.
#include <string>
#include <string_view>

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
  // The application manifest's assemblyIdentity name: letters, digits, '.', '-', '_' only.
  std::string manifest_identity;
  // Message-box captions: the product's name in each language.
  std::string caption_turkish;
  std::string caption_english;
};

// The identifier of the product whose names are the historical ones.
inline constexpr std::string_view kOwnProductIdentifier = "com.davozaroruz.zari";

// `product` must have passed the manifest reader (its identifier is a plain file name).
[[nodiscard]] ProductNames product_names(const Product& product);

}  // namespace ks
