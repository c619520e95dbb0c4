#pragma once
// The installed uninstaller cannot delete itself: it hands the uninstall to a
// copy of itself in the temporary folder and ends with the copy's result.
#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "core/exit_status.h"
#include "core/failure.h"
#include "core/switches.h"
#include "payload/container.h"
#include "payload/product_names.h"

namespace ks {

// How long a silent run waits for another setup to let go of the lock: the
// other run's closing of the application (10 s and 5 s to end it), three full
// waits for files held by others (kHeldFileWait each) and its own work fit in
// it, so a run that a scanner slowed down still ends within it.
inline constexpr std::chrono::seconds kSilentLockWait{120};

// What the copy's run came to, as this process ends with it: `ok` only when
// the copy reported its job done; `failed` when it reported a failure or
// ended without reporting, which `vanished` then describes for the user.
struct CopyOutcome {
  ExitStatus status = ExitStatus::failed;
  std::optional<Failure> vanished;
};

// Copies this executable to the temporary folder, starts the copy as the
// uninstaller of the installation the command line or the machine names, and
// waits for the copy to report how the uninstall went, in a folder of its own
// (never the install folder). With nothing installed, nothing is copied and
// the status is 0. Error: why the copy could not be made or started.
[[nodiscard]] std::expected<CopyOutcome, Failure> relaunch_uninstaller(const Switches& switches,
                                                                       const Product& product);

// In the copy, at the end of its run whichever road it took: tells the process
// that started it the run's status and, once that process has ended and let go
// of its own file, removes the installed uninstaller it ran from and the
// install folder when nothing else is left in it. Does nothing in any other process.
void report_to_relaunching_process(const Switches& switches, const std::optional<Payload>& payload,
                                   ExitStatus status);

}  // namespace ks
