#include "main/window/window_host.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/exit_status.h"
#include "core/log_text.h"
#include "core/texts.h"
#include "core/wide.h"
#include "main/backend/backend.h"
#include "main/backend/dispatcher.h"
#include "main/backend/setup_state.h"
#include "main/window/folder_dialog.h"
#include "main/window/page_window.h"
#include "ops/locations.h"
#include "payload/product_names.h"
#include "sys/handle.h"
#include "sys/process.h"
#include "sys/self_removal.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

// A windowed program has no console; the text goes wherever standard error
// was sent, in the user's language, and the log's line in English.
void write_window_failure(const Failure& failure, Language lang) {
  const std::string line = std::string(texts(lang).window_not_opened) + user_text(failure, lang) + "\n";
  log_event("failed: ", texts(Language::english).window_not_opened, log_text(failure));
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The run's failure before or while the window shows, said where standard
// error goes; the status the run then ends with.
ExitStatus window_failed(const Failure& failure, Language lang) {
  write_window_failure(failure, lang);
  return ExitStatus::window_failed;
}

}  // namespace

ExitStatus run_window(const Switches& switches, const std::optional<Payload>& payload, Language lang) {
  // The manifest asks for this already; a copy started without it still gets sharp text.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const ComApartment com;

  const auto temp = temporary_folder();
  if (!temp) return window_failed(Failure{Action::find_temporary_folder, {}, temp.error()}, lang);
  const ProductNames names = setup_names(payload);
  const Path webview_data_dir = join(*temp, names.web_view_folder_prefix + std::to_string(GetCurrentProcessId()));
  SetupState state(switches, payload, lang, webview_data_dir);
  // The web view's profile goes once this process has ended and let go of it.
  const auto remove_data_folder = [&] { schedule_self_removal(webview_data_dir, {}); };
  const std::unique_ptr<Backend> backend = choose_backend(state);

  auto window =
      PageWindow::create(names.window_class, setup_title(lang, names.name_in(lang)), switches.passive, lang,
                         message_box_caption(names, lang), [&state] { return state.busy(); });
  if (!window) {
    remove_data_folder();
    return window_failed(window.error(), lang);
  }
  SystemFolderDialog folder_dialog;
  Dispatcher dispatcher(state, *backend, **window, folder_dialog);
  (*window)->on_request([&dispatcher](std::string_view request) { dispatcher.handle(request); });

  if (auto started = (*window)->start_web_view(webview_data_dir); !started) {
    remove_data_folder();
    return window_failed(started.error(), lang);
  }
  const PageWindow::Outcome outcome = (*window)->run();
  // A job still running when the page was lost finishes first; then the view
  // is closed and its browser let go of the data folder before its removal.
  dispatcher.wait_for_tasks();
  (*window)->close_web_view();
  int status = outcome.status;
  if (outcome.failure) write_window_failure(*outcome.failure, lang);
  // The run's status is its last job's, whichever way the window went: a
  // close button after a failed update does not make it a success.
  if (outcome.failure || outcome.page_lost || status == static_cast<int>(ExitStatus::ok))
    status = dispatcher.run_status(status);
  remove_data_folder();
  log_event("window closed");
  return static_cast<ExitStatus>(status);
}

}  // namespace ks
