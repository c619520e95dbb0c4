#include "setup_fields.h"

#include "core/text.h"
#include "neutral_icon.h"
#include "payload/product_names.h"
#include "tool_io.h"

namespace ks_tools {
namespace {

std::string file_name_of(const std::string& path) { return text_of(path_of(path).filename()); }

// The first text over its limit, as the refusal naming its option.
std::expected<void, std::string> check_lengths(const SetupResources& resources,
                                               const std::string& file_name_option) {
  const struct {
    std::string option;
    const std::string& text;
    std::size_t limit;
    const char* where;
  } fields[] = {
      {"--publisher", resources.version.company, kVersionTextLimit, "the version block's company name"},
      {"--name", resources.version.title, kVersionTextLimit, "the version block's product name"},
      {"--version", resources.version.version, kVersionTextLimit, "the version block's version"},
      {file_name_option, resources.version.file_name, kVersionTextLimit, "the version block's file name"},
      {"--identifier", resources.manifest_identity, kIdentityLimit, "the application manifest's identity"},
  };
  for (const auto& field : fields) {
    const std::size_t units = ks::to_utf16(field.text).size();
    if (units > field.limit)
      return std::unexpected(field.option + " is too long for " + field.where + ": " + std::to_string(units) +
                             " UTF-16 units, at most " + std::to_string(field.limit));
  }
  return {};
}

}  // namespace

std::string option_of(const std::string& member) {
  return member == "exe" ? "--exe-name" : member == "nameEn" ? "--name-en" : "--" + member;
}

std::expected<SetupResources, std::string> setup_resources(const ks::Product& product, const PackOptions& options) {
  SetupResources resources;
  auto numbers = version_numbers(product.version);
  if (!numbers) return std::unexpected("--version " + product.version + ": " + numbers.error());
  resources.version_numbers = *numbers;
  const bool named = options.has("file-name");
  const std::string file_name = named ? options.get("file-name") : file_name_of(options.get("output"));
  resources.version = {product.publisher, product.name + " Zavivedi", product.version, file_name,
                       text_of(path_of(file_name).stem())};
  resources.manifest_identity = ks::product_names(product).manifest_identity;
  if (auto fits = check_lengths(resources, named ? "--file-name" : "--output"); !fits)
    return std::unexpected(fits.error());
  resources.ico = options.has("icon") ? read_file(options.get("icon"))
                                      : std::string(reinterpret_cast<const char*>(kNeutralIcon), sizeof kNeutralIcon);
  return resources;
}

}  // namespace ks_tools
