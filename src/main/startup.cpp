#include "main/startup.h"

#include <windows.h>

#include "core/switches.h"
#include "main/relaunch.h"
#include "main/runtime_check.h"
#include "main/silent_run.h"
#include "main/window_host.h"
#include "payload/embedded.h"
#include "sys/handle.h"
#include "sys/shell.h"

namespace ks {

std::string choose_language() {
  constexpr LANGID kTurkish = 0x1F;
  return (GetUserDefaultUILanguage() & 0x3FF) == kTurkish ? "tr" : "en";
}

int run_startup(std::span<const std::u16string> args) {
  const Switches switches = parse_switches(args);
  const std::string lang = choose_language();

  auto payload = read_payload();
  if (!payload) {
    if (!switches.silent) show_error_box(message_box_caption(lang), payload.error());
    return 2;
  }

  if (*payload && switches.uninstall && !switches.relaunched) {
    // The installed uninstaller cannot delete itself: a temporary copy does the work.
    auto relaunched = relaunch_uninstaller(switches);
    if (relaunched) return 0;
    if (!switches.silent) show_error_box(message_box_caption(lang), relaunched.error());
    return 1;
  }

  // Held until the process ends; the system releases it then.
  const HANDLE lock = CreateMutexW(nullptr, FALSE, L"Local\\KorvenaZariSetup");
  if (!lock) return 0;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(lock);
    return 0;
  }

  if (switches.silent) return run_silent(switches, *payload);

  if (!check_webview_runtime()) return prompt_missing_runtime(lang);
  run_window(switches, *payload, lang);
}

}  // namespace ks
