// The tree form's independent Brotli streams, decoded on a few threads at
// once, a few streams ahead of the caller, who takes them in order. The
// caller follows the stream it reads as it is decoded, piece by piece: a
// stream of many MiB is never waited for whole, which would hold back the
// caller's hashing at the start by a whole stream's decoding.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "payload/brotli_reader.h"
#include "payload/content_reader.h"
#include "payload/content_source.h"
#include "sys/error_text.h"
#include "sys/guarded_copy.h"
#include "sys/handle.h"

namespace ks {
namespace {

// More threads than this gain nothing: the caller's hashing is then the slower side.
constexpr std::size_t kMostThreads = 4;

class StreamPool final : public ContentSource {
 public:
  explicit StreamPool(const Payload& payload) : payload_(payload) {
    std::uint64_t offset = 0;
    for (const std::uint64_t length : payload.streams) {
      offsets_.push_back(offset);
      offset += length;
    }
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::size_t threads =
        std::min<std::size_t>({kMostThreads, std::max<DWORD>(system.dwNumberOfProcessors, 1), payload.streams.size()});
    // One stream more than threads: each thread can decode while the caller reads the oldest.
    slots_.resize(std::max<std::size_t>(threads, 1) + 1);
    for (std::size_t i = 0; i < threads; ++i) {
      unique_handle thread(CreateThread(nullptr, 0, &StreamPool::work, this, 0, nullptr));
      // No thread to be had: the caller decodes what the others do not.
      if (thread) threads_.push_back(std::move(thread));
    }
  }

  ~StreamPool() override {
    AcquireSRWLockExclusive(&lock_);
    closed_ = true;
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&work_);
    for (const unique_handle& thread : threads_) WaitForSingleObject(thread.get(), INFINITE);
  }
  StreamPool(const StreamPool&) = delete;
  StreamPool& operator=(const StreamPool&) = delete;

  std::expected<std::span<const std::uint8_t>, Failure> next() override {
    const std::size_t count = payload_.streams.size();
    while (current_ < count) {
      Slot& slot = slots_[current_ % slots_.size()];
      const Decoded decoded = wait_decoded(current_, slot);
      if (decoded.ended && slot.error) return std::unexpected(*slot.error);
      if (read_ < decoded.shown) {
        const std::size_t length = std::min(ContentReader::kPiece, decoded.shown - read_);
        const std::span<const std::uint8_t> piece(slot.bytes.data() + read_, length);
        read_ += length;
        return piece;
      }
      release(slot);
    }
    return std::span<const std::uint8_t>{};
  }

 private:
  struct Slot {
    std::vector<std::uint8_t> bytes;  // grown once to a stream's size and a byte, reused
    std::size_t length = 0;           // the decoding thread's own count
    std::size_t shown = 0;            // of them, the bytes the caller may read (under the lock)
    std::optional<Failure> error;
    std::size_t stream = SIZE_MAX;  // the stream it holds, from when a thread takes it
    bool ready = false;             // decoded to its end, or failed
  };

  std::uint64_t decoded_size(std::size_t index) const {
    if (index + 1 < payload_.streams.size()) return payload_.chunk;
    return payload_.content_size - payload_.chunk * index;
  }

  // Decodes stream `index` into `slot`; the caller reads only the bytes shown.
  void decode(std::size_t index, Slot& slot) noexcept {
    slot.error.reset();
    slot.length = 0;
    const std::uint64_t expected = decoded_size(index);
    const auto whole = payload_.stream;
    // A setup cut short on its way: its last streams are not all there.
    if (offsets_[index] > whole.size() || payload_.streams[index] > whole.size() - offsets_[index]) {
      slot.error = stream_failure("Invalid Data", 0);
      return;
    }
    BrotliChunkReader reader(whole.subspan(offsets_[index], payload_.streams[index]), guarded_copy);
    if (slot.bytes.size() < expected + 1) slot.bytes.resize(expected + 1);  // a byte more shows a longer stream
    while (true) {
      const std::size_t room = std::min<std::size_t>(ContentReader::kPiece, expected + 1 - slot.length);
      const auto read = reader.read(std::span(slot.bytes).subspan(slot.length, room));
      if (!read) {
        slot.error = stream_failure(read.error(), reader.unreadable());
        return;
      }
      if (*read == 0) break;
      slot.length += *read;
      show(slot, std::min<std::size_t>(slot.length, expected));
    }
    if (slot.length != expected) slot.error = stream_failure("Invalid Data", 0);
  }

