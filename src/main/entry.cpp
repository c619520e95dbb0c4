// The setup program's entry point: a windowed program with no console.
#include <windows.h>

#include "main/startup.h"
#include "sys/process.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // First of all: libraries come from the system folder only, never from the
  // folder the setup was started from (a download folder can hold anything).
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  const ks::ExitStatus status = ks::run_startup(ks::command_line_arguments());
  ExitProcess(static_cast<UINT>(status));
}
