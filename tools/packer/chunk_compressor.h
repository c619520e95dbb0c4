#pragma once
// The payload's content as independent Brotli streams of a fixed decoded
// size, compressed on every core: each stream can be decoded on its own
// thread, and packing takes the time of the chunks over the cores rather
// than of the whole on one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ks_tools {

struct ChunkCompression {
  unsigned threads = 0;  // 0: one per core
  // Thrown past this many compressed bytes (CompressedTooLarge), counted over
  // the chunks finished so far: a payload the setup could never load stops
  // early instead of after minutes on every core.
  std::size_t output_limit = SIZE_MAX;
  // Told of the decoded bytes done as each chunk finishes, from one thread at a time.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// The packer's chunk for a content of `size` bytes: the fewest streams of at
// most 16 MiB, Brotli's largest window, of equal size (in whole MiB) so that
// they keep the cores equally busy. Each stream that starts afresh costs about
// 1% in size on program code, while packing takes the time of the longest
// chunk: 16 MiB packs a 48 MB application in about 2.4x a solid LZMA
// archive's time (24 MiB: past 3x) at 1.11x its setup's size (solid: 1.09x,
// but 6.4x the time). A decoding thread needs one window, as today's single
// stream does. Depends on the size alone, never on the machine.
[[nodiscard]] std::size_t chunk_size_for(std::size_t size);

// The Brotli window, as bits, for streams of `chunk` decoded bytes: the
// smallest that reaches back over the whole chunk, and never more than the
// 16 MiB that bounds the setup's memory while unpacking.
[[nodiscard]] int chunk_window_bits(std::size_t chunk);

// `content` cut into chunks of `chunk` bytes (the last one shorter; none for
// empty content), each compressed on its own at the best quality. The same
// content and chunk size give the same bytes whatever the number of threads.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> compress_chunks(std::span<const std::uint8_t> content,
                                                                     std::size_t chunk,
                                                                     const ChunkCompression& how = {});

}  // namespace ks_tools
