#include "sys/setup_log.h"

#include <windows.h>

#include <chrono>
#include <vector>

#include "core/log_text.h"
#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/sha256.h"

namespace ks {
namespace {

// Set once on the main thread before any worker starts, closed by the
// system when the process ends: every line is written as soon as it is made.
HANDLE g_log = INVALID_HANDLE_VALUE;
std::chrono::steady_clock::time_point g_process_start;

// When the process started, on the monotonic clock: the log counts from the
// process's own start, not from the moment the log was opened.
std::chrono::steady_clock::time_point process_start() {
  const auto now = std::chrono::steady_clock::now();
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return now;
  FILETIME system_now{};
  GetSystemTimePreciseAsFileTime(&system_now);
  const auto ticks = [](const FILETIME& t) { return (ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  const ULONGLONG since = ticks(system_now) > ticks(created) ? ticks(system_now) - ticks(created) : 0;
  return now - std::chrono::microseconds(since / 10);
}

}  // namespace

std::expected<void, SystemCause> open_setup_log(const Path& file) {
  // "\\.\NAME" is the device namespace ("CON" and "NUL" resolve to it): a log
  // must be a file that outlives the run, and a device may block a write.
  if (file.native().starts_with(L"\\\\.\\")) return std::unexpected(os_cause(ERROR_INVALID_NAME));
  // Appending only: every write lands at the end, also when another setup
  // writes to the same file. Not inherited by the programs the setup starts.
  unique_handle log(CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log) return std::unexpected(last_os_cause());
  if (GetFileType(log.get()) != FILE_TYPE_DISK) return std::unexpected(os_cause(ERROR_INVALID_NAME));
  g_process_start = process_start();
  g_log = log.release();
  return {};
}

bool setup_log_enabled() { return g_log != INVALID_HANDLE_VALUE; }

void log_parts(std::initializer_list<LogPart> parts) {
  if (!setup_log_enabled()) return;
  const LastErrorKept kept;  // a log line between a failed call and its error must not change it
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           g_process_start);
  const std::string line = log_line(since, join_log_parts(parts));
  // One write per line: lines of two setups never mix inside a line. A
  // failed write (a full disk) changes nothing about the run.
  DWORD written = 0;
  WriteFile(g_log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void log_file_written(std::string_view what, const Path& file) {
  if (!setup_log_enabled()) return;
  const LastErrorKept kept;
  const unique_handle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  const auto read = handle ? digest_of(handle.get()) : std::nullopt;
  if (!read) return log_event(what, " ", file, " (not read back: ", log_text(last_os_cause()), ")");
  log_event(what, " ", file, ": ", read->size, " bytes, SHA-256 ", to_hex(read->digest));
}

}  // namespace ks
