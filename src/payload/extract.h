#pragma once
// Verified unpacking: the executable is streamed into a ".yeni" sibling,
// hashed while written, proven complete, then renamed over its target.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "core/failure.h"
#include "core/path.h"
#include "core/progress.h"
#include "payload/container.h"
#include "payload/content_reader.h"

namespace ks {

// The whole content as the manifest's one executable.
[[nodiscard]] std::expected<void, Failure> extract_executable(const Payload& payload, const Path& temp_path,
                                                    const ProgressSink& progress);

// The reader's next `file.size` bytes as `file`, staged at `temp_path`:
// verified against the file's size and digest, forced to disk; deleted on
// failure. `written` hears the file's bytes written so far after every piece.
[[nodiscard]] std::expected<void, Failure> extract_file(ContentReader& reader, const TreeFile& file,
                                                        const Path& temp_path,
                                                        const std::function<void(std::uint64_t)>& written);

}  // namespace ks
