#pragma once
// The account this process runs as, read from its token.
#include <expected>
#include <string>

#include "core/failure.h"

namespace ks {

// The string form of the process token's user SID ("S-1-5-21-...-1001").
[[nodiscard]] std::expected<std::string, SystemCause> process_user_sid();

}  // namespace ks
