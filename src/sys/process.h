#pragma once
// This process and the programs it starts.
#include <windows.h>

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/path.h"
#include "sys/handle.h"

namespace ks {

// The full path of this process's executable; error: the system error text.
[[nodiscard]] std::expected<Path, SystemCause> running_executable_path();

// The user's temporary folder (GetTempPath2W where the system has it, else
// GetTempPathW); error: the system's cause.
[[nodiscard]] std::expected<Path, SystemCause> temporary_folder();

// The system folder ("C:\\Windows\\System32"): the only place programs and
// libraries of the system are taken from. Error: the system error text.
[[nodiscard]] std::expected<Path, std::string> system_folder();

// The value of an environment variable of this process; nothing when it is unset or empty.
[[nodiscard]] std::optional<std::wstring> environment_variable(const wchar_t* name);

// This process's arguments as the system splits them, without the program name.
std::vector<std::u16string> command_line_arguments();

// Where a started program's standard input, output and error go.
enum class StdStreams {
  null_device,  // nowhere, so a program never waits on a pipe nobody reads
  inherited,    // this process's own, handed over as inheritable duplicates
};

struct ProcessLaunch {
  Path program;  // the program by its full path: never searched for
  std::wstring command_line;      // the whole line, the program's name first
  Path working_folder;     // empty: this process's own
  std::optional<std::wstring> environment;  // a complete block; nothing: this process's
  StdStreams std_streams = StdStreams::null_device;
  DWORD flags = 0;
};

// Starts the program and does not wait for it. Error: the system's cause.
[[nodiscard]] std::expected<ProcessHandles, SystemCause> start_process(const ProcessLaunch& launch);

// `program` followed by `args`, quoted so that the program's splitting gives them back exactly.
[[nodiscard]] std::wstring command_line_for(const Path& program, std::span<const std::u16string> args);

}  // namespace ks
