#pragma once
// The system's slim lock: std::mutex reports a failure to lock by throwing,
// which links the runtime's system_error machinery (8 KB) into a setup that
// reports failures as values.
#include <windows.h>

namespace ks {

class SlimLock {
 public:
  void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
  void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace ks
