#include "payload/brotli_reader.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

#include "core/brotli_dictionary.h"

namespace ks {
namespace {

constexpr char kInvalidData[] = "Invalid Data";

// The Windows decoder carries its dictionary compressed; the system's library
// that the build tools use has it built in.
bool dictionary_ready() {
#if defined(BROTLI_EXTERNAL_DICTIONARY_DATA)
  return brotli_dictionary_ready();
#else
  return true;
#endif
}

}  // namespace

void BrotliChunkReader::StateDeleter::operator()(BrotliDecoderStateStruct* state) const noexcept {
  BrotliDecoderDestroyInstance(state);
}

BrotliChunkReader::BrotliChunkReader(std::span<const std::uint8_t> stream, StreamCopy copy)
    : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)),
      unread_(stream),
      copy_(copy) {}

std::expected<std::size_t, std::string> BrotliChunkReader::read(std::span<std::uint8_t> out) {
  if (!state_) return std::unexpected("out of memory");
  if (unreadable_) return std::unexpected(kInvalidData);
  if (!dictionary_ready()) return std::unexpected(kInvalidData);
  if (finished_ || out.empty()) return 0;
  std::uint8_t* next_out = out.data();
  std::size_t available_out = out.size();
  while (true) {
    if (available_in_ == 0 && !unread_.empty()) {
      const std::size_t window = std::min(unread_.size(), kInputWindow);
      if (!copy_) std::memcpy(window_.data(), unread_.data(), window);
      else if ((unreadable_ = copy_(window_.data(), unread_.data(), window))) return std::unexpected(kInvalidData);
      next_in_ = window_.data();
      available_in_ = window;
      unread_ = unread_.subspan(window);
    }
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state_.get(), &available_in_, &next_in_, &available_out, &next_out, nullptr);
    const std::size_t produced = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        finished_ = true;
        return produced;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        return produced;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // The container has ended while the stream has not: it was cut short.
        if (available_in_ == 0 && unread_.empty()) return std::unexpected(kInvalidData);
        // A full buffer goes back at once: decoding on would fill the
        // decoder's window (up to 16 MiB) before handing out another byte,
        // and a reader on another thread would wait for all of it.
        if (available_out == 0) return produced;
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::unexpected(kInvalidData);
    }
  }
}

std::expected<std::string, std::string> decode_whole(std::span<const std::uint8_t> stream, std::size_t size) {
  BrotliChunkReader reader(stream);
  std::string out(size + 1, '\0');  // a byte more, to see a stream that runs longer
  std::size_t filled = 0;
  while (true) {
    const auto read = reader.read(std::span(reinterpret_cast<std::uint8_t*>(out.data()) + filled, out.size() - filled));
    if (!read) return std::unexpected(read.error());
    if (*read == 0) break;
    filled += *read;
  }
  if (filled != size) return std::unexpected(kInvalidData);
  out.resize(size);
  return out;
}

}  // namespace ks
