#pragma once
#include <optional>

#include "core/exit_status.h"
#include "core/switches.h"
#include "core/texts.h"
#include "payload/container.h"

namespace ks {

// Opens the installer window and runs its event loop until the run ends;
// returns its status. The run's closing steps are the caller's.
[[nodiscard]] ExitStatus run_window(const Switches& switches, const std::optional<Payload>& payload, Language lang);

}  // namespace ks
