#pragma once
// The simulated situations of a setup built without a payload, selected by
// the KS_DEMO scenario (already lower-cased).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"

namespace ks::demo {

inline constexpr int kEvents = 41;
inline constexpr std::chrono::milliseconds kInterval{45};
inline constexpr std::string_view kFolder = "C:\\Users\\Kullanıcı\\AppData\\Local\\Korvena Reza";

// The version of the simulated installed copy; none when the scenario has no copy.
std::optional<std::string> installed_version(std::string_view scenario, std::string_view product_version);
bool simulates_uninstall(std::string_view scenario);
bool simulates_running_app(std::string_view scenario);
bool simulates_failed_install(std::string_view scenario);
// The failure the "error" scenario shows.
Failure install_failure();

// Event n (0 to 40): its value n/40 and the step at that point of the job.
double event_value(int n);
std::string_view install_step(int n);
std::string_view uninstall_step(int n, bool remove_data);

}  // namespace ks::demo
