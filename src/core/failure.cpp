#include "core/failure.h"

#include "core/log_part.h"
#include "core/texts.h"

namespace ks {

std::string shown_text(const SystemCause& cause) {
  switch (cause.kind) {
    case SystemCause::Kind::win32:
      return join_log_parts({cause.message, " (os error ", cause.code, ")"});
    case SystemCause::Kind::hresult:
      if (cause.message.empty()) return join_log_parts({LogPart::hex(cause.code)});
      return join_log_parts({cause.message, " (", LogPart::hex(cause.code), ")"});
    case SystemCause::Kind::none:
      break;
  }
  return cause.message;
}

std::string log_text(const SystemCause& cause) {
  const std::string& message = cause.english_message.empty() ? cause.message : cause.english_message;
  if (cause.kind == SystemCause::Kind::none) return message;
  const char* separator = message.empty() ? "" : ": ";
  if (cause.kind == SystemCause::Kind::win32)
    return join_log_parts(
        {"Windows error ", cause.code, " (", LogPart::hex(cause.code), ")", separator, message});
  return join_log_parts({"HRESULT ", LogPart::hex(cause.code), separator, message});
}

std::string user_text(const Failure& failure) {
  const std::string error = shown_text(failure.cause);
  switch (failure.action) {
    case Action::create_folder: return cannot_create_folder(failure.subject, error);
    case Action::write_file: return cannot_write(failure.subject, error);
    case Action::replace_file: return cannot_replace(failure.subject, error);
    case Action::delete_file: return cannot_delete(failure.subject, error);
    case Action::delete_data: return cannot_delete_data(failure.subject, error);
    case Action::create_shortcut: return cannot_create_shortcut(failure.subject, error);
    case Action::write_registry: return cannot_write_registry(error);
    case Action::find_known_folder: return known_folder_not_found(failure.subject, error);
    case Action::unpack: return path_error(failure.subject, error);
    case Action::verify_unpacked: return incomplete_download();
    case Action::read_setup: return setup_not_readable(error);
    case Action::close_app: return app_not_closed();
    case Action::read_held: return file_held(failure.subject, error);
    case Action::job_forbids_leaving: return job_forbids_leaving();
    case Action::install_dir_not_given: return install_dir_not_given();
    case Action::install_dir_not_full_path: return install_dir_not_full_path(failure.subject);
    case Action::install_dir_too_long: return install_dir_too_long(failure.subject);
    case Action::install_dir_is_shell_folder: return install_dir_is_shell_folder(failure.subject);
    case Action::foreign_uninstaller: return foreign_uninstaller(failure.subject);
  }
  return error;
}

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
  }
  if (failure.cause.kind == SystemCause::Kind::none && failure.cause.message.empty())
    return join_log_parts({doing, failure.subject});
  return join_log_parts({doing, failure.subject, ": ", log_text(failure.cause)});
}

}  // namespace ks
