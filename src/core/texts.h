#pragma once
// The texts the native side shows itself, in each language: texts/<code>.json
// holds them with the failures' words and the page's (language_files.h).
#include <string>
#include <string_view>

#include "core/language.h"

namespace ks {

struct NativeTexts {
  std::string_view message_box_caption;
  std::string_view runtime_missing;
  std::string_view folder_dialog_title;
  std::string_view folder_not_writable;
  // The page or its browser ended after the window was shown.
  std::string_view window_stopped;
  // Before the failure's own words, on standard error when the window cannot open.
  std::string_view window_not_opened;
};

[[nodiscard]] const NativeTexts& texts(Language language);

// The answer to "/?" and "/HELP": every switch in one line, then the exit statuses.
// In a right-to-left language each switch is an isolated left-to-right run,
// so that "/S" does not read "S/".
[[nodiscard]] std::string help_text(Language language);

// The setup window's title for the product inside it, by its name in that language:
// "Korvena Reza Zavivedi", "Korvena Dazed Setup".
[[nodiscard]] std::string setup_title(Language language, std::string_view product_name);

// Arabic: message boxes read from the right.
[[nodiscard]] bool right_to_left(Language language);

}  // namespace ks
