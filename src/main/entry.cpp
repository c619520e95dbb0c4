// The setup program's entry point: a windowed program with no console.
#include <windows.h>

#include "main/startup.h"
#include "sys/process.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const int status = ks::run_startup(ks::command_line_arguments());
  ExitProcess(static_cast<UINT>(status));
}
