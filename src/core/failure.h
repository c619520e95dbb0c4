#pragma once
// A failure as a value: what was being done, on what, and the system's cause.
// The user's text (in the language of the screen or box that shows it) and the
// log's line (English) are both made from it, where each is needed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/language.h"

namespace ks {

// The system's side of a failure: its code and its message, in the user's
// language as the system words it and in English for the log.
struct SystemCause {
  // `own`: not the system's failure but the setup's own refusal, worded as
  // the failure kind `code` (an Action) with `message` as its subject.
  enum class Kind : std::uint8_t { none, win32, hresult, own };
  // Out of line, as Failure's: see there.
  SystemCause();
  SystemCause(Kind kind, std::uint32_t code, std::string message, std::string english_message = {});
  SystemCause(const SystemCause&);
  SystemCause(SystemCause&&) noexcept;
  SystemCause& operator=(const SystemCause&);
  SystemCause& operator=(SystemCause&&) noexcept;
  ~SystemCause();

  Kind kind = Kind::none;
  std::uint32_t code = 0;
  std::string message;          // may be empty: the system has no words for the code
  std::string english_message;  // empty: the same as `message`
};

// "{message} (os error N)", "{message} (0xXXXXXXXX)" or "0xXXXXXXXX": the form the user sees.
// An English screen takes the system's English words when it has them.
[[nodiscard]] std::string shown_text(const SystemCause& cause, Language language = Language::turkish);
// "Windows error N: {English message}", "HRESULT 0xXXXXXXXX: {English message}".
[[nodiscard]] std::string log_text(const SystemCause& cause);

enum class Action : std::uint8_t {
  create_folder,      // the install folder
  write_file,         // a file written or copied
  replace_file,       // a finished file renamed over its target (may be held by the application)
  delete_file,
  delete_data,        // the application's data folder
  create_shortcut,
  write_registry,     // `subject` names the key and the value
  find_known_folder,  // `subject` names the folder
  unpack,             // the unpacking's temporary file could not be written
  verify_unpacked,    // the unpacked file is not the manifest's (no cause)
  read_setup,         // the setup's own file failed to read while unpacking, a share or a stick gone (no subject)
  close_app,          // the application still runs after it was closed (no cause)
  read_held,          // an installed file still held by another program after the wait
  job_forbids_leaving,  // the application would take the setup with it when closed (no cause)
  // The install folder refused before anything is written (no cause); `subject` the folder or file.
  install_dir_not_given,
  install_dir_not_full_path,
  install_dir_too_long,
  install_dir_is_shell_folder,
  foreign_uninstaller,
  find_setup_file,         // the running setup's own file could not be named
  installed_file_lost,     // the executable was in place and then was gone (a scanner's quarantine)
  installed_file_changed,  // ... or had another size: `found` and `expected` bytes
  damaged_stream,          // the packed application's data is damaged; `subject` the decoder's words
  start_program,           // a program could not be started; `subject` the program
  task_ended,              // an unexpected exception; `subject` its text
  task_ended_unknown,      // ... that has none
  demo_write_file,         // the demo's simulated failure
  damaged_setup_file,      // the setup's payload cannot be read; `subject` the reader's words
  link_left,               // a link leading out of a folder being removed, left (a cause: see SystemCause)
  // The uninstaller's temporary copy, `subject`: could not be made, could not be started.
  prepare_uninstaller,
  start_uninstaller,
  // The window and the web-view runtime, ending the run before the page is ready.
  find_temporary_folder,   // (no subject)
  create_window,           // `subject` the window class
  runtime_not_registered,  // no runtime folder found (no subject, no cause)
  load_runtime,            // `subject` the runtime's DLL
  not_a_runtime,           // ... which lacks the runtime's entry point
  create_web_view_environment,
  create_web_view,
  connect_page,            // the view's handlers or the page's files could not be attached
  add_bridge,
  open_page,
  browser_ended,           // (no subject, no cause)
  page_process_ended,      // (no subject, no cause)
  load_page,               // `subject` the runtime's web error status
  page_not_ready,          // `subject` the seconds waited
  send_to_page,
  create_log,              // the log the command line asked for; `subject` its file (may be empty)
  service_account,         // started as an account no user signs in to; `subject` its name and SID (no cause)
  count_
};
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::count_);

struct Failure {
  // Made, moved and ended out of line: a failure passes through many functions,
  // and inlining its three texts' handling into each costs the image kilobytes.
  Failure();
  Failure(Action action, std::string subject, SystemCause cause = {}, std::uint64_t found = 0,
          std::uint64_t expected = 0);
  Failure(const Failure&);
  Failure(Failure&&) noexcept;
  Failure& operator=(const Failure&);
  Failure& operator=(Failure&&) noexcept;
  ~Failure();

  Action action = Action::count_;
  std::string subject;  // a path in display form, a registry key and value, or a reader's words
  SystemCause cause;
  std::uint64_t found = 0, expected = 0;  // sizes, for installed_file_changed
};

// The user's text in `language`; Turkish byte for byte as the screens have always shown it.
[[nodiscard]] std::string user_text(const Failure& failure, Language language = Language::turkish);
// The raw text table, one template per action in each language, for the tests.
[[nodiscard]] std::string_view failure_template(Action action, Language language);
// "could not write the registry value HKCU\\...: Windows error 5: Access is denied."
[[nodiscard]] std::string log_text(const Failure& failure);

// The setup's own refusal as the cause of a failure, worded as `action` in each language.
[[nodiscard]] SystemCause own_cause(Action action, std::string subject);

}  // namespace ks
