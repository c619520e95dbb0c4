// Roads of start-up that this build does not carry yet. Each ends with a
// failure status; none claims success. Remove a function here when its real
// implementation lands.
#include <windows.h>

#include <cstdlib>

#include "main/relaunch.h"
#include "main/silent_run.h"
#include "main/window_host.h"

namespace ks {

std::expected<void, std::string> relaunch_uninstaller(const Switches&) {
  return std::unexpected("Kaldırıcı başlatılamadı: this build cannot uninstall yet");
}

int run_silent(const Switches&, const std::optional<Payload>& payload) { return payload ? 1 : 0; }

void run_window(const Switches&, const std::optional<Payload>&, std::string_view) {
  static constexpr char kText[] = "kurulum penceresi açılamadı: this build has no window host yet\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kText, sizeof kText - 1, &written, nullptr);
  ExitProcess(101);
}

}  // namespace ks
