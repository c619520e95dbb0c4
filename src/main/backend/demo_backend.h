#pragma once
// The simulated back-end of a setup built without a payload: it reads and
// changes nothing on the machine.
#include <atomic>
#include <string>

#include "main/backend/backend.h"

namespace ks {

// KS_DEMO as it is now, lower-cased; empty when unset or not valid Unicode.
[[nodiscard]] std::string demo_scenario();

class DemoBackend final : public Backend {
 public:
  explicit DemoBackend(std::string scenario) : scenario_(std::move(scenario)) {}

  [[nodiscard]] std::expected<nlohmann::ordered_json, std::string> setup_record(const SetupState& state) override;
  [[nodiscard]] JobResult install(SetupState& state, InstallOptions options, const ProgressSink& progress) override;
  [[nodiscard]] JobResult uninstall(SetupState& state, UninstallOptions options, const ProgressSink& progress) override;
  // Nothing to start; the page then ends as after a real launch.
  [[nodiscard]] std::expected<void, Failure> launch(const SetupState&) override { return {}; }

 private:
  // The "running" scenario answers "APP_RUNNING" once, to install and uninstall alike.
  bool answers_app_running(bool close_app);

  const std::string scenario_;
  std::atomic<bool> running_answer_given_{false};
};

}  // namespace ks
