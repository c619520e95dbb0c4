#include <windows.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/text.h"
#include "payload/brotli_reader.h"
#include "payload/extract.h"
#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/sha256.h"
#include "sys/wide.h"

namespace ks {
namespace {

constexpr std::size_t kChunkSize = 262144;
constexpr std::size_t kWriterCapacity = 262144;

constexpr char kDamagedStream[] = "Uygulama açılamadı (bozuk veri): ";
constexpr char kIncomplete[] = "Kurulum dosyası bozuk ya da eksik indirilmiş. Lütfen siteden yeniden indirin.";

// Collects small writes into one system call; a write at least as large as
// the buffer goes straight to the file. Errors are the system's last error.
class BufferedFileWriter {
 public:
  explicit BufferedFileWriter(HANDLE file) : file_(file) { buffer_.reserve(kWriterCapacity); }

  std::expected<void, std::string> write(std::span<const std::uint8_t> data) {
    if (buffer_.size() + data.size() > kWriterCapacity)
      if (auto flushed = flush(); !flushed) return flushed;
    if (data.size() >= kWriterCapacity) return write_through(data);
    buffer_.insert(buffer_.end(), data.begin(), data.end());
    return {};
  }

  std::expected<void, std::string> flush() {
    auto written = write_through(buffer_);
    buffer_.clear();
    return written;
  }

 private:
  std::expected<void, std::string> write_through(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
      DWORD done = 0;
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
      if (!WriteFile(file_, data.data(), piece, &done, nullptr)) return std::unexpected(last_os_error_text());
      // Nothing taken without an error: the disk has no room left, and trying again would never end.
      if (done == 0) return std::unexpected(os_error_text(ERROR_DISK_FULL));
      data = data.subspan(done);
    }
    return {};
  }

  HANDLE file_;
  std::vector<std::uint8_t> buffer_;
};

// Decoded chunks travel from the decoding thread to the hashing one through a
// fixed ring of buffers, so memory stays flat whatever the payload's size.
// Each side touches a slot only while it owns it; the lock guards the counts.
class ChunkRing {
 public:
  struct Slot {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kChunkSize);  // zero-filled once, reused
    std::size_t length = 0;  // 0 without an error: the stream has ended
    std::optional<std::string> error;  // the decoding side failed here; nothing follows
  };

  // Decoding side: the next free slot, or null once the ring is closed.
  Slot* take_free() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || filled_ - emptied_ < kSlots; });
    return closed_ ? nullptr : &slots_[filled_ % kSlots];
  }
  void publish() {
    { const std::lock_guard lock(mutex_); ++filled_; }
    changed_.notify_all();
  }
  // Hashing side: the oldest filled slot, in stream order.
  Slot& take_filled() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return filled_ > emptied_; });
    return slots_[emptied_ % kSlots];
  }
  void release() {
    { const std::lock_guard lock(mutex_); ++emptied_; }
    changed_.notify_all();
  }
  // Ends the decoding side at its next slot: the hashing side has failed or left.
  void close() {
    { const std::lock_guard lock(mutex_); closed_ = true; }
    changed_.notify_all();
  }

 private:
  // One being decoded, one being hashed, one spare to absorb the jitter between them.
  static constexpr std::size_t kSlots = 3;
  std::array<Slot, kSlots> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t filled_ = 0, emptied_ = 0;
  bool closed_ = false;
};

// Decodes the stream and writes each chunk to the file before handing it on.
// The writing sits on this side because hashing is the slower half under the
// system's SHA-256 without CPU acceleration (the bench measures both halves).
class DecodingSide {
 public:
  DecodingSide(const Payload& payload, HANDLE file, const std::string& temp_name)
      : reader_(payload.stream), writer_(file), temp_name_(temp_name) {}

