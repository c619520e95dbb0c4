#include "sys/system_library.h"

namespace ks {

FARPROC system_function(const wchar_t* library, const char* name) {
  // Never freed: the functions are kept for the life of the process.
  const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace ks
