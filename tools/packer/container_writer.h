#pragma once
// The payload container: the magic, the manifest's length, the JSON manifest,
// then the application's content as independent Brotli streams at the best quality.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "pack_options.h"
#include "tree_scan.h"

namespace ks_tools {

// The manifest text from the member options (defaults: our own product's) and
// the tree, with the streams' decoded size `chunk` and compressed lengths. Error: the texts file's fault.
[[nodiscard]] std::expected<std::string, std::string> manifest_text(const PackOptions& options, const PackedTree& tree,
                                                                    std::size_t chunk,
                                                                    const std::vector<std::uint64_t>& streams);

// The container: the tree's content compressed, then its manifest, with the
// test options' damage applied. Throws CompressedTooLarge once the streams pass
// `stream_limit` bytes.
[[nodiscard]] std::string container_bytes(const PackOptions& options, const PackedTree& tree,
                                          std::uint64_t stream_limit);

}  // namespace ks_tools
