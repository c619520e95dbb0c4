#include "payload/product_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/language.h"
#include <nlohmann/json.hpp>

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
}

// The image's compressed copy decodes to product/korvena-texts.json, whatever
// texts a manifest of our own product carries; a vendor's are its manifest's.
TEST(ProductNames, PageTextsAreOurOwnInEveryLanguageOrTheManifests) {
  std::ifstream in(std::string(KS_SOURCE_DIR) + "/product/korvena-texts.json", std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  const auto expected = nlohmann::ordered_json::parse(file.str());
  Product ours = product("com.davozaroruz.zari", "Korvena Reza", "Korvena Dazed");
  ours.texts = R"({"en":{"tagline":"Theirs"}})";
  const std::string_view texts = page_texts(ours);
  EXPECT_EQ(nlohmann::ordered_json::parse(texts), expected);
  EXPECT_EQ(texts.find('\n'), std::string_view::npos);  // the file's layout stays out of the image
  for (const std::string_view code : kLanguageCodes) EXPECT_TRUE(expected.contains(code)) << code;
  EXPECT_EQ(expected["de"]["tagline"], "Ihr Lagerbestand, immer im Blick.");

  Product theirs = product("com.example.defter", "Tarla Defteri", "Field Book");
  EXPECT_EQ(page_texts(theirs), "");  // no texts: the page makes no claims
  theirs.texts = R"({"en":{"tagline":"Fields, counted."}})";
  EXPECT_EQ(page_texts(theirs), theirs.texts);
}

TEST(ProductNames, ManifestIdentityKeepsOnlyWhatAManifestAccepts) {
  // Replacement works per byte: ö is two bytes in UTF-8 and gives two underscores, the space gives
  // one, while dots and the digit stay.
  EXPECT_EQ(product_names(product("com.örnek.defter 2", "D", "")).manifest_identity, "com.__rnek.defter_2.Setup");
}

}  // namespace
}  // namespace ks
