#include "sys/named_lock.h"

#include <windows.h>

#include <thread>

namespace ks {

std::optional<unique_handle> take_named_lock(const wchar_t* name, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    unique_handle lock(CreateMutexW(nullptr, FALSE, name));
    // No handle at all (the name taken by another kind of object) counts as held.
    if (lock && GetLastError() != ERROR_ALREADY_EXISTS) return lock;
    // Our own handle would keep the object alive: let go of it between tries.
    lock.reset();
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

}  // namespace ks
