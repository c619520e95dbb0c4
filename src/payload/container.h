#pragma once
// The payload container: "KSP1", a little-endian manifest length, the JSON
// manifest of the packed application, then its Brotli-compressed executable.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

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
};

struct Payload {
  Product product;
  std::span<const std::uint8_t> stream;  // read in place, never copied
};

// No payload (an empty block) is not an error: the setup then runs as a demo.
using PayloadResult = std::expected<std::optional<Payload>, std::string>;

[[nodiscard]] PayloadResult read_payload_from(std::span<const std::uint8_t> block);

// Parses the manifest alone; the error is the reader's own description.
[[nodiscard]] std::expected<Product, std::string> parse_manifest(std::string_view json);

}  // namespace ks
