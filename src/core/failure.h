#pragma once
// A failure as a value: what was being done, on what, and the system's cause.
// The user's text (Turkish, exactly as the screens and boxes show it) and the
// log's line (English) are both made from it, where each is needed.
#include <cstdint>
#include <string>

namespace ks {

// The system's side of a failure: its code and its message, in the user's
// language as the system words it and in English for the log.
struct SystemCause {
  enum class Kind : std::uint8_t { none, win32, hresult };
  Kind kind = Kind::none;
  std::uint32_t code = 0;
  std::string message;          // may be empty: the system has no words for the code
  std::string english_message;  // empty: the same as `message`
};

// "{message} (os error N)", "{message} (0xXXXXXXXX)" or "0xXXXXXXXX": the form the user sees.
[[nodiscard]] std::string shown_text(const SystemCause& cause);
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
};

struct Failure {
  Action action;
  std::string subject;  // a path in display form, or a registry key and value
  SystemCause cause;
};

// The user's Turkish text, byte for byte the one the catalogue makes.
[[nodiscard]] std::string user_text(const Failure& failure);
// "could not write the registry value HKCU\\...: Windows error 5: Access is denied."
[[nodiscard]] std::string log_text(const Failure& failure);

}  // namespace ks
