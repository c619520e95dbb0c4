#include "main/relaunch.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/wide.h"
#include "ops/leftovers.h"
#include "ops/locations.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/process.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

// How long the copy waits for the process that started it to end once told
// the status: that process only has to wake up and exit.
constexpr DWORD kStarterEndWait = 10'000;

// The two events the copy reports by, named after the process that made the
// copy, which the copy reads from its own file name: one for a job done, one
// for a failure. Neither set when the copy has ended: it died.
std::wstring report_event_name(const ProductNames& names, unsigned long relaunching_pid, bool failed) {
  // Through the narrow number: std::to_wstring links the wide printf (10 KB).
  return to_wide(names.handover_event_prefix + std::to_string(relaunching_pid) + (failed ? "-failed" : ""));
}

struct ReportEvents {
  unique_handle done;
  unique_handle failed;
};

CopyOutcome wait_for_report(const ReportEvents& events, HANDLE copy_process, const Path& copy) {
  // No limit: the copy's own waits are bounded, and a window may stay open as
  // long as its user likes. A copy that ends wakes this wait in any case.
  const HANDLE waits[] = {events.done.get(), events.failed.get(), copy_process};
  const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
  if (woke == WAIT_OBJECT_0) {
    log_event("the copy reports the uninstall done");
    return {ExitStatus::ok, {}};
  }
  if (woke == WAIT_OBJECT_0 + 1) {
    log_event("the copy reports the uninstall failed");
    return {ExitStatus::failed, {}};
  }
  DWORD code = 0;
  GetExitCodeProcess(copy_process, &code);
  Failure vanished{Action::uninstaller_copy_vanished, display(copy), {}};
  log_event("failed: ", log_text(vanished), " (its exit code ", code, ")");
  return {ExitStatus::failed, std::move(vanished)};
}

// Starts the copy as the uninstaller of `install_dir` and waits for its report.
std::expected<CopyOutcome, Failure> start_copy(const Switches& switches, const ProductNames& names, const Path& copy,
                                               const Path& install_dir, const Path& temp) {
  // A copy that never ran is no use to anyone.
  const auto not_started = [&](SystemCause cause) {
    DeleteFileW(copy.c_str());
    return std::unexpected(Failure{Action::start_uninstaller, display(copy), std::move(cause)});
  };
  const DWORD self = GetCurrentProcessId();
  ReportEvents events{unique_handle(CreateEventW(nullptr, TRUE, FALSE, report_event_name(names, self, false).c_str())),
                      unique_handle(CreateEventW(nullptr, TRUE, FALSE, report_event_name(names, self, true).c_str()))};
  if (!events.done || !events.failed) return not_started(last_os_cause());

  // The folder's own units: its display form may name another folder, or none.
  Switches given = switches;
  given.uninstall = given.relaunched = true;
  given.dir = install_dir;
  const std::vector<std::u16string> args = continuation_arguments(given, Continuation::uninstaller_copy);
  // Started in the temporary folder: in the caller's folder (a double-click
  // in Explorer starts it in the install folder) the copy would keep that
  // folder from being removed.
  ProcessLaunch launch{copy, command_line_for(copy, args), temp};
  // The copy reports where this process would have: a script's redirection reaches it.
  launch.std_streams = StdStreams::inherited;
  auto started = start_process(launch);
  if (!started) return not_started(std::move(started.error()));
  log_event("uninstall handed to the temporary copy ", copy, ", process ", GetProcessId(started->process.get()));
  // This process waits in the temporary folder too: its working folder must
  // not keep the install folder from going.
  SetCurrentDirectoryW(temp.c_str());
  return wait_for_report(events, started->process.get(), copy);
}

}  // namespace

std::expected<CopyOutcome, Failure> relaunch_uninstaller(const Switches& switches, const Product& product) {
  const auto exe = running_executable_path();
  if (!exe) return std::unexpected(Failure{Action::find_setup_file, {}, exe.error()});

  const auto install_dir = uninstall_dir(switches.dir, product, *exe);
  if (!install_dir) {  // nothing installed: nothing to remove
    log_event("nothing is installed: nothing to uninstall");
    return CopyOutcome{ExitStatus::ok, {}};
  }
  log_event("install folder: ", *install_dir);

  const auto temp = temporary_folder();
  if (!temp) return std::unexpected(Failure{Action::find_temporary_folder, {}, temp.error()});
  const ProductNames names = product_names(product);
  const Path copy = temporary_uninstaller_copy_path(names, *temp, GetCurrentProcessId());
  // The contents alone: a downloaded setup's Mark of the Web would make
  // Windows ask before the copy starts, and a quiet uninstall wait on it.
  if (auto copied = copy_file_with_retry(*exe, copy); !copied)
    return std::unexpected(Failure{Action::prepare_uninstaller, display(copy), std::move(copied.error())});
  return start_copy(switches, names, copy, *install_dir, *temp);
}

void report_to_relaunching_process(const Switches& switches, const std::optional<Payload>& payload,
                                   ExitStatus status) {
  if (!switches.relaunched || !payload) return;
  const ProductNames names = product_names(payload->product);
  const auto copy = running_temporary_uninstaller_copy(names);
  if (!copy) return;
  const auto maker = temporary_copy_maker(names, *copy);
  if (!maker) return;
  const bool done = status == ExitStatus::ok;
  // Opened before it is told: once told, it ends, and its id may be another's.
  const unique_handle starter(OpenProcess(SYNCHRONIZE, FALSE, *maker));
  const unique_handle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, report_event_name(names, *maker, !done).c_str()));
  if (!event) return;  // started by hand, by no uninstaller that waits
  SetEvent(event.get());
  log_event("reported to process ", *maker, " that started this copy: the uninstall ", done ? "done" : "failed");
  if (!done || !switches.dir) return;
  if (!starter || WaitForSingleObject(starter.get(), kStarterEndWait) != WAIT_OBJECT_0) {
    log_event("process ", *maker, " has not ended: the uninstaller it runs from stays");
    return;
  }
  remove_uninstaller_after_its_run(*switches.dir, payload->product);
}

}  // namespace ks
