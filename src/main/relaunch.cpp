#include "main/relaunch.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "core/wide.h"
#include "ops/locations.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/process.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

// Named after the process that made the copy, which the copy reads from its own file name.
std::wstring handover_event_name(const ProductNames& names, unsigned long relaunching_pid) {
  // Through the narrow number: std::to_wstring links the wide printf (10 KB).
  return to_wide(names.handover_event_prefix + std::to_string(relaunching_pid));
}

// Waits until the copy holds the lock (or has ended), so that a script's next
// setup waits for it in turn.
ExitStatus wait_for_takeover(HANDLE handover, HANDLE copy_process) {
  // The copy's own wait for the lock is bounded; this one only guards against a copy that hangs.
  const HANDLE waits[] = {handover, copy_process};
  const DWORD limit = static_cast<DWORD>(std::chrono::milliseconds(kSilentLockWait).count()) + 60'000;
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, limit);
  if (woke == WAIT_OBJECT_0) {
    log_event("the copy has taken over");
    return ExitStatus::ok;
  }
  DWORD code = 1;
  if (woke == WAIT_OBJECT_0 + 1 && GetExitCodeProcess(copy_process, &code) && code == 0) return ExitStatus::ok;
  if (woke == WAIT_OBJECT_0 + 1)
    log_event("the copy ended with status ", code, " before taking over");
  else
    log_event("the copy did not take over in time");
  // The copy failed (and said so itself, unless silent) or never took over.
  return ExitStatus::failed;
}

// Starts the copy as the uninstaller of `install_dir` and waits for it to take over.
std::expected<ExitStatus, Failure> start_copy(const Switches& switches, const ProductNames& names, const Path& copy,
                                              const Path& install_dir, const Path& temp) {
  // A copy that never ran is no use to anyone.
  const auto not_started = [&](SystemCause cause) {
    DeleteFileW(copy.c_str());
    return std::unexpected(Failure{Action::start_uninstaller, display(copy), std::move(cause)});
  };
  const unique_handle handover(
      CreateEventW(nullptr, TRUE, FALSE, handover_event_name(names, GetCurrentProcessId()).c_str()));
  if (!handover) return not_started(last_os_cause());

  // The folder's own units: its display form may name another folder, or none.
  std::vector<std::u16string> args = {u"/UNINSTALL", u"/RELAUNCHED", u"/INSTDIR=" + units_of(install_dir)};
  if (switches.silent) args.push_back(u"/S");
  // The copy appends to the same log, which this process has made absolute.
  if (switches.log_file) args.push_back(u"/LOG=" + units_of(*switches.log_file));
  // And speaks the language it was asked for.
  if (!switches.language.empty()) args.push_back(u"/LANG=" + to_utf16(switches.language));
  // Started in the temporary folder: in the caller's folder (a double-click
  // in Explorer starts it in the install folder) the copy would keep that
  // folder from being removed.
  ProcessLaunch launch{copy, command_line_for(copy, args), temp};
  // The copy reports where this process would have: a script's redirection reaches it.
  launch.std_streams = StdStreams::inherited;
  auto started = start_process(launch);
  if (!started) return not_started(std::move(started.error()));
  log_event("uninstall handed to the temporary copy ", copy, ", process ", GetProcessId(started->process.get()));
  return wait_for_takeover(handover.get(), started->process.get());
}

}  // namespace

std::expected<ExitStatus, Failure> relaunch_uninstaller(const Switches& switches, const Product& product) {
  const auto exe = running_executable_path();
  if (!exe) return std::unexpected(Failure{Action::find_setup_file, {}, exe.error()});

  const auto install_dir = uninstall_dir(switches.dir, product, *exe);
  if (!install_dir) {  // nothing installed: nothing to remove
    log_event("nothing is installed: nothing to uninstall");
    return ExitStatus::ok;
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

void release_relaunching_process(const ProductNames& names) {
  const auto copy = running_temporary_uninstaller_copy(names);
  if (!copy) return;
  const auto maker = temporary_copy_maker(names, *copy);
  if (!maker) return;
  const unique_handle handover(OpenEventW(EVENT_MODIFY_STATE, FALSE, handover_event_name(names, *maker).c_str()));
  if (handover) SetEvent(handover.get());
}

}  // namespace ks
