#pragma once
// The simulated back-end of a setup built without a payload: it reads and
// changes nothing on the machine.
#include <string>

#include <nlohmann/json.hpp>

#include "core/progress.h"
#include "main/jobs.h"
#include "main/setup_state.h"

namespace ks {

// KS_DEMO as it is now, lower-cased; empty when unset or not valid Unicode.
std::string demo_scenario();

nlohmann::ordered_json demo_setup_record(const SetupState& state);
JobResult run_demo_install(SetupState& state, bool close_app, const ProgressSink& progress);
JobResult run_demo_uninstall(SetupState& state, bool remove_data, bool close_app, const ProgressSink& progress);

}  // namespace ks
