#include "sys/sha256.h"

#include <vector>

#include "sys/error_text.h"
#include "sys/system_library.h"

namespace ks {
namespace {

struct BCrypt {
  decltype(&BCryptOpenAlgorithmProvider) open_algorithm_provider;
  decltype(&BCryptCloseAlgorithmProvider) close_algorithm_provider;
  decltype(&BCryptCreateHash) create_hash;
  decltype(&BCryptHashData) hash_data;
  decltype(&BCryptFinishHash) finish_hash;
  decltype(&BCryptDestroyHash) destroy_hash;
};

// Null when the system lacks the library or one of its functions.
const BCrypt* bcrypt() {
  // The initialiser runs once, on the first call, and other threads calling meanwhile wait for it.
  // A failed load is kept as well: later calls return null without trying again.
  static const BCrypt* const loaded = []() -> const BCrypt* {
    constexpr const wchar_t* kLibrary = L"bcrypt.dll";
    static BCrypt functions{
        system_function_as<decltype(&BCryptOpenAlgorithmProvider)>(kLibrary, "BCryptOpenAlgorithmProvider"),
        system_function_as<decltype(&BCryptCloseAlgorithmProvider)>(kLibrary, "BCryptCloseAlgorithmProvider"),
        system_function_as<decltype(&BCryptCreateHash)>(kLibrary, "BCryptCreateHash"),
        system_function_as<decltype(&BCryptHashData)>(kLibrary, "BCryptHashData"),
        system_function_as<decltype(&BCryptFinishHash)>(kLibrary, "BCryptFinishHash"),
        system_function_as<decltype(&BCryptDestroyHash)>(kLibrary, "BCryptDestroyHash"),
    };
    // All or nothing, so that callers test one pointer and not six.
    const bool complete = functions.open_algorithm_provider && functions.close_algorithm_provider &&
                          functions.create_hash && functions.hash_data && functions.finish_hash &&
                          functions.destroy_hash;
    return complete ? &functions : nullptr;
  }();
  return loaded;
}

SystemCause status_cause(NTSTATUS status) { return hresult_cause(HRESULT_FROM_NT(status)); }

}  // namespace

void Sha256::close_algorithm(BCRYPT_ALG_HANDLE h) { bcrypt()->close_algorithm_provider(h, 0); }
void Sha256::destroy_hash(BCRYPT_HASH_HANDLE h) { bcrypt()->destroy_hash(h); }

std::expected<Sha256, SystemCause> Sha256::start() {
  const BCrypt* const api = bcrypt();
  // The library is named in the unpacking's failure; the cause is all this knows.
  if (!api) return std::unexpected(os_cause(ERROR_PROC_NOT_FOUND));
  Sha256 sha;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  NTSTATUS status = api->open_algorithm_provider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_cause(status));
  sha.algorithm_.reset(algorithm);
  BCRYPT_HASH_HANDLE hash = nullptr;
  // No object buffer: the provider allocates and frees the hash state itself.
  status = api->create_hash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_cause(status));
  sha.hash_.reset(hash);
  return sha;
}

std::expected<void, SystemCause> Sha256::update(std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(data.size(), 1u << 30));
    const NTSTATUS status = bcrypt()->hash_data(hash_.get(), const_cast<PUCHAR>(data.data()), piece, 0);
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_cause(status));
    data = data.subspan(piece);
  }
  return {};
}

std::expected<Sha256::Digest, SystemCause> Sha256::finish() {
  Digest digest{};
  const NTSTATUS status = bcrypt()->finish_hash(hash_.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_cause(status));
  return digest;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    // High half first: 0xA7 gives "a", then "7".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

std::optional<FileDigest> digest_of(HANDLE file) {
  auto sha = Sha256::start();
  if (!sha) return std::nullopt;
  FileDigest result;
  std::vector<std::uint8_t> buffer(1 << 18);
  DWORD got = 0;
  while (true) {
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    if (!sha->update(std::span(buffer.data(), got))) return std::nullopt;
    result.size += got;
  }
  auto digest = sha->finish();
  if (!digest) return std::nullopt;
  result.digest = *digest;
  return result;
}

}  // namespace ks
