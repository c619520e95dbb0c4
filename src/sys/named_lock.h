#pragma once
// A lock between the processes of one logon: a named object that exists while
// a process holds a handle to it. Older setups test only that it exists, so
// the lock stays that, and waiting for it means asking again.
#include <chrono>
#include <optional>

#include "sys/handle.h"

namespace ks {

// Takes the lock, waiting up to `limit` for its holder to let go; nothing
// when it is still held then. The lock is held while the handle lives.
[[nodiscard]] std::optional<unique_handle> take_named_lock(const wchar_t* name, std::chrono::milliseconds limit);

}  // namespace ks
