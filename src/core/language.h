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

template <class T>
using ByLanguage = std::array<T, kLanguageCount>;

[[nodiscard]] constexpr std::size_t index_of(Language language) { return static_cast<std::size_t>(language); }

// "tr" or "en", as the page reads it.
[[nodiscard]] constexpr std::string_view language_code(Language language) { return kLanguageCodes[index_of(language)]; }

}  // namespace ks
