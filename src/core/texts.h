#pragma once
// The texts the native side shows itself: the few that follow the user's
// language (the page has its own), and the failure texts, which are always
// Turkish. A failure text takes its fill-ins as text: a path in display form,
// a system error text, or a detail.
#include <cstdint>
#include <string>
#include <string_view>

namespace ks {

enum class Language { turkish, english };

// "tr" or "en", as the page reads it.
[[nodiscard]] std::string_view language_code(Language language);

struct NativeTexts {
  std::string_view message_box_caption;
  std::string_view runtime_missing;
  std::string_view folder_dialog_title;
  std::string_view folder_not_writable;
  // The page or its browser ended after the window was shown.
  std::string_view window_stopped;
};

[[nodiscard]] const NativeTexts& texts(Language language);

// The answer to "/?" and "/HELP": every switch in one line, then the exit statuses.
[[nodiscard]] std::string_view help_text(Language language);

// The setup window's title for the product inside it, by its name in that language:
// "Korvena Reza Zavivedi", "Korvena Dazed Setup".
[[nodiscard]] std::string setup_title(Language language, std::string_view product_name);

// The install folder.
[[nodiscard]] std::string install_dir_not_given();
[[nodiscard]] std::string install_dir_not_full_path(std::string_view dir);
[[nodiscard]] std::string install_dir_too_long(std::string_view dir);
[[nodiscard]] std::string install_dir_is_shell_folder(std::string_view dir);
[[nodiscard]] std::string foreign_uninstaller(std::string_view path);

// Files, folders, shortcuts and the registry.
// A system error met on one file: "{path}: {error}".
[[nodiscard]] std::string path_error(std::string_view path, std::string_view error);
[[nodiscard]] std::string cannot_create_folder(std::string_view dir, std::string_view error);
[[nodiscard]] std::string cannot_write(std::string_view path, std::string_view error);
// A file that may be held by the running application.
[[nodiscard]] std::string cannot_replace(std::string_view path, std::string_view error);
[[nodiscard]] std::string cannot_delete(std::string_view path, std::string_view error);
// The executable was in place and then was gone or changed (a scanner's quarantine);
// `detail` is a system error text or file_size_differs.
[[nodiscard]] std::string installed_file_lost(std::string_view path, std::string_view detail);
[[nodiscard]] std::string file_size_differs(std::uint64_t found, std::uint64_t expected);
[[nodiscard]] std::string cannot_delete_data(std::string_view folder, std::string_view error);
[[nodiscard]] std::string cannot_create_shortcut(std::string_view shortcut, std::string_view error);
[[nodiscard]] std::string cannot_write_registry(std::string_view error);
[[nodiscard]] std::string known_folder_not_found(std::string_view folder, std::string_view error);
// A link in a data folder that leads outside it and cannot be removed as a link.
[[nodiscard]] std::string data_link_left(std::string_view path);
[[nodiscard]] std::string app_not_closed();
// An installed file that decides what the setup may do, still held after the wait.
[[nodiscard]] std::string file_held(std::string_view path, std::string_view error);
// The setup runs in the application's job, which it may not leave: closing the application would end it too.
[[nodiscard]] std::string job_forbids_leaving();

// The payload.
[[nodiscard]] std::string damaged_setup_file(std::string_view detail);
[[nodiscard]] std::string damaged_app_stream(std::string_view detail);
[[nodiscard]] std::string incomplete_download();
[[nodiscard]] std::string setup_not_readable(std::string_view error);

// The log the command line asked for: `reason` is a system error text.
[[nodiscard]] std::string log_not_created(Language language, std::string_view file, std::string_view reason);

// The uninstaller's temporary copy.
[[nodiscard]] std::string uninstaller_not_prepared(std::string_view error);
[[nodiscard]] std::string uninstaller_not_started(std::string_view error);

// A job or task that ended by an unexpected exception; `what` is its text or unknown_error().
[[nodiscard]] std::string task_ended_unexpectedly(std::string_view what);
[[nodiscard]] std::string unknown_error();

// The window and the web-view runtime.
[[nodiscard]] std::string window_not_opened(std::string_view error);
[[nodiscard]] std::string runtime_folder_not_registered();
[[nodiscard]] std::string runtime_not_loaded(std::string_view dll, std::string_view error);
[[nodiscard]] std::string not_a_runtime(std::string_view dll, std::string_view error);
[[nodiscard]] std::string web_view_environment_failed(std::string_view error);
[[nodiscard]] std::string web_view_not_created(std::string_view error);
[[nodiscard]] std::string web_view_page_not_connected(std::string_view error);
[[nodiscard]] std::string web_view_bridge_not_added(std::string_view error);
[[nodiscard]] std::string web_view_page_not_opened(std::string_view error);
// The runtime's processes and the page after the start: `status` is the runtime's web error status.
[[nodiscard]] std::string web_view_browser_ended();
[[nodiscard]] std::string web_view_page_ended();
[[nodiscard]] std::string web_view_page_not_loaded(std::string_view status);
[[nodiscard]] std::string web_view_page_not_ready(std::string_view seconds);
[[nodiscard]] std::string web_view_message_not_sent(std::string_view error);

// The failure a setup without payload shows when its scenario asks for one.
[[nodiscard]] std::string demo_install_failure();

}  // namespace ks
