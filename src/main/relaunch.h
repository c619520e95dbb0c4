#pragma once
#include <expected>
#include <string>

#include "core/switches.h"

namespace ks {

// Copies this executable to the temporary folder and starts the copy as the
// uninstaller; the caller ends the process.
[[nodiscard]] std::expected<void, std::string> relaunch_uninstaller(const Switches& switches);

}  // namespace ks
