/*
 * Wraps arguments so that the system's splitting gives each one back unchanged: build_command_line
 * puts the quoted program first, then each argument through quote_argument after a single space.
 */
#include "core/command_line.h"

namespace ks {

std::u16string quote_argument(std::u16string_view arg) {
  if (!arg.empty() && arg.find_first_of(u" \t") == std::u16string_view::npos &&
      arg.find(u'"') == std::u16string_view::npos)
    return std::u16string(arg);

  // An argument with a quote but no blank is escaped yet not wrapped: a"b becomes a\"b.
  const bool quoted = arg.empty() || arg.find_first_of(u" \t") != std::u16string_view::npos;
  std::u16string out;
  if (quoted) out += u'"';
  size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      // Backslashes before a quote are doubled and the quote escaped.
      out.append(backslashes * 2 + 1, u'\\');
    } else {
      out.append(backslashes, u'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote, trailing backslashes must be doubled.
  out.append(quoted ? backslashes * 2 : backslashes, u'\\');
  if (quoted) out += u'"';
  return out;
}

std::u16string build_command_line(std::u16string_view program, std::span<const std::u16string> args) {
  std::u16string line = u"\"" + std::u16string(program) + u"\"";
  for (const auto& arg : args) line += u' ' + quote_argument(arg);
  return line;
}

}  // namespace ks
