#include "sys/job_object.h"

#include <windows.h>
#include <tlhelp32.h>

#include "sys/handle.h"
#include "sys/setup_log.h"
#include "sys/wide.h"

namespace ks {
namespace {

std::uint64_t creation_time(HANDLE process) {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
  return std::uint64_t{created.dwHighDateTime} << 32 | created.dwLowDateTime;
}

// The process that started this one, while it runs: an identifier already
// reused by a younger process is not it.
unique_handle starter_process() {
  const unique_handle snapshot = own_handle(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {};
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
  if (parent == 0) return {};
  unique_handle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent));
  if (!process || creation_time(process.get()) > creation_time(GetCurrentProcess())) return {};
  return process;
}

}  // namespace

bool in_job() {
  BOOL in = FALSE;
  return IsProcessInJob(GetCurrentProcess(), nullptr, &in) && in;
}

std::uint32_t job_limit_flags() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr))
    return 0;
  return limits.BasicLimitInformation.LimitFlags;
}

std::wstring outside_job_event_name(std::string_view prefix, unsigned long continued_pid) {
  // Through the narrow number: std::to_wstring links the wide printf.
  return to_wide(std::string(prefix) + "outside-job-" + std::to_string(continued_pid));
}

void release_job_starter(std::string_view prefix) {
  const unique_handle released =
      own_handle(OpenEventW(EVENT_MODIFY_STATE, FALSE, outside_job_event_name(prefix, GetCurrentProcessId()).c_str()));
  if (!released) return;
  const unique_handle starter = starter_process();
  SetEvent(released.get());
  if (starter && WaitForSingleObject(starter.get(), 5000) == WAIT_OBJECT_0)
    log_event("the process that started this one outside its job has ended");
}

}  // namespace ks
