#pragma once
// The entry point's one road from the command line to an exit status.
#include <span>
#include <string>

#include "core/exit_status.h"

namespace ks {

[[nodiscard]] ExitStatus run_startup(std::span<const std::u16string> args);

}  // namespace ks
