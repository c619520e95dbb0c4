#pragma once
#include <optional>

#include "core/switches.h"
#include "payload/container.h"

namespace ks {

// The whole run without any window; returns the exit status, 0 or 1.
int run_silent(const Switches& switches, const std::optional<Payload>& payload);

}  // namespace ks
