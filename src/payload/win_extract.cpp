#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/text.h"
#include "core/wide.h"
#include "payload/content_reader.h"
#include "payload/extract.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/guarded_copy.h"
#include "sys/handle.h"
#include "sys/setup_log.h"
#include "sys/sha256.h"

namespace ks {
namespace {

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

// Streams the content's next bytes into `file` while hashing them (`count`
// of them, or all that are left when none is given), forces them to disk and
// checks them against `expected`. `written` hears of every piece.
template <typename Written>
std::expected<void, Failure> write_verified(ContentReader& reader, HANDLE file, const std::string& temp_name,
                                            std::optional<std::uint64_t> count, const TreeFile& expected,
                                            Written&& written_so_far) {
  const auto at_temp = [&](SystemCause cause) { return std::unexpected(Failure{Action::unpack, temp_name, std::move(cause)}); };
  auto sha = Sha256::start();
  if (!sha) return at_temp(sha.error());
  BufferedFileWriter writer(file);
  std::uint64_t written = 0;
  const auto take = [&](std::span<const std::uint8_t> piece) -> std::expected<void, Failure> {
    if (auto ok = writer.write(piece); !ok) return at_temp(ok.error());
    if (auto ok = sha->update(piece); !ok) return at_temp(ok.error());
    written += piece.size();
    written_so_far(written);
    return {};
  };
  std::expected<void, Failure> read;
  if (count) {
    read = reader.read(*count, take);
  } else {
    for (auto end = reader.at_end(); read && (!end || !*end); end = reader.at_end()) {
      if (!end) return std::unexpected(std::move(end.error()));
      auto piece = reader.next_piece(ContentReader::kPiece);
      read = piece ? take(*piece) : std::unexpected(std::move(piece.error()));
    }
  }
  // The content ended before the file did: it is not the manifest's.
  if (!read && !(read.error().action == Action::verify_unpacked && read.error().subject.empty())) return read;
  if (read) {
    if (auto ok = writer.flush(); !ok) return at_temp(ok.error());
    if (!FlushFileBuffers(file)) return at_temp(last_os_cause());
  }
  const auto digest = sha->finish();
  if (!digest) return at_temp(digest.error());
  const std::string hex = to_hex(*digest);
  if (!read || written != expected.size || !equals_ignoring_ascii_case(hex, expected.sha256)) {
    log_event("unpacked ", temp_name, ": ", written, " bytes, SHA-256 ", hex, ", but the manifest says ", expected.size,
              " bytes, SHA-256 ", expected.sha256);
    return std::unexpected(Failure{Action::verify_unpacked, temp_name, {}});
  }
  log_event("unpacked ", temp_name, ": ", written, " bytes, SHA-256 ", hex, ", as the manifest says");
  return {};
}

template <typename Written>
std::expected<void, Failure> write_file_verified(ContentReader& reader, const Path& temp_path,
                                                 std::optional<std::uint64_t> count, const TreeFile& expected,
                                                 Written&& written) {
  // A leftover of an interrupted run is truncated, never appended to; one a
  // scanner still holds is waited for.
  auto opened = open_file_with_retry(temp_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     CREATE_ALWAYS);
  if (!opened) return std::unexpected(Failure{Action::unpack, display(temp_path), opened.error()});
  unique_handle file = std::move(*opened);
  catch_failed_copies();
  auto result = write_verified(reader, file.get(), display(temp_path), count, expected, written);
  file.reset();
  if (!result) DeleteFileW(temp_path.c_str());
  return result;
}

}  // namespace

std::expected<void, Failure> extract_executable(const Payload& payload, const Path& temp_path,
                                                const ProgressSink& progress) {
  const Product& product = payload.product;
  const double divisor = product.size == 0 ? 1.0 : static_cast<double>(product.size);
  ContentReader reader(payload);
  // The whole content, as long as it is: a longer or shorter one is not the manifest's executable.
  return write_file_verified(reader, temp_path, std::nullopt, TreeFile{product.exe, product.size, product.sha256, 0},
                             [&](std::uint64_t written) {
                               progress("files", 0.04 + 0.82 * std::min(static_cast<double>(written) / divisor, 1.0));
                             });
}

std::expected<void, Failure> extract_file(ContentReader& reader, const TreeFile& file, const Path& temp_path,
                                          const std::function<void(std::uint64_t)>& written) {
  return write_file_verified(reader, temp_path, file.size, file, written);
}

}  // namespace ks
