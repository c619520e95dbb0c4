#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/text.h"
#include "core/wide.h"
#include "payload/brotli_reader.h"
#include "payload/extract.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/guarded_copy.h"
#include "sys/handle.h"
#include "sys/setup_log.h"
#include "sys/sha256.h"

namespace ks {
namespace {

constexpr std::size_t kChunkSize = 262144;
constexpr std::size_t kWriterCapacity = 262144;

// Collects small writes into one system call; a write at least as large as
// the buffer goes straight to the file. Errors are the system's cause.
class BufferedFileWriter {
 public:
  explicit BufferedFileWriter(HANDLE file) : file_(file) { buffer_.reserve(kWriterCapacity); }

  std::expected<void, SystemCause> write(std::span<const std::uint8_t> data) {
    if (buffer_.size() + data.size() > kWriterCapacity)
      if (auto flushed = flush(); !flushed) return flushed;
    if (data.size() >= kWriterCapacity) return write_through(data);
    buffer_.insert(buffer_.end(), data.begin(), data.end());
    return {};
  }

  std::expected<void, SystemCause> flush() {
    auto written = write_through(buffer_);
    buffer_.clear();
    return written;
  }

 private:
  std::expected<void, SystemCause> write_through(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
      DWORD done = 0;
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
      if (!WriteFile(file_, data.data(), piece, &done, nullptr)) return std::unexpected(last_os_cause());
      // Nothing taken without an error: the disk has no room left, and trying again would never end.
      if (done == 0) return std::unexpected(os_cause(ERROR_DISK_FULL));
      data = data.subspan(done);
    }
    return {};
  }

  HANDLE file_;
  std::vector<std::uint8_t> buffer_;
};

// Decoded chunks travel from the decoding and writing thread to the hashing one through a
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
    std::optional<SystemCause> unwritten;  // ... or because the file could not be written: the system's cause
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

// Decodes the stream into the ring's slots, in stream order, and writes each
// chunk to the file before handing it on. The writing sits with the decoding:
// hashing is the slower half (under Wine, and wherever the processor lacks
// SHA instructions), so the hashing thread does nothing else.
class DecodingSide {
 public:
  // The stream lies in the setup's mapped image, whose pages may fail to read
  // (a share or a stick that went away): it is read through the guarded copy.
  DecodingSide(const Payload& payload, BufferedFileWriter& writer)
      : reader_(payload.stream, guarded_copy), writer_(writer) {}

  // Fills one slot and writes it; false once the stream has ended (and the
  // file has every byte) or failed.
  bool fill(ChunkRing::Slot& slot) {
    slot.error.reset();
    slot.unreadable = 0;
    slot.unwritten.reset();
    auto length = reader_.read(slot.bytes);
    if (!length) {
      slot.length = 0;
      // The stream is damaged, or the setup's own file failed to read (a share or a stick gone).
      slot.error = length.error();
      slot.unreadable = reader_.unreadable();
      return false;
    }
    slot.length = *length;
    auto written = *length ? writer_.write(std::span(slot.bytes.data(), *length)) : writer_.flush();
    if (!written) {
      slot.length = 0;
      slot.error.emplace();
      slot.unwritten = std::move(written.error());
      return false;
    }
    return *length != 0;
  }

  void run(ChunkRing& ring) noexcept {
    for (ChunkRing::Slot* slot; (slot = ring.take_free());) {
      bool more = false;
      try {
        more = fill(*slot);
      } catch (...) {  // an allocation of an error text; the hashing side must still hear of it
        slot->error.emplace();
        slot->unwritten.reset();
        more = false;
      }
      ring.publish(!more);
      if (!more) return;
    }
  }

 private:
  BrotliChunkReader reader_;
  BufferedFileWriter& writer_;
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

// Steps 2 to 7 of the unpacking: decode and write on one thread while this
// one hashes the chunk before, then force to disk and verify.
std::expected<void, Failure> write_verified(const Payload& payload, HANDLE file, const std::string& temp_name,
                                                const ProgressSink& progress) {
  const auto at_temp = [&](SystemCause cause) { return std::unexpected(Failure{Action::unpack, temp_name, std::move(cause)}); };

  const Product& product = payload.product;

  auto sha = Sha256::start();
  if (!sha) return at_temp(sha.error());
  BufferedFileWriter writer(file);
  ChunkRing ring;
  DecodingSide decoding(payload, writer);
  DecodingThread decoder(decoding, ring);
  std::uint64_t written = 0;
  const double divisor = product.size == 0 ? 1.0 : static_cast<double>(product.size);

  while (true) {
    if (!decoder.running()) {
      ring.publish(!decoding.fill(*ring.take_free()));
    }
    ChunkRing::Slot& slot = ring.take_filled();
    if (slot.error) {
      if (slot.unwritten) return at_temp(std::move(*slot.unwritten));
      if (slot.error->empty()) return at_temp(os_cause(ERROR_NOT_ENOUGH_MEMORY));
      if (slot.unreadable) return std::unexpected(Failure{Action::read_setup, {}, os_cause(slot.unreadable)});
      return std::unexpected(Failure{Action::damaged_stream, *slot.error, {}});
    }
    if (slot.length == 0) break;
    const std::span<const std::uint8_t> piece(slot.bytes.data(), slot.length);
    if (auto ok = sha->update(piece); !ok) return at_temp(ok.error());
    written += slot.length;
    ring.release();
    progress("files", 0.04 + 0.82 * std::min(static_cast<double>(written) / divisor, 1.0));
  }
  decoder.join();
  if (!FlushFileBuffers(file)) return at_temp(last_os_cause());

  const auto digest = sha->finish();
  if (!digest) return at_temp(digest.error());
  const std::string hex = to_hex(*digest);
  if (written != product.size || !equals_ignoring_ascii_case(hex, product.sha256)) {
    log_event("unpacked ", temp_name, ": ", written, " bytes, SHA-256 ", hex, ", but the manifest says ", product.size,
              " bytes, SHA-256 ", product.sha256);
    return std::unexpected(Failure{Action::verify_unpacked, temp_name, {}});
  }
  log_event("unpacked ", temp_name, ": ", written, " bytes, SHA-256 ", hex, ", as the manifest says");
  return {};
}

}  // namespace

std::expected<void, Failure> extract_executable(const Payload& payload, const Path& temp_path,
                                                    const ProgressSink& progress) {
  // A leftover of an interrupted run is truncated, never appended to; one a
  // scanner still holds is waited for.
  auto opened = open_file_with_retry(temp_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     CREATE_ALWAYS);
  if (!opened) return std::unexpected(Failure{Action::unpack, display(temp_path), opened.error()});
  unique_handle file = std::move(*opened);

  catch_failed_copies();
  auto result = write_verified(payload, file.get(), display(temp_path), progress);
  file.reset();
  if (!result) DeleteFileW(temp_path.c_str());
  return result;
}


}  // namespace ks
