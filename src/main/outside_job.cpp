#include "main/outside_job.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/log_part.h"
#include "sys/handle.h"
#include "sys/job_object.h"
#include "sys/process.h"
#include "sys/setup_log.h"
#include "sys/wide.h"

namespace ks {
namespace {

// The run's switches as this process understood them: folders already made
// absolute, the log's file named, so the other process does the same job.
std::vector<std::u16string> same_run_arguments(const Switches& switches) {
  const std::pair<const char16_t*, bool Switches::*> flags[] = {
      {u"/S", &Switches::silent},     {u"/P", &Switches::passive},          {u"/R", &Switches::restart},
      {u"/NS", &Switches::no_shortcut}, {u"/UPDATE", &Switches::update}, {u"/UNINSTALL", &Switches::uninstall},
      {u"/RELAUNCHED", &Switches::relaunched},
  };
  std::vector<std::u16string> args;
  for (const auto& [name, field] : flags)
    if (switches.*field) args.emplace_back(name);
  if (switches.log_file) args.push_back(u"/LOG=" + to_utf16(display(*switches.log_file)));
  if (switches.dir) args.push_back(u"/INSTDIR=" + to_utf16(display(*switches.dir)));
  if (!switches.app_args.empty()) {
    args.emplace_back(u"/ARGS");
    for (const std::string& arg : switches.app_args) args.push_back(to_utf16(arg));
  }
  return args;
}

}  // namespace

std::optional<ExitStatus> continue_outside_job(const Switches& switches, const ProductNames& names) {
  if (!in_job()) return std::nullopt;
  log_event("this setup runs in a job (limit flags ", LogPart::hex(job_limit_flags()),
            "): closing the application could end it too");
  const auto exe = running_executable_path();
  if (!exe) return std::nullopt;

  ProcessLaunch launch{*exe, command_line_for(*exe, same_run_arguments(switches)), {}};
  launch.std_streams = StdStreams::inherited;  // a script's redirection reaches it
  // Suspended until its event exists and it is known to be outside every job.
  launch.flags = CREATE_BREAKAWAY_FROM_JOB | CREATE_SUSPENDED;
  auto started = start_process(launch);
  if (!started) {
    log_event("the job does not let it leave (", started.error(),
              "): it goes on inside it and will not close the application");
    return std::nullopt;
  }
  BOOL still_in = TRUE;
  if (!IsProcessInJob(started->process.get(), nullptr, &still_in) || still_in) {
    // An enclosing job kept it: no better off than this process.
    TerminateProcess(started->process.get(), static_cast<UINT>(ExitStatus::failed));
    log_event("a job around this one does not let it leave: it goes on inside it and will not close the application");
    return std::nullopt;
  }
  const DWORD pid = GetProcessId(started->process.get());
  const unique_handle released(CreateEventW(nullptr, TRUE, FALSE, outside_job_event_name(names.handover_event_prefix, pid).c_str()));
  ResumeThread(started->thread.get());
  log_event("the run goes on outside the job in process ", pid);

  const HANDLE waits[] = {started->process.get(), released.get()};
  const DWORD woke = WaitForMultipleObjects(released ? 2 : 1, waits, FALSE, INFINITE);
  if (woke == WAIT_OBJECT_0 + 1) {
    log_event("process ", pid, " closes the application now; this one ends first, as the job would end it");
    return ExitStatus::ok;
  }
  DWORD code = static_cast<DWORD>(ExitStatus::failed);
  GetExitCodeProcess(started->process.get(), &code);
  log_event("process ", pid, " ended with status ", code);
  return static_cast<ExitStatus>(code);
}

}  // namespace ks
