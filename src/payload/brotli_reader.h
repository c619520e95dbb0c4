#pragma once
// Decodes a Brotli stream that lies in memory, chunk by chunk, so that the
// decoded data is never held whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

struct BrotliDecoderStateStruct;

namespace ks {

class BrotliChunkReader {
 public:
  // The decoder is handed the stream in windows of this many bytes.
  static constexpr std::size_t kInputWindow = 65536;

  // Copies a window of the stream into the reader's buffer: 0, or the error
  // of a read of the stream's memory that failed.
  using StreamCopy = std::uint32_t (*)(std::uint8_t* to, const std::uint8_t* from, std::size_t count) noexcept;

  // The stream is copied a window at a time into the reader's own buffer, by
  // `copy` when given, so that a stream in memory that may fail to read is
  // touched in one place.
  explicit BrotliChunkReader(std::span<const std::uint8_t> stream, StreamCopy copy = nullptr);

  // Fills `out` as far as the stream allows and returns the number of bytes;
  // 0 once the stream has ended (bytes after its end are never looked at).
  // Error: the decoder's description of the fault, also for a stream cut short.
  [[nodiscard]] std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out);

  // Not 0 when the last read failed because the stream itself could not be
  // read, not because it is damaged (the error text is the same): the copy's error.
  [[nodiscard]] std::uint32_t unreadable() const { return unreadable_; }

 private:
  struct StateDeleter {
    void operator()(BrotliDecoderStateStruct* state) const noexcept;
  };
  std::unique_ptr<BrotliDecoderStateStruct, StateDeleter> state_;
  std::span<const std::uint8_t> unread_;  // not yet handed to the decoder
  StreamCopy copy_;
  std::array<std::uint8_t, kInputWindow> window_;
  std::uint32_t unreadable_ = 0;
  const std::uint8_t* next_in_ = nullptr;
  std::size_t available_in_ = 0;
  bool finished_ = false;
};

// Decodes a whole stream that must give exactly `size` bytes.
// Error: the decoder's description of the fault, also for a stream of another size.
[[nodiscard]] std::expected<std::string, std::string> decode_whole(std::span<const std::uint8_t> stream,
                                                                   std::size_t size);

}  // namespace ks
