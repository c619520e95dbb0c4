#pragma once
// SHA-256 through the system's BCrypt provider, fed piece by piece. The
// provider's library is loaded from the system folder on first use.
#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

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
  struct AlgorithmCloser {
    void operator()(BCRYPT_ALG_HANDLE h) const noexcept;
  };
  struct HashCloser {
    void operator()(BCRYPT_HASH_HANDLE h) const noexcept;
  };
  std::unique_ptr<void, AlgorithmCloser> algorithm_;
  std::unique_ptr<void, HashCloser> hash_;
};

// Two lower-case hexadecimal digits per byte, in byte order.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace ks
