#pragma once
// Texts the build compressed (ks-texts) into the image, decoded when a run
// first needs them rather than carried plain.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ks {

struct CompressedText {
  std::size_t size;  // bytes once decoded
  std::span<const std::uint8_t> bytes;
};

// The text, or none when the image's copy is damaged.
[[nodiscard]] std::optional<std::string> decompressed(const CompressedText& text);

}  // namespace ks
