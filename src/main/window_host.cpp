#include "main/window_host.h"

#include <windows.h>

#include <string>
#include <vector>

#include "main/dispatcher.h"
#include "main/folder_dialog.h"
#include "main/page_window.h"
#include "main/setup_state.h"
#include "sys/handle.h"
#include "sys/process.h"
#include "sys/self_removal.h"
#include "sys/wide.h"

namespace ks {
namespace {

constexpr int kWindowFailureStatus = 101;

// A windowed program has no console; the text goes wherever standard error was sent.
[[noreturn]] void end_with_window_failure(const std::string& error) {
  const std::string line = "kurulum penceresi açılamadı: " + error + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ExitProcess(kWindowFailureStatus);
}

// The web view's profile, and the uninstaller's temporary copy when this is
// it, go once this process has ended and let go of them.
void exit_cleanup(const SetupState& state) {
  std::vector<std::filesystem::path> files;
  if (state.switches().relaunched) {
    if (auto self = running_executable_path()) files.push_back(*self);
  }
  schedule_self_removal(state.webview_data_dir(), files);
}

}  // namespace

void run_window(const Switches& switches, const std::optional<Payload>& payload, std::string_view lang) {
  // The manifest asks for this already; a copy started without it still gets sharp text.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const ComApartment com;

  const auto temp = temporary_folder();
  if (!temp) end_with_window_failure(temp.error());
  const std::filesystem::path webview_data_dir =
      join(*temp, "korvena-stok-kurulum-" + std::to_string(GetCurrentProcessId()));
  const std::string title = lang == "tr" ? "Korvena Reza Zavivedi" : "Korvena Dazed Setup";
  SetupState state(switches, payload, std::string(lang), webview_data_dir);

  auto window = PageWindow::create(title, switches.passive, [&state] { return state.busy(); });
  if (!window) end_with_window_failure(window.error());
  SystemFolderDialog folder_dialog;
  Dispatcher dispatcher(state, **window, folder_dialog);
  (*window)->on_request([&dispatcher](std::string_view request) { dispatcher.handle(request); });

  if (auto started = (*window)->start_web_view(webview_data_dir); !started) {
    exit_cleanup(state);
    end_with_window_failure(started.error());
  }
  const PageWindow::Outcome outcome = (*window)->run();
  exit_cleanup(state);
  if (outcome.failure) end_with_window_failure(*outcome.failure);
  ExitProcess(static_cast<UINT>(outcome.status));
}

}  // namespace ks
