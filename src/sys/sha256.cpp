#include "sys/sha256.h"

#include "sys/error_text.h"

namespace ks {
namespace {

std::string status_text(NTSTATUS status) { return hresult_text(HRESULT_FROM_NT(status)); }

}  // namespace

std::expected<Sha256, std::string> Sha256::start() {
  Sha256 sha;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  NTSTATUS status = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text(status));
  sha.algorithm_.reset(algorithm);
  BCRYPT_HASH_HANDLE hash = nullptr;
  // No object buffer: the provider allocates and frees the hash state itself.
  status = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text(status));
  sha.hash_.reset(hash);
  return sha;
}

std::expected<void, std::string> Sha256::update(std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(data.size(), 1u << 30));
    const NTSTATUS status = BCryptHashData(hash_.get(), const_cast<PUCHAR>(data.data()), piece, 0);
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text(status));
    data = data.subspan(piece);
  }
  return {};
}

std::expected<Sha256::Digest, std::string> Sha256::finish() {
  Digest digest{};
  const NTSTATUS status = BCryptFinishHash(hash_.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text(status));
  return digest;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

}  // namespace ks
