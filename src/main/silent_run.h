#pragma once
#include <optional>

#include "core/exit_status.h"
#include "core/switches.h"
#include "payload/container.h"

namespace ks {

// The whole run without any window: `ok` or `failed`. `waited`: the run took
// the single-instance lock only after another setup had let it go.
[[nodiscard]] ExitStatus run_silent(const Switches& switches, const std::optional<Payload>& payload, bool waited);

}  // namespace ks
