#include "payload/content_reader.h"

#include <algorithm>

#include "payload/content_source.h"
#include "sys/error_text.h"

namespace ks {

Failure stream_failure(const std::string& decoder_words, std::uint32_t unreadable) {
  if (unreadable) return Failure{Action::read_setup, {}, os_cause(unreadable)};
  return Failure{Action::damaged_stream, decoder_words, {}};
}

ContentReader::ContentReader(const Payload& payload)
    : source_(payload.chunk == 0 ? single_stream_source(payload) : stream_pool_source(payload)) {}

ContentReader::~ContentReader() = default;

std::expected<std::span<const std::uint8_t>, Failure> ContentReader::next_piece(std::uint64_t limit) {
  if (pending_.empty() && !ended_) {
    auto piece = source_->next();
    if (!piece) return std::unexpected(std::move(piece.error()));
    pending_ = *piece;
    ended_ = pending_.empty();
  }
  if (ended_) return std::unexpected(Failure{Action::verify_unpacked, {}, {}});
  const auto piece = pending_.first(static_cast<std::size_t>(std::min<std::uint64_t>(limit, pending_.size())));
  pending_ = pending_.subspan(piece.size());
  position_ += piece.size();
  return piece;
}

std::expected<bool, Failure> ContentReader::at_end() {
  if (pending_.empty() && !ended_) {
    auto piece = source_->next();
    if (!piece) return std::unexpected(std::move(piece.error()));
    pending_ = *piece;
    ended_ = pending_.empty();
  }
  return ended_;
}

}  // namespace ks
