#include "main/backend/demo_backend.h"

#include <windows.h>

#include <thread>

#include "core/demo.h"
#include "core/text.h"
#include "core/texts.h"
#include "core/version.h"
#include "core/wide.h"

namespace ks {
namespace {

// Each high surrogate must be followed at once by a low one, and a low one may not stand alone.
// D83D DE00 passes as one pair; D83D at the end of the text, or DE00 without a high one before it,
// fails.
bool is_well_formed_utf16(std::wstring_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// Blocks the calling thread for at least kEvents times kInterval, since it also sleeps after the
// last event.
template <typename StepOf>
void simulate_progress(const ProgressSink& progress, StepOf step_of) {
  for (int n = 0; n < demo::kEvents; ++n) {
    progress(step_of(n), demo::event_value(n));
    std::this_thread::sleep_for(demo::kInterval);
  }
}

}  // namespace

std::string demo_scenario() {
  std::wstring value(64, L'\0');
  // The value may change between two calls, so the size is tried again until it fits. With 100
  // characters the first call returns 101, the buffer grows to 101, and the second call returns
  // 100, which is below the size and becomes the final length.
  while (true) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(L"KS_DEMO", value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};  // unset, or set to the empty text
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);  // n counts the terminating NUL when the buffer was too small
  }
  if (!is_well_formed_utf16(value)) return {};
  return to_lower_full(from_wide(value));
}

bool DemoBackend::answers_app_running(bool close_app) {
  // The exchange must stay last: a call that may close the application, or another scenario, then
  // leaves the single answer unspent.
  return demo::simulates_running_app(scenario_) && !close_app && !running_answer_given_.exchange(true);
}

std::expected<nlohmann::ordered_json, std::string> DemoBackend::setup_record(const SetupState& state) {
  const std::string& version = state.product().version;
  const auto installed_version = demo::installed_version(scenario_, version);

  std::optional<InstalledView> installed;
  std::string_view relation = "fresh";
  if (installed_version) {
    installed = InstalledView{std::string(demo::kFolder), installed_version};
    relation = relation_to_installed(version, installed_version);
  }
  const bool uninstall = demo::simulates_uninstall(scenario_) || state.switches().uninstall;
  return make_setup_record(state, uninstall ? "uninstall" : "install", installed, relation, demo::kFolder, true);
}

JobResult DemoBackend::install(SetupState&, InstallOptions options, const ProgressSink& progress) {
  if (answers_app_running(options.running_app.may_close)) return std::unexpected(app_running_failure());
  simulate_progress(progress, [](int n) { return demo::install_step(n); });
  if (demo::simulates_failed_install(scenario_)) return std::unexpected(job_failure(demo::install_failure()));
  return {};
}

JobResult DemoBackend::uninstall(SetupState&, UninstallOptions options, const ProgressSink& progress) {
  if (answers_app_running(options.running_app.may_close)) return std::unexpected(app_running_failure());
  simulate_progress(progress, [remove_data = options.remove_data](int n) { return demo::uninstall_step(n, remove_data); });
  return {};
}

}  // namespace ks
