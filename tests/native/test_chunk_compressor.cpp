// The packer's chunked compression: independent streams that decode back to
// the content, the same bytes on any number of threads, a window no larger
// than the chunk needs, and the stop past the size limit.
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chunk_compressor.h"
#include "tool_io.h"

namespace {

using ks_tools::compress_chunks;

constexpr std::size_t kChunk = 65536;

// Text-like runs between stretches of noise, so that streams differ in length
// and a chunk's matches would reach into its neighbours if they could.
std::vector<std::uint8_t> content_of(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  const std::string words = "kayıt envanter depo ürün sayım ";
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = (i / 5000) % 3 == 2 ? static_cast<std::uint8_t>(state >> 24)
                                   : static_cast<std::uint8_t>(words[(i + (state >> 30)) % words.size()]);
  }
  return bytes;
}

// The stream decoded whole; empty unless it ends exactly at its last byte,
// since the container puts the next stream right after it.
std::optional<std::vector<std::uint8_t>> decode_exactly(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  std::vector<std::uint8_t> out(size + 1);  // a byte more, to see a stream that runs longer
  std::size_t available_in = stream.size(), available_out = out.size();
  const std::uint8_t* next_in = stream.data();
  std::uint8_t* next_out = out.data();
  const auto result =
      BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || out.size() - available_out != size)
    return std::nullopt;
  out.resize(size);
  return out;
}

// The window a stream declares in its first bits (RFC 7932, 9.1).
int declared_window_bits(const std::vector<std::uint8_t>& stream) {
  std::uint32_t bits = stream.at(0) | (stream.size() > 1 ? stream[1] << 8 : 0);
  if ((bits & 1) == 0) return 16;
  if (const int n = (bits >> 1) & 7) return 17 + n;
  const int m = (bits >> 4) & 7;
  return m ? 8 + m : 17;
}

TEST(ChunkCompressor, StreamsDecodeOneByOneToTheirChunksOfTheContent) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 777}) {
    SCOPED_TRACE(size);
    const auto content = content_of(size);
    const auto streams = compress_chunks(content, kChunk);
    ASSERT_EQ(streams.size(), (size + kChunk - 1) / kChunk);
    std::vector<std::uint8_t> decoded;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const std::size_t piece = std::min(kChunk, size - i * kChunk);
      const auto chunk = decode_exactly(streams[i], piece);
      ASSERT_TRUE(chunk) << "stream " << i;
      decoded.insert(decoded.end(), chunk->begin(), chunk->end());
      EXPECT_EQ(declared_window_bits(streams[i]), 16) << "stream " << i;
    }
    EXPECT_EQ(decoded, content);
  }
}

TEST(ChunkCompressor, TheSameBytesOnOneThreadAndOnMany) {
  const auto content = content_of(7 * kChunk + 99);
  const auto one = compress_chunks(content, kChunk, {.threads = 1});
  EXPECT_EQ(compress_chunks(content, kChunk, {.threads = 3}), one);
  EXPECT_EQ(compress_chunks(content, kChunk, {.threads = 16}), one);
  EXPECT_EQ(compress_chunks(content, kChunk), one);
}

TEST(ChunkCompressor, WindowCoversTheChunkUpToTheSetupsMemoryBound) {
  const struct {
    std::size_t chunk;
    int bits;
  } cases[] = {{1, 10}, {1024, 10}, {1025, 11}, {4 << 20, 22}, {(4 << 20) + 1, 23}, {16 << 20, 24}, {64 << 20, 24}};
  for (const auto& c : cases) EXPECT_EQ(ks_tools::chunk_window_bits(c.chunk), c.bits) << c.chunk;
  // What the stream declares is what the decoder allocates.
  const auto content = content_of(5000);
  EXPECT_EQ(declared_window_bits(compress_chunks(content, 1500)[0]), 11);
}

TEST(ChunkCompressor, ChunkSizeIsTheFewestEqualStreamsOfAtMost16MiB) {
  constexpr std::size_t MiB = 1 << 20;
  const struct {
    std::size_t size, chunk;
  } cases[] = {{0, MiB},          {1, MiB},           {10 * MiB, 10 * MiB},      {16 * MiB, 16 * MiB},
               {16 * MiB + 1, 9 * MiB}, {48 * MiB, 16 * MiB}, {66 * MiB + 5, 14 * MiB}, {100 * MiB, 15 * MiB}};
  for (const auto& c : cases) EXPECT_EQ(ks_tools::chunk_size_for(c.size), c.chunk) << c.size;
}

TEST(ChunkCompressor, StopsPastTheLimitAndTellsProgressToTheEnd) {
  const auto content = content_of(6 * kChunk);
  std::size_t last_done = 0, calls = 0;
  const auto streams = compress_chunks(content, kChunk, {.threads = 2, .progress = [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, content.size());
    EXPECT_GT(done, last_done);
    last_done = done;
    ++calls;
  }});
  EXPECT_EQ(last_done, content.size());
  EXPECT_EQ(calls, streams.size());
  std::size_t compressed = 0;
  for (const auto& stream : streams) compressed += stream.size();
  EXPECT_THROW((void)compress_chunks(content, kChunk, {.threads = 2, .output_limit = compressed - 1}),
               ks_tools::CompressedTooLarge);
  EXPECT_NO_THROW((void)compress_chunks(content, kChunk, {.threads = 2, .output_limit = compressed}));
}

}  // namespace
