#pragma once
// The languages the setup speaks, in one list: every table of texts, native
// or the page's, has one entry per language in this order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ks {

enum class Language : std::uint8_t { turkish, english };

// The codes the page and the product's texts use, in the order of `Language`.
inline constexpr std::array<std::string_view, 2> kLanguageCodes{"tr", "en"};
inline constexpr std::size_t kLanguageCount = kLanguageCodes.size();

// Windows' primary language identifiers (the low ten bits of a LANGID), in the
// order of `Language`. The interface is Turkish exactly on a Turkish system;
// a system in a language the setup does not speak gets English.
inline constexpr std::array<std::uint16_t, kLanguageCount> kPrimaryLanguageIds{0x1F, 0x09};
static_assert([] {
  for (const std::uint16_t id : kPrimaryLanguageIds) {
    if (id == 0) return false;
  }
  return true;
}(), "every language has its Windows identifier");

template <class T>
using ByLanguage = std::array<T, kLanguageCount>;

[[nodiscard]] constexpr std::size_t index_of(Language language) { return static_cast<std::size_t>(language); }

// "tr" or "en", as the page reads it.
[[nodiscard]] constexpr std::string_view language_code(Language language) { return kLanguageCodes[index_of(language)]; }

// The language for the user's interface language, a Windows LANGID.
[[nodiscard]] constexpr Language language_for(std::uint16_t ui_language) {
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    if (kPrimaryLanguageIds[i] == (ui_language & 0x3FF)) return static_cast<Language>(i);
  }
  return Language::english;
}

}  // namespace ks
