#pragma once
#include "main/backend/backend.h"

namespace ks {

// Installs, updates, uninstalls and starts the product of the setup's payload.
class RealBackend final : public Backend {
 public:
  [[nodiscard]] std::expected<nlohmann::ordered_json, std::string> setup_record(const SetupState& state) override;
  [[nodiscard]] JobResult install(SetupState& state, InstallOptions options, const ProgressSink& progress) override;
  [[nodiscard]] JobResult uninstall(SetupState& state, UninstallOptions options, const ProgressSink& progress) override;
  [[nodiscard]] std::expected<void, Failure> launch(const SetupState& state) override;
};

}  // namespace ks
