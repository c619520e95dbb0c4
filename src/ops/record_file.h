#pragma once
// The install record on disk, written whole or not at all: a partial sibling
// forced to disk, then renamed over its target.
#include <expected>
#include <optional>

#include "core/failure.h"
#include "core/path.h"
#include "payload/install_record.h"

namespace ks {

// Nothing when the file is missing or is not a record (it is then logged).
[[nodiscard]] std::optional<InstallRecord> read_record(const Path& file);

// Writes `record` to `partial`, then renames it over `target`.
[[nodiscard]] std::expected<void, Failure> write_record(const InstallRecord& record, const Path& partial,
                                                        const Path& target);

}  // namespace ks
