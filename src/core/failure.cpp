#include "core/failure.h"

#include <cstdio>

#include "core/texts.h"

namespace ks {
namespace {

std::string hex_code(std::uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

}  // namespace

std::string shown_text(const SystemCause& cause) {
  switch (cause.kind) {
    case SystemCause::Kind::win32:
      return cause.message + " (os error " + std::to_string(cause.code) + ")";
    case SystemCause::Kind::hresult:
      return cause.message.empty() ? hex_code(cause.code) : cause.message + " (" + hex_code(cause.code) + ")";
    case SystemCause::Kind::none:
      break;
  }
  return cause.message;
}

std::string log_text(const SystemCause& cause) {
  const std::string& message = cause.english_message.empty() ? cause.message : cause.english_message;
  std::string head;
  switch (cause.kind) {
    case SystemCause::Kind::win32:
      head = "Windows error " + std::to_string(cause.code) + " (" + hex_code(cause.code) + ")";
      break;
    case SystemCause::Kind::hresult:
      head = "HRESULT " + hex_code(cause.code);
      break;
    case SystemCause::Kind::none:
      return message;
  }
  return message.empty() ? head : head + ": " + message;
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
  return doing + failure.subject + ": " + log_text(failure.cause);
}

}  // namespace ks
