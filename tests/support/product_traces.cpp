/*
 * Deletes a product's per-user registry keys, shortcuts and folders, once when a CleanProduct is
 * built and again when it is destroyed.
 */
#include "product_traces.h"

#include <windows.h>

#include <filesystem>

#include "ops/locations.h"

namespace ks::test {

void remove_product_traces(const Product& product) {
  RegDeleteTreeW(HKEY_CURRENT_USER, uninstall_key_path(product).c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, app_key_path(product).c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, publisher_key_path(product).c_str());  // only when empty
  // These overloads report a failure here instead of throwing; an exception would stop the cleanup
  // midway and, from the destructor below, end the test program.
  std::error_code ec;
  for (const auto& file : {start_menu_shortcut_path(product), desktop_shortcut_path(product)})
    if (file) std::filesystem::remove(*file, ec);
  for (const auto& folder : {default_install_dir(product), roaming_data_path(product), local_data_path(product)})
    if (folder) std::filesystem::remove_all(*folder, ec);
}

CleanProduct::CleanProduct(Product product) : product_(std::move(product)) { remove_product_traces(product_); }
CleanProduct::~CleanProduct() { remove_product_traces(product_); }

}  // namespace ks::test
