// Waits for a process of the same Wine prefix to end and prints its exit
// status: the tests learn how a setup started by another process (the
// uninstaller's temporary copy) ended.
//   ks-process-status <pid>
// Exit status 0 once printed, 2 on a bad command line, 3 when the process cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const DWORD pid = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return 3;
  WaitForSingleObject(process, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  CloseHandle(process);
  std::printf("%lu\n", static_cast<unsigned long>(status));
  return 0;
}
