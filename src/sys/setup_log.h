#pragma once
// The run's log, kept only when the command line asks for it: one UTF-8 line
// per event, with the seconds since the process started. Without a log every
// call here returns at once, so the engine can report as it goes.
#include <expected>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/log_part.h"
#include "core/path.h"

namespace ks {

// Opens `file` (a full path) for appending, creating it when missing and
// sharing it with other setups that write to it. Refuses anything that is not
// a file on a disk (a folder, a device). Error: the system's cause.
[[nodiscard]] std::expected<void, SystemCause> open_setup_log(const Path& file);

[[nodiscard]] bool setup_log_enabled();

// One event from its parts, joined as they are; nothing is done without a log.
void log_parts(std::initializer_list<LogPart> parts);
template <typename... Parts>
void log_event(const Parts&... parts) {
  log_parts({LogPart(parts)...});
}

// A file the run has put in place, read back: its size and SHA-256.
void log_file_written(std::string_view what, const Path& file);

}  // namespace ks
