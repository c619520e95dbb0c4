/*
 * Turns paths into lower-case UTF-8 keys, so that spellings differing only in case or separators
 * compare as equal strings, and cuts the last name out of a path.
 */
#include "core/path_key.h"

#include <algorithm>

#include "core/text.h"

namespace ks {

std::string path_key(const Path& path) {
  const std::wstring& text = path.native();
  return path_key(std::u16string(text.begin(), text.end()));
}

std::string path_key(std::u16string_view path) {
  std::string text = to_utf8(path);
  // Slashes are unified before the trim below, so it catches both kinds: "C:/Apps/" becomes
  // "c:\apps", and the root "C:\" becomes "c:".
  std::ranges::replace(text, '/', '\\');
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return to_lower_full(text);
}

std::string file_name_key(std::u16string_view name) { return to_lower_full(to_utf8(name)); }

std::optional<std::u16string> last_component(std::u16string_view path) {
  const auto is_separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  // A colon ends the scan too, so "C:tool" gives "tool" and "C:" gives nothing.
  size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1]) && path[start - 1] != u':') --start;
  const std::u16string_view name = path.substr(start);
  if (name.empty() || name == u"." || name == u"..") return std::nullopt;
  return std::u16string(name);
}

}  // namespace ks
