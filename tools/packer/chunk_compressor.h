#pragma once
// The content compressed as independent Brotli streams of `chunk` bytes each
// (the last may be shorter), so that the setup can decode them side by side.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ks_tools {

// Deterministic: the same content and chunk give the same streams.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> compress_chunks(std::span<const std::uint8_t> content,
                                                                     std::size_t chunk);

}  // namespace ks_tools
