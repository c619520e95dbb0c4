/*
 * Checks the names product_names derives from a product: exact strings for one identifier, no name
 * shared between different products, and the characters let into a manifest identity. Each test
 * builds a Product through the small helper, which fills three text fields, and looks only at the
 * strings that come back.
 */
#include "payload/product_names.h"

#include <gtest/gtest.h>

namespace ks {
namespace {

Product product(std::string identifier, std::string name, std::string name_en) {
  Product p;
  p.identifier = std::move(identifier);
  p.name = std::move(name);
  p.name_en = std::move(name_en);
  return p;
}

TEST(ProductNames, OurOwnProductKeepsItsNames) {
  const ProductNames names = product_names(product("com.davozaroruz.zari", "Korvena Reza", "Korvena Dazed"));
  EXPECT_EQ(names.instance_lock, "Local\\KorvenaZariSetup");
  EXPECT_EQ(names.handover_event_prefix, "Local\\KorvenaZariSetup-");
  EXPECT_EQ(names.uninstaller_copy_prefix, "korvena-stok-kaldir-");
  EXPECT_EQ(names.web_view_folder_prefix, "korvena-stok-kurulum-");
  EXPECT_EQ(names.window_class, "KorvenaSetupWindow");
  // A fixed identity, unlike the identifier plus ".Setup" that the last test expects for another
  // product.
  EXPECT_EQ(names.manifest_identity, "Korvena.Setup");
  EXPECT_EQ(names.caption_turkish, "Korvena Reza");
  EXPECT_EQ(names.caption_english, "Korvena Dazed");
}

TEST(ProductNames, TwoProductsShareNoName) {
  const ProductNames a = product_names(product("com.example.defter", "Tarla Defteri", "Field Book"));
  const ProductNames b = product_names(product("com.example.kasa", "Kasa", ""));
  const ProductNames ours = product_names(product("com.davozaroruz.zari", "Korvena Reza", "Korvena Dazed"));
  // The outer loop leaves out ours because the inner one already sets it against a and b;
  // comparing addresses skips a product against itself.
  for (const ProductNames* x : {&a, &b}) {
    for (const ProductNames* y : {&a, &b, &ours}) {
      if (x == y) continue;
      EXPECT_NE(x->instance_lock, y->instance_lock);
      EXPECT_NE(x->handover_event_prefix, y->handover_event_prefix);
      EXPECT_NE(x->uninstaller_copy_prefix, y->uninstaller_copy_prefix);
      EXPECT_NE(x->web_view_folder_prefix, y->web_view_folder_prefix);
      EXPECT_NE(x->window_class, y->window_class);
      EXPECT_NE(x->manifest_identity, y->manifest_identity);
    }
  }
  EXPECT_EQ(b.caption_english, "Kasa");  // no English name: the name
  EXPECT_EQ(a.caption_english, "Field Book");
}

TEST(ProductNames, ManifestIdentityKeepsOnlyWhatAManifestAccepts) {
  // Replacement works per byte: ö is two bytes in UTF-8 and gives two underscores, the space gives
  // one, while dots and the digit stay.
  EXPECT_EQ(product_names(product("com.örnek.defter 2", "D", "")).manifest_identity, "com.__rnek.defter_2.Setup");
}

}  // namespace
}  // namespace ks
