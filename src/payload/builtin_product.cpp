#include "payload/product_names.h"

// Apart from the names: the packer reads those too, and has no version of its own to give.
namespace ks {

Product builtin_product() {
  Product product;
  product.name = "Korvena Reza";
  product.version = KS_VERSION;
  product.exe = "korvena-zari.exe";
  product.identifier = std::string(kOwnProductIdentifier);
  product.publisher = "DavozarOruz";
  product.url = KS_PRODUCT_URL;
  product.size = 7500000;
  return product;
}

ProductNames setup_names(const std::optional<Payload>& payload) {
  return product_names(payload ? payload->product : builtin_product());
}

}  // namespace ks
