// Windows only: the system's library of the native builds has its dictionary built in.
#if defined(BROTLI_EXTERNAL_DICTIONARY_DATA)
#include <brotli/decode.h>
#include <common/dictionary.h>

#include "core/brotli_dictionary.h"

namespace ks {

bool brotli_dictionary_ready() {
  static const bool ready = [] {
    static std::uint8_t plain[kBrotliDictionarySize];  // zero-initialised: no room in the file
    const std::span<const std::uint8_t> stream = compressed_brotli_dictionary();
    size_t size = sizeof plain;
    if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, plain) != BROTLI_DECODER_RESULT_SUCCESS ||
        size != sizeof plain)
      return false;
    BrotliSetDictionaryData(plain);
    return true;
  }();
  return ready;
}

}  // namespace ks

#endif
