// Coverage builds only: the setup ends through ExitProcess, which skips the
// run-time library's exit handlers and with them the writing of the line
// counts. The link wraps the import so the counts are written first.
#include <windows.h>

extern "C" void __gcov_dump();
extern "C" void(WINAPI* __real___imp_ExitProcess)(UINT);

namespace {
[[noreturn]] void WINAPI exit_after_writing_counts(UINT status) {
  __gcov_dump();
  __real___imp_ExitProcess(status);
  __builtin_unreachable();
}
}  // namespace

extern "C" {
// The linker sends every call of the imported ExitProcess through this pointer.
void(WINAPI* __wrap___imp_ExitProcess)(UINT) = exit_after_writing_counts;
}
