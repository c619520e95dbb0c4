#pragma once
// The languages the setup speaks, in one list: every table of texts, native
// or the page's, has one entry per language in this order (texts/<code>.json).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ks {

enum class Language : std::uint8_t {
  turkish,
  english,
  german,
  french,
  spanish,
  italian,
  portuguese_brazil,
  dutch,
  polish,
  russian,
  ukrainian,
  japanese,
  chinese_simplified,
  korean,
  arabic,
};

// The codes the page, "/LANG=" and the product's texts use, in the order of `Language`.
inline constexpr std::array<std::string_view, 15> kLanguageCodes{"tr", "en", "de", "fr", "es", "it", "pt-BR", "nl",
                                                                 "pl", "ru", "uk", "ja", "zh-CN", "ko", "ar"};
inline constexpr std::size_t kLanguageCount = kLanguageCodes.size();
static_assert(static_cast<std::size_t>(Language::arabic) + 1 == kLanguageCount, "one code per language");

// Windows' primary language identifiers (the low ten bits of a LANGID), in the
// order of `Language`. A system in a language the setup does not speak gets English.
inline constexpr std::array<std::uint16_t, kLanguageCount> kPrimaryLanguageIds{
    0x1F, 0x09, 0x07, 0x0C, 0x0A, 0x10, 0x16, 0x13, 0x15, 0x19, 0x22, 0x11, 0x04, 0x12, 0x01};
static_assert([] {
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    if (kPrimaryLanguageIds[i] == 0) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kPrimaryLanguageIds[i] == kPrimaryLanguageIds[j]) return false;
  }
  return true;
}(), "every language has its own Windows identifier");

// Where the region decides: Chinese is ours in its simplified script only,
// China's and Singapore's (and the script's neutral identifier); Taiwan's,
// Hong Kong's and Macao's traditional script gets English.
inline constexpr std::uint16_t kChinesePrimaryId = 0x04;
inline constexpr std::array<std::uint16_t, 3> kSimplifiedChineseIds{0x0804, 0x1004, 0x0004};

template <class T>
using ByLanguage = std::array<T, kLanguageCount>;

[[nodiscard]] constexpr std::size_t index_of(Language language) { return static_cast<std::size_t>(language); }

// The code of a language a vendor added at pack time (language_files.h): beyond the list.
[[nodiscard]] std::string_view added_language_code(std::size_t index);

// "tr", "pt-BR", as the page reads it.
[[nodiscard]] constexpr std::string_view language_code(Language language) {
  return index_of(language) < kLanguageCount ? kLanguageCodes[index_of(language)] : added_language_code(index_of(language));
}

// The language for the user's interface language, a Windows LANGID.
[[nodiscard]] constexpr Language language_for(std::uint16_t ui_language) {
  const std::uint16_t primary = ui_language & 0x3FF;
  if (primary == kChinesePrimaryId) {
    for (const std::uint16_t id : kSimplifiedChineseIds)
      if (id == ui_language) return Language::chinese_simplified;
    return Language::english;
  }
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    if (kPrimaryLanguageIds[i] == primary) return static_cast<Language>(i);
  }
  return Language::english;
}

// The language of a code as "/LANG=" gives it, in any case ("DE", "pt-br"); none for a code we lack.
[[nodiscard]] constexpr std::optional<Language> language_of_code(std::string_view code) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    const std::string_view ours = kLanguageCodes[i];
    if (ours.size() != code.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < code.size() && same; ++k) same = lower(ours[k]) == lower(code[k]);
    if (same) return static_cast<Language>(i);
  }
  return std::nullopt;
}

// The run's language: the one "/LANG=" names when the setup has it, else the user's.
[[nodiscard]] constexpr Language run_language(std::string_view asked, std::uint16_t ui_language) {
  if (const auto named = language_of_code(asked)) return *named;
  return language_for(ui_language);
}

// The other language of the page's language button: English for every
// language but English, whose other is Turkish.
[[nodiscard]] constexpr Language other_language(Language language) {
  return language == Language::english ? Language::turkish : Language::english;
}

}  // namespace ks
