#pragma once
// Verified unpacking: the executable is streamed into a ".yeni" sibling,
// hashed while written, proven complete, then renamed over its target.
#include <expected>
#include <string>

#include "core/failure.h"
#include "core/path.h"
#include "core/progress.h"
#include "payload/container.h"

namespace ks {

[[nodiscard]] std::expected<void, Failure> extract_executable(const Payload& payload, const Path& temp_path,
                                                    const ProgressSink& progress);

}  // namespace ks
