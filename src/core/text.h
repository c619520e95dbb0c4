#pragma once
// Text handling shared by every module: UTF-8 inside, UTF-16 at the system's edge.
#include <string>
#include <string_view>

namespace ks {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD (the display form).
std::string to_utf8(std::u16string_view text);
// UTF-8 to UTF-16; ill-formed sequences become U+FFFD.
std::u16string to_utf16(std::string_view text);

// Decodes UTF-8 into code points, ill-formed sequences as U+FFFD.
std::u32string to_code_points(std::string_view text);
std::string from_code_points(std::u32string_view text);

// Only the ASCII letters change; everything else stays as it is.
std::string ascii_upper(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

bool is_white_space(char32_t c);  // the Unicode White_Space property
std::string trim_white_space(std::string_view text);
// Removes every `c` from both ends.
std::string trim_char(std::string_view text, char c);
// The same on UTF-16 units, as views into `text`, which keeps unpaired
// surrogates as they are: no white space and no quote is a surrogate.
std::u16string_view trim_white_space(std::u16string_view text);
std::u16string_view trim_char(std::u16string_view text, char16_t c);

// The full Unicode lower-case mapping, independent of any locale: "İ" becomes
// "i" + U+0307 and a capital sigma at the end of a word becomes "ς".
std::string to_lower_full(std::string_view text);
// The same from UTF-16, an unpaired surrogate kept as its own three bytes, which
// no well-formed text holds: for keys that must tell such names apart.
std::string to_lower_full_keeping_surrogates(std::u16string_view text);

}  // namespace ks
