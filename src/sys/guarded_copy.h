#pragma once
// Copies out of memory that may fail to read: a mapped image whose pages come
// from a share or a stick that went away. Such a read raises an exception
// rather than returning an error; here it becomes an error code instead of a crash.
#include <cstddef>
#include <cstdint>

namespace ks {

// Copies `count` bytes. Returns 0, or the Win32 error of the failed read (the
// in-page error's underlying cause, or ERROR_NOACCESS) with `to` partly
// written. Faults are caught once `catch_failed_copies` has been called.
[[nodiscard]] std::uint32_t guarded_copy(std::uint8_t* to, const std::uint8_t* from, std::size_t count) noexcept
    asm("ks_guarded_copy");

// Installs, once for the process, the handler that turns a failed read of
// `guarded_copy`'s source into its error; every other fault passes it by.
void catch_failed_copies() noexcept;

}  // namespace ks