  // Fills one slot; false once the stream has ended or failed.
  bool fill(ChunkRing::Slot& slot) {
    slot.error.reset();
    auto length = reader_.read(slot.bytes);
    if (!length) return fail(slot, kDamagedStream + length.error());
    slot.length = *length;
    if (*length == 0) return false;
    if (auto ok = writer_.write(std::span(slot.bytes.data(), *length)); !ok)
      return fail(slot, temp_name_ + ": " + ok.error());
    return true;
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
      ring.publish();
      if (!more) return;
    }
  }

  // Only once the decoding thread has ended.
  std::expected<void, std::string> flush() { return writer_.flush(); }

 private:
  bool fail(ChunkRing::Slot& slot, std::string error) {
    slot.length = 0;
    slot.error = std::move(error);
    return false;
  }

  BrotliChunkReader reader_;
  BufferedFileWriter writer_;
  const std::string& temp_name_;
};

// The decoding thread's owner: on every way out it closes the ring, so a
// decoder waiting for a free slot wakes and stops, and joins the thread.
class DecodingThread {
 public:
  DecodingThread(DecodingSide& side, ChunkRing& ring) : ring_(ring) {
    try {
      thread_ = std::thread([&side, &ring] { side.run(ring); });
    } catch (const std::system_error&) {
      // No thread to be had: the caller decodes each chunk itself.
    }
  }
  ~DecodingThread() { join(); }
  DecodingThread(const DecodingThread&) = delete;
  DecodingThread& operator=(const DecodingThread&) = delete;

  bool running() const { return thread_.joinable(); }
  void join() {
    ring_.close();
    if (thread_.joinable()) thread_.join();
  }

 private:
  ChunkRing& ring_;
  std::thread thread_;
};

// Steps 2 to 7 of the unpacking: decode and write on one thread while this
// one hashes the chunk before, then force to disk and verify.
std::expected<void, std::string> write_verified(const Payload& payload, HANDLE file, const std::string& temp_name,
                                                const ProgressSink& progress) {
  const auto at_temp = [&](const std::string& error) { return std::unexpected(temp_name + ": " + error); };
  const Product& product = payload.product;

  auto sha = Sha256::start();
  if (!sha) return at_temp(sha.error());
  ChunkRing ring;
  DecodingSide decoding(payload, file, temp_name);
  DecodingThread decoder(decoding, ring);
  std::uint64_t written = 0;
  const double divisor = product.size == 0 ? 1.0 : static_cast<double>(product.size);

  while (true) {
    if (!decoder.running()) {
      ChunkRing::Slot* slot = ring.take_free();
      decoding.fill(*slot);
      ring.publish();
    }
    ChunkRing::Slot& slot = ring.take_filled();
    if (slot.error) return slot.error->empty() ? at_temp(os_error_text(ERROR_NOT_ENOUGH_MEMORY))
                                               : std::unexpected(*slot.error);
    if (slot.length == 0) break;
    if (auto ok = sha->update(std::span(slot.bytes.data(), slot.length)); !ok) return at_temp(ok.error());
    written += slot.length;
    ring.release();
    progress("files", 0.04 + 0.82 * std::min(static_cast<double>(written) / divisor, 1.0));
  }
  decoder.join();
  if (auto ok = decoding.flush(); !ok) return at_temp(ok.error());
  if (!FlushFileBuffers(file)) return at_temp(last_os_error_text());

  const auto digest = sha->finish();
  if (!digest) return at_temp(digest.error());
  if (written != product.size || !equals_ignoring_ascii_case(to_hex(*digest), product.sha256))
    return std::unexpected(kIncomplete);
  return {};
}

}  // namespace

std::expected<void, std::string> extract_executable(const Payload& payload, const Path& temp_path,
                                                    const ProgressSink& progress) {
  // A leftover of an interrupted run is truncated, never appended to.
  unique_handle file = own_handle(CreateFileW(temp_path.c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::unexpected(display(temp_path) + ": " + last_os_error_text());

  auto result = write_verified(payload, file.get(), display(temp_path), progress);
  file.reset();
  if (!result) DeleteFileW(temp_path.c_str());
  return result;
}


}  // namespace ks
