#pragma once
// The setup's own texts: one file per language, texts/<code>.json, checked
// and compressed at build time (ks-texts) and decoded at run time only for
// the languages a run shows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The languages a vendor added or corrected at pack time (the manifest's
// "languages"), each in the form of a decoded file. Given once at start-up,
// before any text is looked up: a language the setup has is corrected, another
// becomes a language beyond the list, with a `Language` value of its own.
void add_packed_languages(const std::vector<std::string>& files);

// The language of a code ("de", "PT-br", a vendor's "sv"); none for a code the setup lacks.
[[nodiscard]] std::optional<Language> find_language(std::string_view code);

// An added language for the user's locale ("sv-SE"): its code or its first part.
[[nodiscard]] std::optional<Language> added_language_for_locale(std::string_view locale);

}  // namespace ks
