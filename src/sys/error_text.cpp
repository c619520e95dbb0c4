#include "sys/error_text.h"

#include "core/wide.h"
#include "sys/handle.h"

namespace ks {
namespace {

std::string system_message(DWORD code, DWORD language) {
  wchar_t* buffer = nullptr;
  // Inserts are ignored because no arguments are passed: a message containing %1 would otherwise
  // fail. A code without a message gives an empty string.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const unique_localmem<wchar_t> owned(buffer);
  if (length == 0 || !buffer) return {};
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return from_wide(text);
}

SystemCause cause_of(SystemCause::Kind kind, DWORD code) {
  SystemCause cause{kind, code, system_message(code, 0), {}};
  // The log is read by whoever supports the machine: English, where the system has it.
  std::string english = system_message(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  // Stays empty when both lookups agree, as on an English system.
  if (english != cause.message) cause.english_message = std::move(english);
  return cause;
}

}  // namespace

SystemCause os_cause(DWORD code) { return cause_of(SystemCause::Kind::win32, code); }
// Call this right after the failure: another system call may replace the thread's last error.
SystemCause last_os_cause() { return os_cause(GetLastError()); }
SystemCause hresult_cause(HRESULT hr) { return cause_of(SystemCause::Kind::hresult, static_cast<DWORD>(hr)); }

// The system's words in its own language only: every screen language shows the same.
std::string os_error_text(DWORD code) {
  return shown_text(SystemCause{SystemCause::Kind::win32, code, system_message(code, 0), {}}, Language::english);
}

std::string last_os_error_text() { return os_error_text(GetLastError()); }

std::string hresult_text(HRESULT hr) {
  return shown_text(SystemCause{SystemCause::Kind::hresult, static_cast<DWORD>(hr), system_message(static_cast<DWORD>(hr), 0), {}},
                    Language::english);
}

}  // namespace ks
