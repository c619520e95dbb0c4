#pragma once
// The payload container: the magic, the manifest's length, the JSON manifest,
// then the application compressed with Brotli at the best quality.
#include <cstdint>
#include <expected>
#include <string>

#include "pack_options.h"

namespace ks_tools {

// The manifest text from the member options (defaults: our own product's),
// the digest and size computed from `exe`. Error: the texts file's fault.
[[nodiscard]] std::expected<std::string, std::string> manifest_text(const PackOptions& options, const std::string& exe);

// The container around `manifest` and the compressed `exe`, with the test
// options' damage applied. Throws CompressedTooLarge once the stream passes
// `stream_limit` bytes.
[[nodiscard]] std::string container_bytes(const PackOptions& options, const std::string& manifest,
                                          const std::string& exe, std::uint64_t stream_limit);

}  // namespace ks_tools
