#include <brotli/decode.h>

#include <memory>
#include <mutex>
#include <string>

#include "core/brotli_dictionary.h"
#include "core/language_files.h"

namespace ks {
namespace {

// The file decoded and its texts found; the views point into `text`.
struct Decoded {
  std::string text;
  LanguageWords words;
};

std::unique_ptr<Decoded> decode(const CompressedLanguageFile& file) {
#if defined(BROTLI_EXTERNAL_DICTIONARY_DATA)
  if (!brotli_dictionary_ready()) return nullptr;
#endif
  auto decoded = std::make_unique<Decoded>();
  std::string& text = decoded->text;
  text.resize(file.size);
  size_t size = file.size;
  if (BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &size,
                              reinterpret_cast<std::uint8_t*>(text.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      size != file.size)
    return nullptr;
  std::array<std::string_view, kLanguageFileTexts> parts;
  std::size_t at = 0;
  for (std::string_view& part : parts) {
    const std::size_t end = text.find('\0', at);
    // Checked at build time: a damaged image gives another language's words rather than a crash.
    if (end == std::string::npos) return nullptr;
    part = std::string_view(text).substr(at, end - at);
    at = end + 1;
  }
  LanguageWords& words = decoded->words;
  words.native = {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
  words.help = parts[6];
  words.title = parts[7];
  words.right_to_left = parts[8] == "rtl";
  for (std::size_t i = 0; i < kActionCount; ++i) words.failures[i] = parts[9 + i];
  words.page = std::string_view(text).substr(at);
  return decoded;
}

}  // namespace

const LanguageWords& language_words(Language language) {
  static std::mutex lock;
  static ByLanguage<std::unique_ptr<Decoded>> decoded;
  static const LanguageWords none{};
  std::lock_guard held(lock);
  for (const Language wanted : {language, Language::english}) {
    auto& slot = decoded[index_of(wanted)];
    if (!slot) slot = decode(compressed_language_files()[index_of(wanted)]);
    if (slot) return slot->words;
  }
  return none;
}

}  // namespace ks
