#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/path.h"

namespace ks {

// Identifiers of the processes whose image is exactly this executable, by
// its path or, under another name, by the file the system opens.
std::vector<std::uint32_t> find_running_app(const Path& exe);
// Asks them to close (WM_CLOSE), terminates what is left after the time
// limit and checks again.
[[nodiscard]] std::expected<void, Failure> close_running_app(const Path& exe, unsigned limit_seconds);

}  // namespace ks
