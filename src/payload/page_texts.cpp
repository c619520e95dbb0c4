#include "payload/own_product_texts.h"
#include "payload/product_names.h"

namespace ks {

std::string_view page_texts(const Product& product) {
  if (product.identifier != kOwnProductIdentifier) return product.texts;
  // A damaged copy leaves the page without claims rather than the setup without a page.
  static const std::string own = decompressed(compressed_own_product_texts()).value_or("");
  return own;
}

}  // namespace ks
