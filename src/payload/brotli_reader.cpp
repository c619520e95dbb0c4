#include "payload/brotli_reader.h"

#include <brotli/decode.h>

#include <algorithm>

namespace ks {
namespace {

constexpr char kInvalidData[] = "Invalid Data";

}  // namespace

void BrotliChunkReader::StateDeleter::operator()(BrotliDecoderStateStruct* state) const noexcept {
  BrotliDecoderDestroyInstance(state);
}

BrotliChunkReader::BrotliChunkReader(std::span<const std::uint8_t> stream)
    : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)), unread_(stream) {}

std::expected<std::size_t, std::string> BrotliChunkReader::read(std::span<std::uint8_t> out) {
  if (!state_) return std::unexpected("out of memory");
  if (finished_ || out.empty()) return 0;
  std::uint8_t* next_out = out.data();
  std::size_t available_out = out.size();
  while (true) {
    if (available_in_ == 0 && !unread_.empty()) {
      const std::size_t window = std::min(unread_.size(), kInputWindow);
      next_in_ = unread_.data();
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
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::unexpected(kInvalidData);
    }
  }
}

}  // namespace ks
