#include "payload/embedded.h"

// Defined by the generated assembly file that includes the container with .incbin.
extern "C" const std::uint8_t ks_payload_begin[];
extern "C" const std::uint8_t ks_payload_end[];

namespace ks {

PayloadResult read_payload() {
  return read_payload_from({ks_payload_begin, static_cast<size_t>(ks_payload_end - ks_payload_begin)});
}

}  // namespace ks
