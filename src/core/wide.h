#pragma once
// Text and paths at the Win32 boundary: UTF-8 inside, UTF-16 wchar_t at the calls,
// and the two path helpers every room needs (the display form, a joined name).
#include <string>
#include <string_view>

#include "core/path.h"
#include "core/text.h"

namespace ks {

inline std::wstring to_wide(std::string_view text) {
  const std::u16string u = to_utf16(text);
  return std::wstring(u.begin(), u.end());
}

inline std::string from_wide(std::wstring_view text) {
  return to_utf8(std::u16string(text.begin(), text.end()));
}

// The display form of a path: ill-formed UTF-16 becomes U+FFFD.
inline std::string display(const Path& path) { return from_wide(path.native()); }

inline Path path_from_text(std::string_view text) { return Path(to_wide(text)); }

// A path's own UTF-16 units, unpaired surrogates included, for a command line.
inline std::u16string units_of(const Path& path) { return {path.native().begin(), path.native().end()}; }

// "A joined with B": one backslash between them, none added when A already ends with one.
inline Path join(const Path& base, std::string_view name) {
  std::wstring out = base.native();
  if (!out.empty() && out.back() != L'\\' && out.back() != L'/') out += L'\\';
  out += to_wide(name);
  return Path(out);
}

}  // namespace ks