  // Tells the caller of the bytes decoded so far, waking it if it waits for them.
  void show(Slot& slot, std::size_t bytes) {
    if (threads_.empty()) {
      slot.shown = bytes;
      return;
    }
    AcquireSRWLockExclusive(&lock_);
    slot.shown = bytes;
    const bool wake = caller_waits_;
    ReleaseSRWLockExclusive(&lock_);
    if (wake) WakeAllConditionVariable(&ready_);
  }

  struct Decoded {
    std::size_t shown;
    bool ended;  // no more bytes will be shown; the slot's error is then final
  };
  // Waits until stream `index` has more bytes than the caller has read, or
  // has ended; decodes it here when no thread runs.
  Decoded wait_decoded(std::size_t index, Slot& slot) {
    if (threads_.empty()) {
      if (!(slot.ready && slot.stream == index)) {
        slot.shown = 0;
        decode(index, slot);
        slot.stream = index;
        slot.ready = true;
      }
      return {slot.shown, true};
    }
    AcquireSRWLockExclusive(&lock_);
    while (!(slot.stream == index && (slot.ready || slot.shown > read_))) {
      caller_waits_ = true;
      SleepConditionVariableSRW(&ready_, &lock_, INFINITE, 0);
      caller_waits_ = false;
    }
    const Decoded decoded{slot.shown, slot.ready};
    ReleaseSRWLockExclusive(&lock_);
    return decoded;
  }

  void release(Slot& slot) {
    AcquireSRWLockExclusive(&lock_);
    slot.ready = false;
    slot.stream = SIZE_MAX;
    ++current_;
    read_ = 0;
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&work_);
  }

  static DWORD WINAPI work(void* self) {
    static_cast<StreamPool*>(self)->run();
    return 0;
  }
  void run() noexcept {
    const std::size_t count = payload_.streams.size();
    AcquireSRWLockExclusive(&lock_);
    while (true) {
      // The next stream, once its slot's earlier stream has been read.
      while (!closed_ && next_ < count && next_ >= current_ + slots_.size())
        SleepConditionVariableSRW(&work_, &lock_, INFINITE, 0);
      if (closed_ || next_ >= count) break;
      const std::size_t index = next_++;
      Slot& slot = slots_[index % slots_.size()];
      slot.stream = index;
      slot.shown = 0;
      ReleaseSRWLockExclusive(&lock_);
      decode(index, slot);
      AcquireSRWLockExclusive(&lock_);
      slot.ready = true;
      WakeAllConditionVariable(&ready_);
    }
    ReleaseSRWLockExclusive(&lock_);
  }

  const Payload& payload_;
  std::vector<std::uint64_t> offsets_;
  std::vector<Slot> slots_;
  std::vector<unique_handle> threads_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE work_ = CONDITION_VARIABLE_INIT, ready_ = CONDITION_VARIABLE_INIT;
  std::size_t next_ = 0;     // the next stream a thread takes (under the lock)
  std::size_t current_ = 0;  // the stream the caller reads (changed under the lock)
  std::size_t read_ = 0;     // the caller's bytes of it handed out
  bool closed_ = false;
  bool caller_waits_ = false;  // the caller sleeps on `ready_` (under the lock)
};

}  // namespace

std::unique_ptr<ContentSource> stream_pool_source(const Payload& payload) {
  return std::make_unique<StreamPool>(payload);
}

}  // namespace ks
