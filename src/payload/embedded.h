#pragma once
#include "payload/container.h"

namespace ks {

// Reads the block linked into this executable (empty in a build without payload).
[[nodiscard]] PayloadResult read_payload();

}  // namespace ks
