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
  }
  return join_log_parts({doing, failure.subject, ": ", log_text(failure.cause)});
}

}  // namespace ks
