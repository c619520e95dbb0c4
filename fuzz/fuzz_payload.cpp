// The container and manifest reader must answer any block with a payload,
// no payload or an error text; never crash, never read past the block. The
// install record's reader gets the same bytes: it reads what a disk holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "payload/container.h"
#include "payload/install_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private copy, so ASan sees any read beyond the block's end.
  const std::vector<std::uint8_t> block(data, data + size);
  const auto result = ks::read_payload_from(block);
  if (result && *result) {
    const auto& stream = (*result)->stream;
    if (stream.data() < block.data() || stream.data() + stream.size() > block.data() + block.size()) __builtin_trap();
    // Every file's range lies in the content the streams decode to.
    for (const ks::TreeFile& file : (*result)->files)
      if (file.at > (*result)->content_size || file.size > (*result)->content_size - file.at) __builtin_trap();
  }
  if (const auto record = ks::parse_record({reinterpret_cast<const char*>(data), size}))
    if (!ks::parse_record(ks::record_text(*record))) __builtin_trap();  // what is written reads back
  return 0;
}
