#include "main/startup.h"

#include <windows.h>

#include "core/account.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/wide.h"
#include "main/outside_job.h"
#include "main/relaunch.h"
#include "main/run_log.h"
#include "main/silent_run.h"
#include "main/window/webview2/runtime_check.h"
#include "main/window/window_host.h"
#include "ops/leftovers.h"
#include "ops/locations.h"
#include "payload/embedded.h"
#include "payload/product_names.h"
#include "sys/account.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/named_lock.h"
#include "sys/self_removal.h"
#include "sys/setup_log.h"
#include "sys/shell.h"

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

// "/?" and "/HELP" show the switches and do nothing else; a silent run shows nothing.
ExitStatus show_help(const Switches& switches, const std::optional<Payload>& payload, Language lang) {
  if (switches.silent) return ExitStatus::ok;
  const std::string_view caption = message_box_caption(setup_names(payload), lang);
  MessageBoxW(nullptr, to_wide(help_text(lang)).c_str(), to_wide(caption).c_str(),
              MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  return ExitStatus::ok;
}

// Deployment tools run setups as SYSTEM unless told otherwise; a per-user setup
// would then install into an account no one signs in to and report success.
// Refused before anything is done, and said wherever the starter can see it.
bool refuse_service_account(const Switches& switches, const ProductNames& names, Language lang) {
  const std::string sid = process_user_sid();
  const Account account = account_of(sid);
  if (runs_for_a_user(account)) return false;
  const Failure refused{Action::service_account, std::string(account_name(account)) + " (" + sid + ")"};
  const std::string text = user_text(refused, lang);
  log_event("failed: ", log_text(refused));
  log_event("failure text: ", text);
  const std::string line = text + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  if (!switches.silent && window_station_visible()) show_error_box(message_box_caption(names, lang), text);
  return true;
}

// The roads that hold the single-instance lock. Only the window road never returns.
ExitStatus run_locked(const Switches& switches, const std::optional<Payload>& payload, const ProductNames& names,
                      Language lang) {
  // A silent run without payload has nothing to wait for.
  if (switches.silent && !payload) return ExitStatus::ok;
  // A script's run waits for the other setup: status 0 must mean its own job
  // was done. A second window simply gives way to the first.
  const auto wait = switches.silent ? std::chrono::milliseconds(kSilentLockWait) : std::chrono::milliseconds(0);
  const auto asked = std::chrono::steady_clock::now();
  // The product's own lock: another product's setup never holds this one back.
  auto lock = take_named_lock(to_wide(names.instance_lock).c_str(), wait);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  if (!lock) {
    if (switches.silent)
      log_event("another setup still runs after ", waited.count() / 1000, " s of waiting: nothing was done");
    else
      log_event("another setup runs: this one gives way to it");
    return switches.silent ? ExitStatus::failed : ExitStatus::ok;
  }
  if (waited.count() < 250)
    log_event("single-instance lock taken at once");
  else
    log_event("single-instance lock taken after waiting ", waited.count(), " ms for another setup");
  // Held until the process ends; the system releases it then.
  (void)lock->release();
  if (switches.relaunched) release_relaunching_process(names);
  // One setup at a time from here: what earlier runs could not remove goes now.
  if (payload) remove_leftovers_of_earlier_runs(payload->product);

  if (switches.silent) return run_silent(switches, payload, waited.count() >= 250);

  if (!webview2::check_runtime()) return webview2::prompt_missing_runtime(lang, message_box_caption(names, lang));
  run_window(switches, payload, lang);
}

}  // namespace

ExitStatus run_startup(std::span<const std::u16string> args) {
  Switches switches = with_absolute_dir(parse_switches(args));
  const Language lang = choose_language();

  auto payload = read_payload();
  const std::optional<Payload> no_payload;
  if (switches.help) return show_help(switches, payload ? *payload : no_payload, lang);
  // The administrator asked for evidence: a silent run without it does nothing.
  if (!start_run_log(switches, payload ? *payload : no_payload, lang) && switches.silent)
    return ExitStatus::failed;
  if (!payload) {
    const Failure damaged{Action::damaged_setup_file, payload.error(), {}};
    log_event("failed: ", log_text(damaged));
    // A damaged payload names no product: the box keeps our own caption.
    if (!switches.silent) show_error_box(texts(lang).message_box_caption, user_text(damaged, lang));
    return log_exit_status(ExitStatus::unreadable_payload);
  }
  const ProductNames names = setup_names(*payload);
  // Before the job object's way out, the uninstaller's copy and the lock: all of them start or take something.
  if (refuse_service_account(switches, names, lang)) return log_exit_status(ExitStatus::failed);
  // Then: a job that ends with the application must not end this run when it closes it.
  if (*payload)
    if (auto continued = continue_outside_job(switches, names)) return log_exit_status(*continued);

  if (*payload && switches.uninstall && !switches.relaunched) {
    // The installed uninstaller cannot delete itself: a temporary copy does the work.
    auto relaunched = relaunch_uninstaller(switches, (*payload)->product);
    if (relaunched) return log_exit_status(*relaunched);
    log_event("the temporary copy could not take over: ", log_text(relaunched.error()), "; uninstalling in place");
    // No copy could be made or started (a policy may block programs in the
    // temporary folder): rather than an installation no one can remove, this
    // process uninstalls all but its own file.
    const ExitStatus status = run_locked(switches, *payload, names, lang);
    remove_uninstaller_left_in_place(switches, (*payload)->product);
    return log_exit_status(status);
  }

  const ExitStatus status = run_locked(switches, *payload, names, lang);
  // The uninstaller's temporary copy goes on every way out: another setup
  // running, a failed silent run, a missing runtime. The window road removes
  // it in its own exit cleanup.
  if (switches.relaunched) {
    if (auto copy = running_temporary_uninstaller_copy(names)) schedule_self_removal(std::nullopt, {*copy});
  }
  return log_exit_status(status);
}

}  // namespace ks
