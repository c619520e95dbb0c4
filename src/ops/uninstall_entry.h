#pragma once
#include <expected>
#include <string>

#include "core/path.h"
#include "payload/container.h"

namespace ks {

// The entry in the list of installed apps and the application key.
// Error: cannot_write_registry.
[[nodiscard]] std::expected<void, std::string> write_uninstall_entry(const Product& product, const Path& dir);

}  // namespace ks
