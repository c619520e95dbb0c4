#pragma once
// Libraries of the system that are not on its known-library list (bcrypt,
// dwmapi) are never imported: the loader resolves imports before any of our
// code runs and looks in the program's own folder first, and a download folder
// can hold anything. They are loaded on first use, from the system folder alone.
#include <windows.h>

namespace ks {

// The function `name` of `library` in the system folder; null when either is missing.
FARPROC system_function(const wchar_t* library, const char* name);

// The same, typed like its declaration: system_function_as<decltype(&DwmFlush)>(L"dwmapi.dll", "DwmFlush").
template <typename Pointer>
Pointer system_function_as(const wchar_t* library, const char* name) {
  return reinterpret_cast<Pointer>(reinterpret_cast<void*>(system_function(library, name)));
}

}  // namespace ks
