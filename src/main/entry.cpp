// The setup program's entry point: a windowed program with no console.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "main/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::u16string> args;
  for (int i = 1; argv && i < count; ++i) {
    const std::wstring arg(argv[i]);
    args.emplace_back(arg.begin(), arg.end());
  }
  if (argv) LocalFree(argv);
  const int status = ks::run_startup(args);
  ExitProcess(static_cast<UINT>(status));
}
