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

// Whatever its manifest names it, or lacks (no English name, no texts).
TEST(ProductNames, OurOwnProductKeepsItsNamesAndTexts) {
  for (const auto& [name, name_en] : {std::pair{"Korvena Reza", ""}, {"Korvena Reza", "Korvena Dazed"},
                                      {"Başka Ad", "Other Name"}}) {
    SCOPED_TRACE(name);
    const ProductNames names = product_names(product("com.davozaroruz.zari", name, name_en));
    EXPECT_EQ(names.name_in(Language::turkish), "Korvena Reza");
    EXPECT_EQ(names.name_in(Language::english), "Korvena Dazed");
    EXPECT_NE(names.page_texts.find("\"tagline\": \"Stoğunuz her an göz önünde.\""), std::string::npos);
    EXPECT_NE(names.page_texts.find("\"fact3\": \"Works offline\""), std::string::npos);
  }
  const ProductNames names = product_names(product("com.davozaroruz.zari", "Korvena Reza", "Korvena Dazed"));
  EXPECT_EQ(names.instance_lock, "Local\\KorvenaZariSetup");
  EXPECT_EQ(names.handover_event_prefix, "Local\\KorvenaZariSetup-");
  EXPECT_EQ(names.uninstaller_copy_prefix, "korvena-stok-kaldir-");
  EXPECT_EQ(names.web_view_folder_prefix, "korvena-stok-kurulum-");
  EXPECT_EQ(names.window_class, "KorvenaSetupWindow");
  EXPECT_EQ(names.manifest_identity, "Korvena.Setup");
}

TEST(ProductNames, TwoProductsShareNoName) {
  const ProductNames a = product_names(product("com.example.defter", "Tarla Defteri", "Field Book"));
  const ProductNames b = product_names(product("com.example.kasa", "Kasa", ""));
  const ProductNames ours = product_names(product("com.davozaroruz.zari", "Korvena Reza", "Korvena Dazed"));
  for (const ProductNames* x : {&a, &b}) {
    for (const ProductNames* y : {&a, &b, &ours}) {
      if (x == y) continue;
      EXPECT_NE(x->instance_lock, y->instance_lock);
      EXPECT_NE(x->handover_event_prefix, y->handover_event_prefix);
      EXPECT_NE(x->uninstaller_copy_prefix, y->uninstaller_copy_prefix);
      EXPECT_NE(x->web_view_folder_prefix, y->web_view_folder_prefix);
      EXPECT_NE(x->window_class, y->window_class);
      EXPECT_NE(x->write_probe_prefix, y->write_probe_prefix);
      EXPECT_NE(x->manifest_identity, y->manifest_identity);
    }
  }
  EXPECT_EQ(b.name_in(Language::english), "Kasa");  // no English name: the name
  EXPECT_EQ(a.name_in(Language::english), "Field Book");
  EXPECT_EQ(a.name_in(Language::turkish), "Tarla Defteri");
  EXPECT_EQ(b.page_texts, "");  // no texts: the page makes no claims
}

TEST(ProductNames, ManifestIdentityKeepsOnlyWhatAManifestAccepts) {
  EXPECT_EQ(product_names(product("com.örnek.defter 2", "D", "")).manifest_identity, "com.__rnek.defter_2.Setup");
}

}  // namespace
}  // namespace ks
