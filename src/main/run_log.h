#pragma once
// The log a run keeps when its command line asks for one ("/LOG", "/LOG=FILE").
#include <optional>

#include "core/exit_status.h"
#include "core/switches.h"
#include "core/texts.h"
#include "payload/container.h"

namespace ks {

// Opens the log and writes the run's header. Without "/LOG" it does nothing
// and returns true. On success `switches.log_file` is the file's full path, so
// that the uninstaller's temporary copy appends to the same file. When the log
// cannot be created it returns false, and the switch is dropped; a window run
// has then told the user why and goes on without a log, a silent run ends
// with status 1 before it changes anything.
[[nodiscard]] bool start_run_log(Switches& switches, const std::optional<Payload>& payload, Language lang);

// Writes the run's status and what it means as the log's last line.
ExitStatus log_exit_status(ExitStatus status);

}  // namespace ks
