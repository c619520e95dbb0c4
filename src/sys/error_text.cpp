#include "sys/error_text.h"

#include <cstdio>

#include "sys/handle.h"
#include "sys/wide.h"

namespace ks {
namespace {

std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const unique_localmem<wchar_t> owned(buffer);
  if (length == 0 || !buffer) return {};
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return from_wide(text);
}

}  // namespace

std::string os_error_text(DWORD code) {
  return system_message(code) + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text() { return os_error_text(GetLastError()); }

std::string hresult_text(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  const std::string message = system_message(static_cast<DWORD>(hr));
  return message.empty() ? std::string(code) : message + " (" + code + ")";
}

}  // namespace ks
