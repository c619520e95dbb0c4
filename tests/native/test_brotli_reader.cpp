/*
 * Checks a chunked Brotli decoder and its decode-everything counterpart against streams the tests
 * compress themselves. Fixed-seed data goes through the encoder, then the reader hands it back a
 * buffer at a time until it reports zero bytes or an error. Shortened and foreign streams must end
 * in the error text "Invalid Data", not in a quiet end that would pass for complete output.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "payload/brotli_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The seed is fixed, so repeated calls give the same bytes. In each run of 251 positions the first
// 64 are random and the other 187 follow i % 7, which leaves about a quarter of the data
// incompressible.
Bytes sample_data(std::size_t size) {
  // Compressible but not trivial: the decoder must cross many input windows.
  std::mt19937 random(7);
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i % 251 < 64 ? random() : i % 7);
  return data;
}

Bytes compress(const Bytes& data) {
  Bytes out(BrotliEncoderMaxCompressedSize(data.size()) + 64);
  // Goes in as the room in out and comes back as the stream's real length, to which the buffer is
  // then cut.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, data.size(), data.data(), &size, out.data()));
  out.resize(size);
  return out;
}

// Reads to the end in chunks of `chunk` bytes; the error text when decoding fails.
std::expected<Bytes, std::string> read_all(std::span<const std::uint8_t> stream, std::size_t chunk) {
  ks::BrotliChunkReader reader(stream);
  Bytes buffer(chunk), out;
  while (true) {
    auto n = reader.read(buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    EXPECT_LE(*n, chunk);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

TEST(BrotliChunkReader, DecodesAcrossInputWindowsInBoundedChunks) {
  const Bytes data = sample_data(3'000'000);
  const Bytes stream = compress(data);
  ASSERT_GT(stream.size(), 2 * ks::BrotliChunkReader::kInputWindow);
  for (std::size_t chunk : {std::size_t{1000}, std::size_t{262144}}) {
    auto out = read_all(stream, chunk);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, data);
  }
}

TEST(BrotliChunkReader, EndOfStreamStaysEndAndTrailingBytesAreIgnored) {
  const Bytes data = sample_data(10'000);
  Bytes stream = compress(data);
  stream.insert(stream.end(), {'j', 'u', 'n', 'k'});
  ks::BrotliChunkReader reader(stream);
  Bytes buffer(20'000);
  // The buffer holds twice the data, so one read gives all 10,000 bytes. The fallbacks 0 and 99
  // differ from the expected counts, so an error cannot pass for a right answer.
  ASSERT_EQ(reader.read(buffer).value_or(0), data.size());
  EXPECT_EQ(reader.read(buffer).value_or(99), 0u);
  EXPECT_EQ(reader.read(buffer).value_or(99), 0u);
}

TEST(BrotliChunkReader, StreamCutShortAnywhereIsInvalidData) {
  const Bytes stream = compress(sample_data(400'000));
  // Keeping 0 bytes shows that an empty stream is an error and not empty output; keeping all but
  // the last byte shows that even the smallest cut is noticed.
  for (std::size_t keep : {std::size_t{0}, std::size_t{1}, stream.size() / 3, stream.size() - 1}) {
    auto out = read_all(std::span(stream).first(keep), 262144);
    ASSERT_FALSE(out) << "kept " << keep << " of " << stream.size();
    EXPECT_EQ(out.error(), "Invalid Data");
  }
}

// A full buffer is handed out before the decoder reads further: a reader that
// hashes on another thread gets work while the rest is decoded. So a stream
// cut late still gives its first chunks, and the cut shows only where it is.
TEST(BrotliChunkReader, HandsOutAFullBufferBeforeDecodingFurther) {
  const Bytes data = sample_data(3'000'000);
  const Bytes stream = compress(data);
  const std::span<const std::uint8_t> cut = std::span(stream).first(stream.size() * 3 / 4);
  ks::BrotliChunkReader reader(cut);
  Bytes buffer(262144);
  ASSERT_EQ(reader.read(buffer).value_or(0), buffer.size());
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin()));
  while (true) {
    auto n = reader.read(buffer);
    if (!n) {
      EXPECT_EQ(n.error(), "Invalid Data");
      break;
    }
    ASSERT_NE(*n, 0u) << "the cut stream ended without an error";
  }
}

TEST(BrotliChunkReader, ForeignBytesAreInvalidData) {
  const Bytes junk(5000, 0xFF);
  auto out = read_all(junk, 262144);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "Invalid Data");
}

TEST(DecodeWhole, GivesTheBytesOnlyWhenTheStreamHasExactlyTheSize) {
  const Bytes data = sample_data(70'000);
  const Bytes stream = compress(data);
  auto whole = ks::decode_whole(stream, data.size());
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(Bytes(whole->begin(), whole->end()), data);
  // A wrong size fails in both directions: for 70,000 bytes, 69,999 and 70,001 are refused just as
  // 0 is.
  for (std::size_t size : {std::size_t{0}, data.size() - 1, data.size() + 1}) {
    auto wrong = ks::decode_whole(stream, size);
    ASSERT_FALSE(wrong) << "size " << size;
    EXPECT_EQ(wrong.error(), "Invalid Data");
  }
  EXPECT_FALSE(ks::decode_whole(std::span(stream).first(stream.size() / 2), data.size()));
}

}  // namespace
