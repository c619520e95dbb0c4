/*
 * Turns an event number or a scenario name into the simulated state to show; it keeps no state, so
 * the same input gives the same answer in any order of calls.
 */
#include "core/demo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ks::demo {
namespace {

// The three "files" entries give that step half of the range: events 7 to 26.
constexpr std::array<std::string_view, 6> kInstallSteps = {"prepare", "files", "files", "files", "registry", "shortcuts"};

int position(int n, int steps) {
  // Event 20 of six steps gives 0.5 * 6 = 3; event 40 gives 6, one past the end, hence the cap at
  // 5.
  const int at = static_cast<int>(std::floor(event_value(n) * steps));
  return std::min(at, steps - 1);
}

}  // namespace

std::optional<std::string> installed_version(std::string_view scenario, std::string_view product_version) {
  if (scenario == "same") return std::string(product_version);
  if (scenario == "newer") return "9.0.0";
  if (scenario == "upgrade") return "0.8.0";
  return std::nullopt;
}

bool simulates_uninstall(std::string_view scenario) { return scenario == "uninstall"; }
bool simulates_running_app(std::string_view scenario) { return scenario == "running"; }
bool simulates_failed_install(std::string_view scenario) { return scenario == "error"; }

double event_value(int n) { return n / 40.0; }

std::string_view install_step(int n) { return kInstallSteps[static_cast<size_t>(position(n, 6))]; }

std::string_view uninstall_step(int n, bool remove_data) {
  // Without data removal "registry" fills the last quarter too, so the step stays put from event
  // 20 on.
  const std::array<std::string_view, 4> steps = {"shortcuts", "files", "registry", remove_data ? "data" : "registry"};
  return steps[static_cast<size_t>(position(n, 4))];
}

Failure install_failure() {
  return Failure{Action::demo_write_file, std::string(kFolder) + "\\korvena-zari.exe",
                 SystemCause{SystemCause::Kind::none, 0, "Erişim engellendi", "Access is denied"}};
}

}  // namespace ks::demo
