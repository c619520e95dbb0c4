#include "chunk_compressor.h"

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "tool_io.h"

namespace ks_tools {
namespace {

// One chunk at the best quality. The size hint is the chunk's own, so every
// stream's bytes depend on its chunk alone.
std::vector<std::uint8_t> compress_one(std::span<const std::uint8_t> piece, int window_bits) {
  std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
  if (!encoder) throw std::runtime_error("Brotli compression failed");
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, BROTLI_MAX_QUALITY);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, static_cast<std::uint32_t>(window_bits));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT, static_cast<std::uint32_t>(std::min<std::size_t>(piece.size(), UINT32_MAX)));
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(piece.size()));
  std::size_t available_in = piece.size(), available_out = out.size();
  const std::uint8_t* next_in = piece.data();
  std::uint8_t* next_out = out.data();
  if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in, &next_in, &available_out,
                                   &next_out, nullptr) ||
      !BrotliEncoderIsFinished(encoder.get()))
    throw std::runtime_error("Brotli compression failed");
  out.resize(out.size() - available_out);
  return out;
}

// The chunks go to the threads from a shared count, so a thread that drew
// easy chunks takes more of them; each result lands in its chunk's place.
class ChunkQueue {
 public:
  ChunkQueue(std::span<const std::uint8_t> content, std::size_t chunk, const ChunkCompression& how)
      : content_(content), chunk_(chunk), how_(how), window_bits_(chunk_window_bits(chunk)),
        streams_((content.size() + chunk - 1) / chunk) {}

  void work() noexcept {
    for (std::size_t index; !stopped_ && (index = next_++) < streams_.size();) {
      try {
        const auto piece = content_.subspan(index * chunk_, std::min(chunk_, content_.size() - index * chunk_));
        auto stream = compress_one(piece, window_bits_);
        finished(stream.size(), piece.size());
        streams_[index] = std::move(stream);
      } catch (...) {
        fail(std::current_exception());
      }
    }
  }

  std::vector<std::vector<std::uint8_t>> take() {
    if (failure_) std::rethrow_exception(failure_);
    return std::move(streams_);
  }

 private:
  void finished(std::size_t compressed, std::size_t decoded) {
    const std::scoped_lock held(lock_);
    compressed_ += compressed;
    decoded_ += decoded;
    if (compressed_ > how_.output_limit) throw CompressedTooLarge(compressed_);
    if (how_.progress) how_.progress(decoded_, content_.size());
  }
  void fail(std::exception_ptr failure) {
    const std::scoped_lock held(lock_);
    if (!failure_) failure_ = failure;
    stopped_ = true;
  }

  std::span<const std::uint8_t> content_;
  std::size_t chunk_;
  const ChunkCompression& how_;
  int window_bits_;
  std::vector<std::vector<std::uint8_t>> streams_;
  std::atomic<std::size_t> next_ = 0;
  std::atomic<bool> stopped_ = false;
  std::mutex lock_;  // guards the counts, the progress call and the failure
  std::size_t compressed_ = 0, decoded_ = 0;
  std::exception_ptr failure_;
};

}  // namespace

std::size_t chunk_size_for(std::size_t size) {
  constexpr std::size_t kMiB = std::size_t{1} << 20, kLongest = 16 * kMiB;
  const std::size_t streams = std::max<std::size_t>(1, (size + kLongest - 1) / kLongest);
  const std::size_t mib = std::max<std::size_t>(1, ((size + streams - 1) / streams + kMiB - 1) / kMiB);
  return mib * kMiB;
}

int chunk_window_bits(std::size_t chunk) {
  // The window is 2^bits - 16 bytes: a chunk of exactly 2^bits loses only
  // matches from its last 16 bytes back to its first, and the decoder's ring
  // buffer stays the chunk's size, which bounds memory per decoding thread.
  int bits = BROTLI_MIN_WINDOW_BITS;
  while (bits < BROTLI_MAX_WINDOW_BITS && (std::size_t{1} << bits) < chunk) ++bits;
  return bits;
}

std::vector<std::vector<std::uint8_t>> compress_chunks(std::span<const std::uint8_t> content, std::size_t chunk,
                                                       const ChunkCompression& how) {
  if (chunk == 0) throw std::invalid_argument("the chunk size must not be 0");
  ChunkQueue queue(content, chunk, how);
  const std::size_t chunks = (content.size() + chunk - 1) / chunk;
  const unsigned cores = how.threads ? how.threads : std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min<std::size_t>(cores, chunks) - (chunks ? 1 : 0);
  {
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    try {
      for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back([&queue] { queue.work(); });
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started, and this one, do the rest.
    }
    queue.work();  // this thread is one of the workers
  }
  return queue.take();
}

}  // namespace ks_tools
