#include "core/text.h"

#include <algorithm>
#include <iterator>

namespace ks {
namespace {

#include "core/unicode_tables.inc"

constexpr char32_t kReplacement = 0xFFFD;

// Each continuation byte carries 6 bits: U+20AC gives E2 82 AC. The value is not checked here, so
// callers must pass a valid code point.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one code point at `i` and advances it; ill-formed input yields
// U+FFFD for the maximal invalid subpart, as the Unicode standard recommends.
char32_t next_code_point(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t c;
  // Bounds for the next continuation byte. Some lead bytes narrow them for the first one: E0 and
  // F0 to refuse overlong forms, ED to refuse surrogates, F4 to refuse values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte or an impossible lead byte is consumed alone, so the callers'
    // loops always move forward.
    ++i;
    return kReplacement;
  }
  ++i;
  for (int k = 0; k < extra; ++k) {
    // The byte that does not fit is left unread and starts the next code point: E2 82 41 gives
    // U+FFFD and then "A".
    if (i >= s.size() || byte(i) < lo || byte(i) > hi) return kReplacement;
    c = (c << 6) | (byte(i) & 0x3F);
    ++i;
    // Only the first continuation byte has narrowed bounds.
    lo = 0x80, hi = 0xBF;
  }
  return c;
}

bool in_ranges(const char32_t (*ranges)[2], size_t count, char32_t c) {
  const auto* end = ranges + count;
  // Needs ranges sorted by their first value and not overlapping. The search finds the first range
  // that starts after c, so only the one before it can hold c; both of its ends are inclusive.
  const auto* it = std::upper_bound(ranges, end, c, [](char32_t v, const char32_t(&r)[2]) { return v < r[0]; });
  return it != ranges && c <= (*(it - 1))[1];
}

bool is_cased(char32_t c) { return in_ranges(kCased, std::size(kCased), c); }
bool is_case_ignorable(char32_t c) { return in_ranges(kCaseIgnorable, std::size(kCaseIgnorable), c); }

// Final_Sigma: preceded by a cased letter (case-ignorables skipped) and not
// followed by one.
bool is_final_sigma(const std::u32string& text, size_t at) {
  bool before = false;
  // Testing before the decrement lets the unsigned index reach 0 without wrapping; with `at` 0 the
  // loop does not run and the sigma is not final.
  for (size_t k = at; k-- > 0;) {
    if (is_case_ignorable(text[k])) continue;
    before = is_cased(text[k]);
    break;
  }
  if (!before) return false;
  for (size_t k = at + 1; k < text.size(); ++k) {
    if (is_case_ignorable(text[k])) continue;
    return !is_cased(text[k]);
  }
  // Nothing but case-ignorable characters, or nothing at all, follows: the word ends here.
  return true;
}

// Appends the full lower-case mapping of `c` (not ASCII, not capital sigma).
void append_lower(std::u32string& out, char32_t c) {
  const auto* expansion = std::find_if(std::begin(kLowerExpansions), std::end(kLowerExpansions),
                                       [c](const LowerExpansion& e) { return e.from == c; });
  // One-to-many mappings win over the ranges. Zeros in `to` are padding and are skipped.
  if (expansion != std::end(kLowerExpansions)) {
    for (char32_t t : expansion->to)
      if (t) out += t;
    return;
  }
  const auto* after = std::upper_bound(std::begin(kLowerRanges), std::end(kLowerRanges), c,
                                       [](char32_t v, const LowerRange& r) { return v < r.first; });
  if (after != std::begin(kLowerRanges)) {
    const LowerRange& range = *(after - 1);
    // The step leaves out code points between mapped ones: in a range that starts at 0x100 with
    // step 2, 0x102 is shifted by delta and 0x101 falls through unchanged.
    if (c <= range.last && (c - range.first) % range.step == 0) {
      out += static_cast<char32_t>(static_cast<int>(c) + range.delta);
      return;
    }
  }
  out += c;
}

}  // namespace

std::string to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The second unit is skipped here,
      // as it is already used.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return out;
}

std::u32string to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out += next_code_point(text, i);
  return out;
}

std::string from_code_points(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t c = next_code_point(text, i);
    if (c >= 0x10000) {
      // The reverse of the pairing in to_utf8: U+1F600 less 0x10000 is 0xF600, which splits into
      // D83D and DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_upper(a) == ascii_upper(b);
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string trim_white_space(std::string_view text) {
  // White space can take several bytes, so trimming works on code points. The text is encoded
  // again afterwards, so ill-formed bytes in the middle come back as U+FFFD too.
  const std::u32string cps = to_code_points(text);
  size_t begin = 0, end = cps.size();
  while (begin < end && is_white_space(cps[begin])) ++begin;
  while (end > begin && is_white_space(cps[end - 1])) --end;
  return from_code_points(std::u32string_view(cps).substr(begin, end - begin));
}

// Compares single bytes, so `c` has to be ASCII; another value could cut a multi-byte character
// apart. Text made only of `c` becomes empty.
std::string trim_char(std::string_view text, char c) {
  const size_t begin = text.find_first_not_of(c);
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(c) - begin + 1));
}

std::u16string_view trim_white_space(std::u16string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string_view trim_char(std::u16string_view text, char16_t c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

namespace {

std::string lower_code_points(const std::u32string& cps) {
  std::u32string out;
  out.reserve(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? c + 32 : c;
      continue;
    }
    if (c == 0x3A3) {
      out += is_final_sigma(cps, i) ? char32_t{0x3C2} : char32_t{0x3C3};
      continue;
    }
    append_lower(out, c);
  }
  return from_code_points(out);
}

}  // namespace

std::string to_lower_full(std::string_view text) { return lower_code_points(to_code_points(text)); }

std::string to_lower_full_keeping_surrogates(std::u16string_view text) {
  std::u32string cps;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    cps += c;  // an unpaired surrogate stays itself, and comes out as its own three bytes
  }
  return lower_code_points(cps);
}

}  // namespace ks
