#pragma once
#include <optional>

#include "core/switches.h"
#include "core/texts.h"
#include "payload/container.h"

namespace ks {

// Opens the installer window and runs its event loop; ends the process.
[[noreturn]] void run_window(const Switches& switches, const std::optional<Payload>& payload, Language lang);

}  // namespace ks
