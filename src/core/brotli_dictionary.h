#pragma once
// Brotli's built-in dictionary for the Windows decoder, which is built without
// its plain copy: the image holds it compressed (a stream that needs no
// dictionary), about 70 KB less, and it is unpacked into memory the first time
// a stream is decoded.
#include <cstddef>
#include <cstdint>
#include <span>

namespace ks {

inline constexpr std::size_t kBrotliDictionarySize = 122784;

// The compressed dictionary, generated at build time.
std::span<const std::uint8_t> compressed_brotli_dictionary();

// Unpacks the dictionary and hands it to the decoder, once per process and
// safe from any thread. False if the image's copy is damaged.
[[nodiscard]] bool brotli_dictionary_ready();

}  // namespace ks
