/*
 * Turns a failure into two kinds of text: one for the user, filled into a template of the chosen
 * language, and one for the log, in fixed English wording. Each kind has a function for the whole
 * failure and one for its cause, and the first calls the second. A cause may itself stand for one
 * of the program's own failures; it is then unpacked and sent back through the function for whole
 * failures, so the two levels call each other.
 */
#include "core/failure.h"

#include "core/log_part.h"

namespace ks {

SystemCause::SystemCause() = default;
// Inside each initialiser's parentheses the name means the parameter, not the member. The texts
// arrive by value and are moved on, so a caller's temporary is not copied.
SystemCause::SystemCause(Kind kind, std::uint32_t code, std::string message, std::string english_message)
    : kind(kind), code(code), message(std::move(message)), english_message(std::move(english_message)) {}
SystemCause::SystemCause(const SystemCause&) = default;
SystemCause::SystemCause(SystemCause&&) noexcept = default;
SystemCause& SystemCause::operator=(const SystemCause&) = default;
SystemCause& SystemCause::operator=(SystemCause&&) noexcept = default;
SystemCause::~SystemCause() = default;

Failure::Failure() = default;
Failure::Failure(Action action, std::string subject, SystemCause cause, std::uint64_t found, std::uint64_t expected)
    : action(action), subject(std::move(subject)), cause(std::move(cause)), found(found), expected(expected) {}
Failure::Failure(const Failure&) = default;
Failure::Failure(Failure&&) noexcept = default;
Failure& Failure::operator=(const Failure&) = default;
Failure& Failure::operator=(Failure&&) noexcept = default;
Failure::~Failure() = default;

// Packs a failure into a cause: the action travels as the code and the subject as the message. The
// two numbers of a failure have no place here and do not travel along.
SystemCause own_cause(Action action, std::string subject) {
  return {SystemCause::Kind::own, static_cast<std::uint32_t>(action), std::move(subject)};
}

namespace {

// The reverse of own_cause. Only valid for a cause of kind own, as any other kind's code is a
// system error number and not an action.
Failure own_failure(const SystemCause& cause) { return {static_cast<Action>(cause.code), cause.message}; }

}  // namespace

std::string shown_text(const SystemCause& cause, Language language) {
  // The English message is optional: without one, English readers get the main message. The log's
  // version below prefers English whatever the user's language.
  const std::string& message =
      language == Language::english && !cause.english_message.empty() ? cause.english_message : cause.message;
  switch (cause.kind) {
    case SystemCause::Kind::win32:
      // Code 5 with the message "Access is denied" reads "Access is denied (os error 5)".
      return join_log_parts({message, " (os error ", cause.code, ")"});
    case SystemCause::Kind::hresult:
      // With no message the code stands alone, without the parentheses that would follow an empty
      // text.
      if (message.empty()) return join_log_parts({LogPart::hex(cause.code)});
      return join_log_parts({message, " (", LogPart::hex(cause.code), ")"});
    case SystemCause::Kind::own:
      return user_text(own_failure(cause), language);
    case SystemCause::Kind::none:
      break;
  }
  return message;
}

std::string log_text(const SystemCause& cause) {
  // Must come before a message is picked, because for this kind the message field holds a subject
  // and not a description.
  if (cause.kind == SystemCause::Kind::own) return log_text(own_failure(cause));
  const std::string& message = cause.english_message.empty() ? cause.message : cause.english_message;
  if (cause.kind == SystemCause::Kind::none) return message;
  // Leaves no dangling colon after the code when the system had no message for it.
  const char* separator = message.empty() ? "" : ": ";
  if (cause.kind == SystemCause::Kind::win32)
    return join_log_parts(
        {"Windows error ", cause.code, " (", LogPart::hex(cause.code), ")", separator, message});
  // Only the hresult kind is left here, the others having returned above. In the log the code
  // leads and the message follows, the other way round from the user's text.
  return join_log_parts({"HRESULT ", LogPart::hex(cause.code), separator, message});
}

// Copies the template piece by piece and puts a value in place of each name in braces. With the
// subject "a.txt", a template "Cannot write {subject}." becomes "Cannot write a.txt."
std::string user_text(const Failure& failure, Language language) {
  const std::string_view words = failure_template(failure.action, language);
  std::string text;
  for (std::size_t at = 0; at < words.size();) {
    const std::size_t open = words.find('{', at);
    // Without an opening brace this is npos as well, so the one test below covers both a template
    // with no more names and a brace that is never closed; the rest is then copied as it stands.
    const std::size_t close = open == std::string_view::npos ? open : words.find('}', open);
    if (close == std::string_view::npos) {
      text += words.substr(at);
      break;
    }
    text += words.substr(at, open - at);
    const std::string_view name = words.substr(open + 1, close - open - 1);
    // A name that is none of these four vanishes together with its braces. Values go straight to
    // the result and are not scanned again, so a brace in a file's path stays as it is.
    if (name == "subject") text += failure.subject;
    else if (name == "error") text += shown_text(failure.cause, language);
    else if (name == "found") text += std::to_string(failure.found);
    else if (name == "expected") text += std::to_string(failure.expected);
    at = close + 1;
  }
  return text;
}

// Most actions only choose the words that go before the subject, and the end of the function joins
// them. Those words therefore end in a space, or a colon and a space, where a subject is to
// follow, and in neither where the sentence is complete without one.
std::string log_text(const Failure& failure) {
  const char* doing = "";
  switch (failure.action) {
    case Action::create_folder: doing = "could not create the folder "; break;
    case Action::write_file: doing = "could not write "; break;
    case Action::replace_file: doing = "could not replace "; break;
    case Action::delete_file: doing = "could not delete "; break;
    case Action::delete_data: doing = "could not delete the data folder "; break;
    case Action::create_shortcut: doing = "could not write the shortcut "; break;
    case Action::write_registry: doing = "could not write the registry value "; break;
    case Action::find_known_folder: doing = "could not find the known folder "; break;
    case Action::unpack: doing = "could not unpack into "; break;
    case Action::verify_unpacked: doing = "the unpacked file is not the one the manifest names: "; break;
    case Action::read_setup: doing = "could not read the setup file"; break;
    case Action::close_app: doing = "the application did not close: "; break;
    case Action::read_held: doing = "could not read, held by another program: "; break;
    case Action::job_forbids_leaving:
      doing = "the application was not closed: this setup runs in its job, which forbids leaving it, and would end with it: ";
      break;
    case Action::install_dir_not_given: doing = "install folder refused: none was given"; break;
    case Action::install_dir_not_full_path: doing = "install folder refused: not a full path: "; break;
    case Action::install_dir_too_long:
      doing = "install folder refused: a file in it would be longer than programs can open: ";
      break;
    case Action::install_dir_is_shell_folder:
      doing = "install folder refused: a known folder of the shell, a folder above one or a drive: ";
      break;
    case Action::foreign_uninstaller: doing = "install folder refused: the uninstaller is another product's: "; break;
    case Action::find_setup_file: doing = "could not name the setup's own file"; break;
    case Action::installed_file_lost: doing = "the executable could not be read back after it was put in place: "; break;
    case Action::installed_file_changed:
      // Returns at once because the sentence also needs both sizes; the cause is not written for
      // this action.
      return join_log_parts({"the executable changed after it was put in place: ", failure.subject, ": ",
                             failure.found, " bytes, expected ", failure.expected});
    case Action::damaged_stream: doing = "the packed application is damaged: "; break;
    case Action::start_program: doing = "could not start "; break;
    case Action::task_ended: doing = "the task ended by an unexpected exception: "; break;
    case Action::task_ended_unknown: doing = "the task ended by an unexpected exception"; break;
    case Action::demo_write_file: doing = "demo: simulated failure to write "; break;
    case Action::damaged_setup_file: doing = "the setup file is damaged: "; break;
    case Action::link_left: doing = "a link that leads outside the folder is left: "; break;
    case Action::prepare_uninstaller: doing = "could not copy the uninstaller to "; break;
    case Action::start_uninstaller: doing = "could not start the uninstaller's copy "; break;
    case Action::find_temporary_folder: doing = "could not find the temporary folder"; break;
    case Action::create_window: doing = "could not create the window of class "; break;
    case Action::runtime_not_registered: doing = "no WebView2 runtime folder is registered or installed"; break;
    case Action::load_runtime: doing = "could not load the WebView2 runtime "; break;
    case Action::not_a_runtime: doing = "not a WebView2 runtime (no entry point): "; break;
    case Action::create_web_view_environment: doing = "could not create the WebView2 environment"; break;
    case Action::create_web_view: doing = "could not create the WebView2 controller or view"; break;
    case Action::connect_page: doing = "could not attach the page's handlers to the view"; break;
    case Action::add_bridge: doing = "could not add the bridge script"; break;
    case Action::open_page: doing = "could not navigate to the page"; break;
    case Action::browser_ended: doing = "the WebView2 browser process ended"; break;
    case Action::page_process_ended: doing = "the page's renderer process ended"; break;
    case Action::load_page: doing = "the page did not load, web error status "; break;
    case Action::page_not_ready:
      // The subject, a number of seconds here, stands in the middle of the sentence, so the common
      // ending below would not fit.
      return join_log_parts({"the page was not ready within ", failure.subject, " seconds"});
    case Action::send_to_page: doing = "could not post a message to the page"; break;
    case Action::create_log: doing = "could not create the log file "; break;
    case Action::service_account:
      return join_log_parts({"refused: this per-user setup was started as ", failure.subject,
                             ", an account no user signs in to; it must run as the user (Intune: install behavior "
                             "\"User\"; Configuration Manager: \"Install for user\"; a scheduled task: run as the user)"});
    // Not a real failure; it leaves the opening words empty. As the switch has no default label, a
    // compiler that warns about unhandled enumerators can point at a newly added action.
    case Action::count_: break;
  }
  // The cause is left out only when it has neither a kind nor a message. The demo's failure has no
  // kind but does have a message, so its line still ends in ": Access is denied".
  if (failure.cause.kind == SystemCause::Kind::none && failure.cause.message.empty())
    return join_log_parts({doing, failure.subject});
  return join_log_parts({doing, failure.subject, ": ", log_text(failure.cause)});
}

}  // namespace ks
