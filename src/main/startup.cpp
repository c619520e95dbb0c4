#include "main/startup.h"

#include <windows.h>

#include "core/switches.h"
#include "core/texts.h"
#include "main/relaunch.h"
#include "main/backend/setup_names.h"
#include "main/silent_run.h"
#include "main/window/webview2/runtime_check.h"
#include "main/window/window_host.h"
#include "ops/locations.h"
#include "payload/embedded.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/named_lock.h"
#include "sys/self_removal.h"
#include "sys/shell.h"
#include "sys/wide.h"

namespace ks {

namespace {

// Made absolute once, here, against the working folder: every later step, the
// relaunched copy and the uninstall entry then see one and the same folder.
Switches with_absolute_dir(Switches switches) {
  if (switches.dir) {
    if (auto absolute = absolute_path(*switches.dir)) switches.dir = std::move(*absolute);
  }
  return switches;
}

// The roads that hold the single-instance lock. Only the window road never returns.
ExitStatus run_locked(const Switches& switches, const std::optional<Payload>& payload, const ProductNames& names,
                      Language lang) {
  // A silent run without payload has nothing to wait for.
  if (switches.silent && !payload) return ExitStatus::ok;
  // A script's run waits for the other setup: status 0 must mean its own job
  // was done. A second window simply gives way to the first.
  const auto wait = switches.silent ? std::chrono::milliseconds(kSilentLockWait) : std::chrono::milliseconds(0);
  // The product's own lock: another product's setup never holds this one back.
  auto lock = take_named_lock(to_wide(names.instance_lock).c_str(), wait);
  if (!lock) return switches.silent ? ExitStatus::failed : ExitStatus::ok;
  // Held until the process ends; the system releases it then.
  (void)lock->release();
  if (switches.relaunched) release_relaunching_process(names);

  if (switches.silent) return run_silent(switches, payload);

  if (!webview2::check_runtime()) return webview2::prompt_missing_runtime(lang, message_box_caption(names, lang));
  run_window(switches, payload, lang);
}

}  // namespace

ExitStatus run_startup(std::span<const std::u16string> args) {
  const Switches switches = with_absolute_dir(parse_switches(args));
  const Language lang = choose_language();

  auto payload = read_payload();
  if (!payload) {
    // A damaged payload names no product: the box keeps our own caption.
    if (!switches.silent) show_error_box(texts(lang).message_box_caption, payload.error());
    return ExitStatus::unreadable_payload;
  }
  const ProductNames names = setup_names(*payload);

  if (*payload && switches.uninstall && !switches.relaunched) {
    // The installed uninstaller cannot delete itself: a temporary copy does the work.
    auto relaunched = relaunch_uninstaller(switches, (*payload)->product);
    if (relaunched) return *relaunched;
    if (!switches.silent) show_error_box(message_box_caption(names, lang), relaunched.error());
    return ExitStatus::failed;
  }

  const ExitStatus status = run_locked(switches, *payload, names, lang);
  // The uninstaller's temporary copy goes on every way out: another setup
  // running, a failed silent run, a missing runtime. The window road removes
  // it in its own exit cleanup.
  if (switches.relaunched) {
    if (auto copy = running_temporary_uninstaller_copy(names)) schedule_self_removal(std::nullopt, {*copy});
  }
  return status;
}

}  // namespace ks
