#pragma once
// The two ways the content is compressed, behind the content reader.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "core/failure.h"
#include "payload/container.h"

namespace ks {

class ContentSource {
 public:
  virtual ~ContentSource() = default;
  // The next decoded piece (at most ContentReader::kPiece bytes), empty at the
  // content's end; valid until the next call.
  [[nodiscard]] virtual std::expected<std::span<const std::uint8_t>, Failure> next() = 0;
};

// The damaged stream's failure, or the unreadable setup file's when `unreadable` is a system error.
[[nodiscard]] Failure stream_failure(const std::string& decoder_words, std::uint32_t unreadable);

[[nodiscard]] std::unique_ptr<ContentSource> single_stream_source(const Payload& payload);
[[nodiscard]] std::unique_ptr<ContentSource> stream_pool_source(const Payload& payload);

}  // namespace ks
