#include "core/path_key.h"

#include <algorithm>

#include "core/text.h"

namespace ks {

std::string path_key(const Path& path) {
  const std::wstring& text = path.native();
  return path_key(std::u16string(text.begin(), text.end()));
}

std::string path_key(std::u16string_view path) {
  std::u16string text(path);
  std::ranges::replace(text, u'/', u'\\');
  while (!text.empty() && text.back() == u'\\') text.pop_back();
  // Not the display form: U+FFFD would make "K\xD800z", "K\xD801z" and "K\xFFFDz" one folder.
  return to_lower_full_keeping_surrogates(text);
}

std::string file_name_key(std::u16string_view name) { return to_lower_full_keeping_surrogates(name); }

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
