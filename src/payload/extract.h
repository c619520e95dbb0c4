#pragma once
// Verified unpacking: the executable is streamed into a ".yeni" sibling,
// hashed while written, proven complete, then renamed over its target.
#include <expected>
#include <filesystem>
#include <string>

#include "core/progress.h"
#include "payload/container.h"

namespace ks {

[[nodiscard]] std::expected<void, std::string> extract_executable(const Payload& payload, const std::filesystem::path& temp_path,
                                                    const ProgressSink& progress);

}  // namespace ks
