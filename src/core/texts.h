#pragma once
// The few texts the native side shows itself, in the user's language; the
// page has its own.
#include <string>
#include <string_view>

namespace ks {

enum class Language { turkish, english };

// "tr" or "en", as the page reads it.
[[nodiscard]] std::string_view language_code(Language language);

struct NativeTexts {
  std::string_view message_box_caption;
  std::string_view runtime_missing;
  std::string_view folder_dialog_title;
  std::string_view folder_not_writable;
};

[[nodiscard]] const NativeTexts& texts(Language language);

// The setup window's title for the product inside it, by its name in that language:
// "Korvena Reza Zavivedi", "Korvena Dazed Setup".
[[nodiscard]] std::string setup_title(Language language, std::string_view product_name);

}  // namespace ks
