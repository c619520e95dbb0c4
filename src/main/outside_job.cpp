#include "main/outside_job.h"

#include <windows.h>

#include "core/log_part.h"
#include "sys/handle.h"
#include "sys/job_object.h"
#include "sys/process.h"
#include "sys/setup_log.h"

namespace ks {

std::optional<ExitStatus> continue_outside_job(const Switches& switches, const ProductNames& names) {
  if (!in_job()) return std::nullopt;
  // Where the system reports them: kill on close 0x2000, breakaway 0x800, silent breakaway 0x1000.
  log_event("this setup runs in a job, limit flags ", LogPart::hex(job_limit_flags()));
  const auto exe = running_executable_path();
  if (!exe) return std::nullopt;
  // The same switches, its folder and log already full paths, started in the
  // temporary folder: never in the caller's folder. Suspended until it is
  // known to be outside every job.
  const auto temp = temporary_folder();
  if (!temp) return std::nullopt;
  ProcessLaunch launch{*exe, command_line_for(*exe, continuation_arguments(switches, Continuation::same_run)), *temp};
  launch.std_streams = StdStreams::inherited;
  launch.flags = CREATE_BREAKAWAY_FROM_JOB | CREATE_SUSPENDED;
  auto started = start_process(launch);
  if (!started) {
    log_event("the job does not let it leave: it will not close the application");
    return std::nullopt;
  }
  const DWORD continued_pid = GetProcessId(started->process.get());
  const ProcessHandles& continued = *started;
  BOOL still_in = TRUE;
  if (!IsProcessInJob(continued.process.get(), nullptr, &still_in) || still_in) {
    // An enclosing job kept it: no better off than this process.
    TerminateProcess(continued.process.get(), 1);
    log_event("a job around it does not let it leave: it will not close the application");
    return std::nullopt;
  }
  const JobHandover handover(names.handover_event_prefix, continued_pid);
  ResumeThread(continued.thread.get());
  log_event("the run goes on outside the job in process ", continued_pid);
  return handover.wait(continued.process.get());
}

}  // namespace ks
