#pragma once
// The installed uninstaller cannot delete itself: it hands the uninstall to a
// copy of itself in the temporary folder.
#include <chrono>
#include <expected>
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

// Copies this executable to the temporary folder, starts the copy as the
// uninstaller of the installation the command line or the machine names, and
// returns once the copy holds the single-instance lock, so that a script's
// next setup waits for it. Ends with the copy's status when the copy ends
// first; with nothing installed, nothing is copied and the status is 0.
// Error: why the copy could not be made or started.
[[nodiscard]] std::expected<ExitStatus, Failure> relaunch_uninstaller(const Switches& switches,
                                                                      const Product& product);

// In the copy, once it holds the lock: lets the process that started it end.
void release_relaunching_process(const ProductNames& names);

}  // namespace ks
