// The setup program's entry point: a windowed program with no console.
#include <windows.h>

#include <cxxabi.h>

#include <cstdlib>

#include "main/startup.h"
#include "sys/process.h"

// Replaces the runtime's default for std::terminate, which prints the
// exception's type name and so links a name demangler (about 45 KB) into a
// program that has no console to print to; both end the process by abort.
void __gnu_cxx::__verbose_terminate_handler() { std::abort(); }

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // First of all: libraries come from the system folder only, never from the
  // folder the setup was started from (a download folder can hold anything).
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  const ks::ExitStatus status = ks::run_startup(ks::command_line_arguments());
  ExitProcess(static_cast<UINT>(status));
}
