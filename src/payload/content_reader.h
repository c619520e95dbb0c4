#pragma once
// The payload's decoded content, in order, piece by piece: the one place that
// knows how the content is compressed. The single form's one stream decodes on
// a thread of its own; the tree form's independent streams decode on several
// at once, while the caller writes and hashes the pieces before.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "core/failure.h"
#include "payload/container.h"

namespace ks {

class ContentSource;

class ContentReader {
 public:
  // Pieces are at most this long, whatever the streams' size.
  static constexpr std::size_t kPiece = 262144;

  explicit ContentReader(const Payload& payload);
  ~ContentReader();
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;

  // The next piece of at most `limit` bytes (not 0), valid until the next call.
  // Error: the content is damaged (damaged_stream), the setup's own file failed
  // to read (read_setup), or the content ended first (verify_unpacked, no subject).
  [[nodiscard]] std::expected<std::span<const std::uint8_t>, Failure> next_piece(std::uint64_t limit);

  // Hands the next `count` bytes to `take` piece by piece; stops at the first error.
  template <typename Take>
  [[nodiscard]] std::expected<void, Failure> read(std::uint64_t count, Take&& take) {
    while (count != 0) {
      auto piece = next_piece(count);
      if (!piece) return std::unexpected(std::move(piece.error()));
      if (auto taken = take(*piece); !taken) return taken;
      count -= piece->size();
    }
    return {};
  }
  [[nodiscard]] std::expected<void, Failure> skip(std::uint64_t count) {
    return read(count, [](std::span<const std::uint8_t>) -> std::expected<void, Failure> { return {}; });
  }
  // Whether the content ends where the reading stands.
  [[nodiscard]] std::expected<bool, Failure> at_end();
  [[nodiscard]] std::uint64_t position() const { return position_; }

 private:
  std::unique_ptr<ContentSource> source_;
  std::span<const std::uint8_t> pending_;  // of the source's last piece, not yet handed out
  std::uint64_t position_ = 0;
  bool ended_ = false;
};

}  // namespace ks
