#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/path.h"
#include "payload/container.h"

namespace ks {

// The entry in the list of installed apps and the application key; its size
// is `installed_bytes` (a tree's files and the uninstaller) when given, else
// the executable's and the uninstaller's as found. Error: a write_registry failure.
[[nodiscard]] std::expected<void, Failure> write_uninstall_entry(const Product& product, const Path& dir,
                                                                 std::optional<std::uint64_t> installed_bytes = {});

}  // namespace ks
