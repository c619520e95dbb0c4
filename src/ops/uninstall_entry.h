#pragma once
#include <expected>
#include <string>

#include "core/failure.h"
#include "core/path.h"
#include "payload/container.h"

namespace ks {

// The entry in the list of installed apps and the application key.
// Error: a write_registry failure.
[[nodiscard]] std::expected<void, Failure> write_uninstall_entry(const Product& product, const Path& dir);

}  // namespace ks
