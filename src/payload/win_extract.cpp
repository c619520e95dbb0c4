#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/text.h"
#include "core/texts.h"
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

// Steps 2 to 7 of the unpacking: decode, write, hash, force to disk, verify.
std::expected<void, std::string> write_verified(const Payload& payload, HANDLE file, const std::string& temp_name,
                                                const ProgressSink& progress) {
  const auto at_temp = [&](const std::string& error) { return std::unexpected(path_error(temp_name, error)); };
  const Product& product = payload.product;

  auto sha = Sha256::start();
  if (!sha) return at_temp(sha.error());
  BrotliChunkReader reader(payload.stream);
  BufferedFileWriter writer(file);
  std::vector<std::uint8_t> chunk(kChunkSize);  // zero-filled once, reused for every chunk
  std::uint64_t written = 0;
  const double divisor = product.size == 0 ? 1.0 : static_cast<double>(product.size);

  while (true) {
    auto length = reader.read(chunk);
    if (!length) return std::unexpected(damaged_app_stream(length.error()));
    if (*length == 0) break;
    const std::span<const std::uint8_t> piece(chunk.data(), *length);
    if (auto ok = writer.write(piece); !ok) return at_temp(ok.error());
    if (auto ok = sha->update(piece); !ok) return at_temp(ok.error());
    written += *length;
    progress("files", 0.04 + 0.82 * std::min(static_cast<double>(written) / divisor, 1.0));
  }
  if (auto ok = writer.flush(); !ok) return at_temp(ok.error());
  if (!FlushFileBuffers(file)) return at_temp(last_os_error_text());

  const auto digest = sha->finish();
  if (!digest) return at_temp(digest.error());
  if (written != product.size || !equals_ignoring_ascii_case(to_hex(*digest), product.sha256))
    return std::unexpected(incomplete_download());
  return {};
}

}  // namespace

std::expected<void, std::string> extract_executable(const Payload& payload, const Path& temp_path,
                                                    const ProgressSink& progress) {
  // A leftover of an interrupted run is truncated, never appended to.
  unique_handle file = own_handle(CreateFileW(temp_path.c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::unexpected(path_error(display(temp_path), last_os_error_text()));

  auto result = write_verified(payload, file.get(), display(temp_path), progress);
  file.reset();
  if (!result) DeleteFileW(temp_path.c_str());
  return result;
}


}  // namespace ks
