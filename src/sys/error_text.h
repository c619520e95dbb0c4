#pragma once
// The one place where system error codes become the user's text.
#include <windows.h>

#include <string>

namespace ks {

// "{system message} (os error N)"
std::string os_error_text(DWORD code);
std::string last_os_error_text();
// "{system message} (0xXXXXXXXX)", or "0xXXXXXXXX" alone when the system has no message.
std::string hresult_text(HRESULT hr);

}  // namespace ks
