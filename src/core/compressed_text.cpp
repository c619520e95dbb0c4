/*
 * Unpacks one Brotli-compressed text into a string, readying the shared dictionary first where the
 * decoder is built without it.
 */
#include "core/compressed_text.h"

#include <brotli/decode.h>

#include "core/brotli_dictionary.h"

namespace ks {

std::optional<std::string> decompressed(const CompressedText& compressed) {
#if defined(BROTLI_EXTERNAL_DICTIONARY_DATA)
  if (!brotli_dictionary_ready()) return std::nullopt;
#endif
  std::string text(compressed.size, '\0');
  // Goes in as the buffer's room and comes back as the decoded length, so a shorter text is
  // refused too.
  size_t size = compressed.size;
  if (BrotliDecoderDecompress(compressed.bytes.size(), compressed.bytes.data(), &size,
                              reinterpret_cast<std::uint8_t*>(text.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      size != compressed.size)
    return std::nullopt;
  return text;
}

}  // namespace ks
