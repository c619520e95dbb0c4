// Roads of start-up that this build does not carry yet. Each ends with a
// failure status; none claims success. Remove a function here when its real
// implementation lands.
#include "main/relaunch.h"
#include "main/silent_run.h"

namespace ks {

std::expected<void, std::string> relaunch_uninstaller(const Switches&) {
  return std::unexpected("Kaldırıcı başlatılamadı: this build cannot uninstall yet");
}

int run_silent(const Switches&, const std::optional<Payload>& payload) { return payload ? 1 : 0; }

}  // namespace ks
