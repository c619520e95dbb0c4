#pragma once
// The setup's own texts: one file per language, texts/<code>.json, checked
// and compressed at build time (ks-texts) and decoded at run time only for
// the languages a run shows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/failure.h"
#include "core/language.h"
#include "core/texts.h"

namespace ks {

struct CompressedLanguageFile {
  std::string_view code;
  std::size_t size;  // bytes once decoded
  std::span<const std::uint8_t> compressed;
};

// Each decoded file: the six native texts, the help, the title, the direction
// ("rtl" or "ltr") and the failure words in the order of `Action`, each ended
// by a NUL; then the page's part, JSON.
inline constexpr std::size_t kLanguageFileTexts = 9 + kActionCount;

// Generated, one per language in the order of `Language`.
[[nodiscard]] std::span<const CompressedLanguageFile> compressed_language_files();

// One language's words, decoded on first use and kept for the run.
struct LanguageWords {
  NativeTexts native;
  std::string_view help;
  std::string_view title;  // "{name} Setup"
  std::array<std::string_view, kActionCount> failures;
  bool right_to_left = false;
  // The page's part: code, number format, direction and words, JSON.
  std::string_view page;
};

// Safe from any thread.
[[nodiscard]] const LanguageWords& language_words(Language language);

}  // namespace ks
