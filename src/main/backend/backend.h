#pragma once
// What the page's commands ask of the machine, behind one interface: the real
// back-end acts on the installation, the demo back-end of a setup without
// payload only pretends to. Chosen once at start-up.
#include <expected>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/path.h"
#include "core/progress.h"
#include "main/backend/setup_state.h"
#include "ops/jobs.h"

namespace ks {

class Backend {
 public:
  virtual ~Backend() = default;
  // The record the page reads; the error is the text of a failed folder lookup.
  [[nodiscard]] virtual std::expected<nlohmann::ordered_json, std::string> setup_record(const SetupState& state) = 0;
  // Jobs run on a worker thread with the busy flag already held by the caller.
  // The options are the page's choices; the run's own switches are the back-end's to add.
  [[nodiscard]] virtual JobResult install(SetupState& state, InstallOptions options,
                                          const ProgressSink& progress) = 0;
  [[nodiscard]] virtual JobResult uninstall(SetupState& state, UninstallOptions options,
                                            const ProgressSink& progress) = 0;
  // Starts the installed application with the arguments after /ARGS; the
  // error is a plain text for the page.
  [[nodiscard]] virtual std::expected<void, Failure> launch(const SetupState& state) = 0;
};

// The real back-end when the setup carries a payload, else the demo one with
// the scenario that KS_DEMO names now.
[[nodiscard]] std::unique_ptr<Backend> choose_backend(const SetupState& state);

}  // namespace ks
