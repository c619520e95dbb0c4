#include "sys/job_object.h"


#include "core/wide.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

// The event's name with `kind` 'e', the mutex's with 'm': one namespace holds both.
struct HandoverName {
  wchar_t text[160];
  HandoverName(std::string_view prefix, unsigned long continued_pid, wchar_t kind) {
    wsprintfW(text, L"%.120sjob-%lu-%c", to_wide(prefix).c_str(), continued_pid, kind);
  }
};

}  // namespace

bool in_job() {
  BOOL in = FALSE;
  return IsProcessInJob(GetCurrentProcess(), nullptr, &in) && in;
}

DWORD job_limit_flags() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr))
    return 0;
  return limits.BasicLimitInformation.LimitFlags;
}

JobHandover::JobHandover(std::string_view prefix, unsigned long continued_pid) {
  about_to_close_.reset(CreateEventW(nullptr, TRUE, FALSE, HandoverName(prefix, continued_pid, L'e').text));
  alive_.reset(CreateMutexW(nullptr, TRUE, HandoverName(prefix, continued_pid, L'm').text));
}

ExitStatus JobHandover::wait(HANDLE continued) const {
  const HANDLE waits[] = {continued, about_to_close_.get()};
  if (WaitForMultipleObjects(about_to_close_ ? 2 : 1, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    log_event("the process outside the job closes the application now; this one ends first");
    return ExitStatus::ok;
  }
  DWORD code = static_cast<DWORD>(ExitStatus::failed);
  GetExitCodeProcess(continued, &code);
  return static_cast<ExitStatus>(code);
}

void release_job_starter(std::string_view prefix) {
  const DWORD self = GetCurrentProcessId();
  const unique_handle about_to_close(OpenEventW(EVENT_MODIFY_STATE, FALSE, HandoverName(prefix, self, L'e').text));
  if (!about_to_close) return;
  const unique_handle alive(OpenMutexW(SYNCHRONIZE, FALSE, HandoverName(prefix, self, L'm').text));
  SetEvent(about_to_close.get());
  // Abandoned once the starter has ended; bounded in case it hangs.
  if (alive) WaitForSingleObject(alive.get(), 5000);
}

}  // namespace ks
