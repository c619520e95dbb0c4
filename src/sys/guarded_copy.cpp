#include "sys/guarded_copy.h"

#include <windows.h>
#include <winternl.h>


// The copy is a leaf routine of our own in assembly, so that a failed load can
// resume at a known point: it keeps everything in volatile registers and never
// touches the stack, so jumping from a faulting load to its recovery point
// skips no frame, destructor or lock. The vectored handler runs before any
// unwinding is looked for, and it recognises only the routine's two loads, so
// every other fault (one writing the destination included) still goes on to
// the process's handlers. setjmp/longjmp out of a handler would instead cross
// frames that x64 unwinding knows nothing of.
asm(R"(
    .text
    .p2align 4
    .globl ks_guarded_copy
ks_guarded_copy:
    xorl %eax, %eax
    cmpq $8, %r8
    jb 2f
    .globl ks_guarded_copy_load8
ks_guarded_copy_load8:
1:  movq (%rdx), %r9
    movq %r9, (%rcx)
    addq $8, %rdx
    addq $8, %rcx
    subq $8, %r8
    cmpq $8, %r8
    jae 1b
2:  testq %r8, %r8
    jz 4f
    .globl ks_guarded_copy_load1
ks_guarded_copy_load1:
3:  movb (%rdx), %r9b
    movb %r9b, (%rcx)
    incq %rdx
    incq %rcx
    decq %r8
    jnz 3b
4:  ret
    .globl ks_guarded_copy_recover
ks_guarded_copy_recover:
    ret
)");

// Labels inside the routine, declared as functions so their addresses are taken directly.
extern "C" void ks_guarded_copy_load8(), ks_guarded_copy_load1(), ks_guarded_copy_recover();

namespace ks {
namespace {

LONG CALLBACK on_failed_read(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  CONTEXT& context = *info->ContextRecord;
  if (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR && record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
    return EXCEPTION_CONTINUE_SEARCH;
  if (context.Rip != reinterpret_cast<DWORD64>(ks_guarded_copy_load8) &&
      context.Rip != reinterpret_cast<DWORD64>(ks_guarded_copy_load1))
    return EXCEPTION_CONTINUE_SEARCH;
  // An in-page error carries the status of the read that failed beneath it.
  const bool underlying = record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR && record.NumberParameters >= 3 &&
                          record.ExceptionInformation[2] != 0;
  context.Rax = RtlNtStatusToDosError(underlying ? static_cast<NTSTATUS>(record.ExceptionInformation[2])
                                                 : static_cast<NTSTATUS>(record.ExceptionCode));
  context.Rip = reinterpret_cast<DWORD64>(ks_guarded_copy_recover);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void catch_failed_copies() noexcept {
  // Added once and kept: it lets every fault but the routine's own pass.
  static void* handler = nullptr;
  if (!handler) handler = AddVectoredExceptionHandler(1, on_failed_read);
}

}  // namespace ks
