#include "main/startup.h"

#include <windows.h>

#include "core/switches.h"
#include "core/texts.h"
#include "main/relaunch.h"
#include "main/silent_run.h"
#include "main/window/webview2/runtime_check.h"
#include "main/window/window_host.h"
#include "ops/locations.h"
#include "payload/embedded.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/self_removal.h"
#include "sys/shell.h"
#include "sys/wide.h"

namespace ks {

namespace {

// Made absolute once, here, against the working folder: every later step, the
// relaunched copy and the uninstall entry then see one and the same folder.
Switches with_absolute_dir(Switches switches) {
  if (switches.dir) {
    if (auto absolute = absolute_path(path_from_text(*switches.dir))) switches.dir = display(*absolute);
  }
  return switches;
}

// The roads that hold the single-instance lock. Only the window road never returns.
ExitStatus run_locked(const Switches& switches, const std::optional<Payload>& payload, Language lang) {
  unique_handle lock = own_handle(CreateMutexW(nullptr, FALSE, L"Local\\KorvenaZariSetup"));
  if (!lock || GetLastError() == ERROR_ALREADY_EXISTS) return ExitStatus::ok;
  // Held until the process ends; the system releases it then.
  (void)lock.release();

  if (switches.silent) return run_silent(switches, payload);

  if (!webview2::check_runtime()) return webview2::prompt_missing_runtime(lang);
  run_window(switches, payload, lang);
}

}  // namespace

ExitStatus run_startup(std::span<const std::u16string> args) {
  const Switches switches = with_absolute_dir(parse_switches(args));
  const Language lang = choose_language();

  auto payload = read_payload();
  if (!payload) {
    if (!switches.silent) show_error_box(texts(lang).message_box_caption, payload.error());
    return ExitStatus::unreadable_payload;
  }

  if (*payload && switches.uninstall && !switches.relaunched) {
    // The installed uninstaller cannot delete itself: a temporary copy does the work.
    auto relaunched = relaunch_uninstaller(switches);
    if (relaunched) return ExitStatus::ok;
    if (!switches.silent) show_error_box(texts(lang).message_box_caption, relaunched.error());
    return ExitStatus::failed;
  }

  const ExitStatus status = run_locked(switches, *payload, lang);
  // The uninstaller's temporary copy goes on every way out: another setup
  // running, a failed silent run, a missing runtime. The window road removes
  // it in its own exit cleanup.
  if (switches.relaunched) {
    if (auto copy = running_temporary_uninstaller_copy()) schedule_self_removal(std::nullopt, {*copy});
  }
  return status;
}

}  // namespace ks
