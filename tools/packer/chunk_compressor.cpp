#include "chunk_compressor.h"

#include <algorithm>
#include <string>

#include "tool_io.h"

namespace ks_tools {

std::vector<std::vector<std::uint8_t>> compress_chunks(std::span<const std::uint8_t> content, std::size_t chunk) {
  std::vector<std::vector<std::uint8_t>> streams;
  for (std::size_t at = 0; at < content.size(); at += chunk) {
    const auto piece = content.subspan(at, std::min(chunk, content.size() - at));
    const std::string compressed = brotli_compress(std::string(piece.begin(), piece.end()));
    streams.emplace_back(compressed.begin(), compressed.end());
  }
  return streams;
}

}  // namespace ks_tools
