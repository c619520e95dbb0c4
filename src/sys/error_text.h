#pragma once
// The one place where system error codes become text: the user's, in the
// system's own words, and the log's, in English.
#include <windows.h>

#include <string>

#include "core/failure.h"

namespace ks {

[[nodiscard]] SystemCause os_cause(DWORD code);
[[nodiscard]] SystemCause last_os_cause();
[[nodiscard]] SystemCause hresult_cause(HRESULT hr);

// "{system message} (os error N)"
std::string os_error_text(DWORD code);
std::string last_os_error_text();
// "{system message} (0xXXXXXXXX)", or "0xXXXXXXXX" alone when the system has no message.
std::string hresult_text(HRESULT hr);

}  // namespace ks
