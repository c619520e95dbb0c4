// The single form's one Brotli stream, decoded on a thread of its own while
// the caller writes and hashes the piece before.
#include <windows.h>

#include <array>
#include <optional>
#include <vector>

#include "payload/brotli_reader.h"
#include "payload/content_reader.h"
#include "payload/content_source.h"
#include "sys/error_text.h"
#include "sys/guarded_copy.h"
#include "sys/handle.h"

namespace ks {
namespace {

constexpr std::size_t kChunkSize = ContentReader::kPiece;

// Decoded chunks travel from the decoding thread to the hashing one through a
// fixed ring of buffers, so memory stays flat whatever the payload's size.
// Each side touches a slot only while it owns it; the lock guards the counts.
// It waits on the system's slim lock and condition variables: under Wine a
// wake-up through them costs about a tenth of one through the C++ library's,
// which go through the Wine server.
class ChunkRing {
 public:
  struct Slot {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kChunkSize);  // zero-filled once, reused
    std::size_t length = 0;  // 0 without an error: the stream has ended
    std::optional<std::string> error;  // the decoding side failed here; nothing follows
    std::uint32_t unreadable = 0;      // ... because the setup's own file failed to read, with this code
  };

  // Decoding side: the next free slot, or null once the ring is closed.
  Slot* take_free() {
    const Held held(lock_);
    if (!closed_ && filled_ - emptied_ == kSlots)
      while (!closed_ && filled_ - emptied_ > kSlots - kBatch) sleep_on(freed_, decoder_waits_);
    return closed_ ? nullptr : &slots_[filled_ % kSlots];
  }
  void publish(bool last) {
    bool wake = false;
    {
      const Held held(lock_);
      ++filled_;
      ended_ = ended_ || last;
      wake = hasher_waits_ && (ended_ || filled_ - emptied_ >= kBatch);
    }
    if (wake) WakeConditionVariable(&filled_cv_);
  }
  // Hashing side: the oldest filled slot, in stream order. The stream's last
  // slot (its end or its failure) is published like any other.
  Slot& take_filled() {
    const Held held(lock_);
    if (filled_ == emptied_)
      while (!ended_ && filled_ - emptied_ < kBatch) sleep_on(filled_cv_, hasher_waits_);
    return slots_[emptied_ % kSlots];
  }
  void release() {
    bool wake = false;
    {
      const Held held(lock_);
      ++emptied_;
      wake = decoder_waits_ && filled_ - emptied_ <= kSlots - kBatch;
    }
    if (wake) WakeConditionVariable(&freed_);
  }
  // Ends the decoding side at its next slot: the hashing side has failed or left.
  void close() {
    { const Held held(lock_); closed_ = true; }
    WakeConditionVariable(&freed_);
  }

 private:
  struct Held {
    explicit Held(SRWLOCK& lock) : lock(lock) { AcquireSRWLockExclusive(&lock); }
    ~Held() { ReleaseSRWLockExclusive(&lock); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    SRWLOCK& lock;
  };
  // Called with the lock held; `waiting` tells the other side to wake this one.
  void sleep_on(CONDITION_VARIABLE& condition, bool& waiting) {
    waiting = true;
    SleepConditionVariableSRW(&condition, &lock_, INFINITE, 0);
    waiting = false;
  }

  // 4 MiB: where a stretch of the payload decodes much faster than it hashes
  // (or the reverse), the faster side runs ahead instead of waiting. A side
  // that had to sleep is woken for a batch of slots, not for each one.
  static constexpr std::size_t kSlots = 16;
  static constexpr std::size_t kBatch = 4;
  std::array<Slot, kSlots> slots_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE freed_ = CONDITION_VARIABLE_INIT, filled_cv_ = CONDITION_VARIABLE_INIT;
  std::uint64_t filled_ = 0, emptied_ = 0;
  bool closed_ = false, ended_ = false, decoder_waits_ = false, hasher_waits_ = false;
};

// Decodes the stream into the ring's slots, in stream order. The writing sits
// with the hashing: decoding was the slower half in every bench run here.
class DecodingSide {
 public:
  // The stream lies in the setup's mapped image, whose pages may fail to read
  // (a share or a stick that went away): it is read through the guarded copy.
  explicit DecodingSide(const Payload& payload) : reader_(payload.stream, guarded_copy) {}

  // Fills one slot; false once the stream has ended or failed.
  bool fill(ChunkRing::Slot& slot) {
    slot.error.reset();
    slot.unreadable = 0;
    auto length = reader_.read(slot.bytes);
    if (!length) {
      slot.length = 0;
      // The stream is damaged, or the setup's own file failed to read (a share or a stick gone).
      slot.error = length.error();
      slot.unreadable = reader_.unreadable();
      return false;
    }
    slot.length = *length;
    return *length != 0;
  }

  void run(ChunkRing& ring) noexcept {
    for (ChunkRing::Slot* slot; (slot = ring.take_free());) {
      bool more = false;
      try {
        more = fill(*slot);
      } catch (...) {  // an allocation of an error text; the hashing side must still hear of it
        slot->error.emplace();
        more = false;
      }
      ring.publish(!more);
      if (!more) return;
    }
  }

 private:
  BrotliChunkReader reader_;
};

// The decoding thread's owner: on every way out it closes the ring, so a
// decoder waiting for a free slot wakes and stops, and joins the thread.
class DecodingThread {
 public:
  DecodingThread(DecodingSide& side, ChunkRing& ring) : side_(side), ring_(ring) {
    // A system thread rather than std::thread: the latter reports failure by
    // throwing and brings its runtime into a setup that must stay small. No
    // thread to be had: the caller decodes each chunk itself.
    thread_.reset(CreateThread(nullptr, 0, &DecodingThread::decode, this, 0, nullptr));
  }
  ~DecodingThread() { join(); }
  DecodingThread(const DecodingThread&) = delete;
  DecodingThread& operator=(const DecodingThread&) = delete;

  bool running() const { return static_cast<bool>(thread_); }
  void join() {
    ring_.close();
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
  }

 private:
  static DWORD WINAPI decode(void* self) {
    auto& owner = *static_cast<DecodingThread*>(self);
    owner.side_.run(owner.ring_);
    return 0;
  }

  DecodingSide& side_;
  ChunkRing& ring_;
  unique_handle thread_;
};

class SingleStream final : public ContentSource {
 public:
  explicit SingleStream(const Payload& payload) : decoding_(payload), decoder_(decoding_, ring_) {}

  std::expected<std::span<const std::uint8_t>, Failure> next() override {
    if (held_) ring_.release();
    held_ = false;
    if (ended_) return std::span<const std::uint8_t>{};
    if (!decoder_.running()) ring_.publish(!decoding_.fill(*ring_.take_free()));
    ChunkRing::Slot& slot = ring_.take_filled();
    held_ = true;
    if (slot.error) {
      ended_ = true;
      if (slot.error->empty()) return std::unexpected(Failure{Action::unpack, {}, os_cause(ERROR_NOT_ENOUGH_MEMORY)});
      return std::unexpected(stream_failure(*slot.error, slot.unreadable));
    }
    if (slot.length == 0) ended_ = true;
    return std::span<const std::uint8_t>(slot.bytes.data(), slot.length);
  }

 private:
  ChunkRing ring_;
  DecodingSide decoding_;
  DecodingThread decoder_;  // last: it ends before the ring goes
  bool held_ = false, ended_ = false;
};

}  // namespace

std::unique_ptr<ContentSource> single_stream_source(const Payload& payload) {
  return std::make_unique<SingleStream>(payload);
}

}  // namespace ks
