#pragma once
// Verified unpacking: the executable is streamed into a ".yeni" sibling,
// hashed while written, proven complete, then renamed over its target.
#include <expected>
#include <filesystem>
#include <string>

#include "core/progress.h"
#include "payload/container.h"

namespace ks {

std::expected<void, std::string> extract_executable(const Payload& payload, const std::filesystem::path& temp_path,
                                                    const ProgressSink& progress);
// Renames `source` over `target`, retrying for 8 s while the target is in use.
std::expected<void, std::string> replace_with_retry(const std::filesystem::path& source,
                                                    const std::filesystem::path& target);

}  // namespace ks
