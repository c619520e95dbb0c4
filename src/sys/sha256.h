#pragma once
// SHA-256 through the system's BCrypt provider, fed piece by piece. The
// provider's library is loaded from the system folder on first use.
#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "sys/handle.h"
#include "core/failure.h"

namespace ks {

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  // Error: the system's cause of the failing call.
  [[nodiscard]] static std::expected<Sha256, SystemCause> start();

  [[nodiscard]] std::expected<void, SystemCause> update(std::span<const std::uint8_t> data);
  // Ends the digest; the object cannot be fed afterwards.
  [[nodiscard]] std::expected<Digest, SystemCause> finish();

 private:
  static void close_algorithm(BCRYPT_ALG_HANDLE h);
  static void destroy_hash(BCRYPT_HASH_HANDLE h);
  unique_any<NullIsNone<BCRYPT_ALG_HANDLE, close_algorithm>> algorithm_;
  unique_any<NullIsNone<BCRYPT_HASH_HANDLE, destroy_hash>> hash_;
};

struct FileDigest {
  std::uint64_t size = 0;
  Sha256::Digest digest{};
};
// The digest of an open file, read from where it stands to its end; nothing
// when it cannot be read or hashed (the last error says why).
[[nodiscard]] std::optional<FileDigest> digest_of(HANDLE file);

// Two lower-case hexadecimal digits per byte, in byte order.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace ks
