#pragma once
// The words of the run's log, which is written for administrators and always
// in English, whatever the user's language. Portable, so they are tested here.
#include <chrono>
#include <string>
#include <string_view>

#include "core/exit_status.h"
#include "core/switches.h"

namespace ks {

// One line: the seconds since the process started, then the event.
[[nodiscard]] std::string log_line(std::chrono::milliseconds since_start, std::string_view event);

// The command line as the setup understood it: its switches in a fixed order,
// the folders quoted, the application's arguments one by one.
[[nodiscard]] std::string describe_switches(const Switches& switches);

// "1 (failed: ...)": what a script is told by the status.
[[nodiscard]] std::string describe_exit_status(ExitStatus status);

// The file `/LOG` alone writes in the temporary folder: the product's name and
// the local start time, "Korvena Reza-20261214-165452.log".
struct LocalTime {
  unsigned year, month, day, hour, minute, second;
};
[[nodiscard]] std::string default_log_file_name(std::string_view product_name, const LocalTime& started);
[[nodiscard]] std::string format_local_time(const LocalTime& time);

}  // namespace ks
