// The container and manifest reader must answer any block with a payload,
// no payload or an error text; never crash, never read past the block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "payload/container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private copy, so ASan sees any read beyond the block's end.
  const std::vector<std::uint8_t> block(data, data + size);
  const auto result = ks::read_payload_from(block);
  if (result && *result) {
    const auto& stream = (*result)->stream;
    if (stream.data() < block.data() || stream.data() + stream.size() > block.data() + block.size()) __builtin_trap();
  }
  return 0;
}
