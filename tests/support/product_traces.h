#pragma once
// Leaves the Wine prefix without any trace of an installation of a product:
// its registry keys, shortcuts, default install folder and data folders.
#include "payload/container.h"

namespace ks::test {

void remove_product_traces(const Product& product);

// Removes the traces when created and again when it goes out of scope.
class CleanProduct {
 public:
  explicit CleanProduct(Product product);
  ~CleanProduct();
  CleanProduct(const CleanProduct&) = delete;
  CleanProduct& operator=(const CleanProduct&) = delete;
  const Product& product() const { return product_; }

 private:
  Product product_;
};

}  // namespace ks::test
