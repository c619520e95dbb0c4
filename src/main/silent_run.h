#pragma once
#include <optional>

#include "core/exit_status.h"
#include "core/switches.h"
#include "payload/container.h"

namespace ks {

// The whole run without any window: `ok` or `failed`.
[[nodiscard]] ExitStatus run_silent(const Switches& switches, const std::optional<Payload>& payload);

}  // namespace ks
