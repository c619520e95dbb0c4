#pragma once
// The payload container: "KSP1", a little-endian manifest length, the JSON
// manifest of the packed application, then its Brotli-compressed executable.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/language.h"

namespace ks {

struct Product {
  std::string name;
  std::string version;
  std::string exe;
  std::string identifier;
  std::string publisher;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  // Optional members: the English display name (the name when absent) and the
  // product's own page texts, a JSON object per language (empty when absent).
  std::string name_en;
  std::string texts;
  // Languages of the setup's own texts the vendor added or corrected at pack
  // time, each in the form of a decoded language file (core/language_files.h).
  std::vector<std::string> languages;
};

// The keys of the product's own texts that the page shows, in each of kLanguageCodes.
inline constexpr std::string_view kProductTextKeys[] = {"tagline", "fact1",   "fact2",   "fact3",
                                                        "fact4",   "dataHint", "support", "siteLabel"};

struct Payload {
  Product product;
  std::span<const std::uint8_t> stream;  // read in place, never copied
};

// No payload (an empty block) is not an error: the setup then runs as a demo.
// Error: the reader's own description of the fault (a damaged_setup_file failure's subject).
using PayloadResult = std::expected<std::optional<Payload>, std::string>;

[[nodiscard]] PayloadResult read_payload_from(std::span<const std::uint8_t> block);

// Parses the manifest alone; the error is the reader's own description.
[[nodiscard]] std::expected<Product, std::string> parse_manifest(std::string_view json);

}  // namespace ks
