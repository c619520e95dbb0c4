#include "core/path_key.h"

#include <algorithm>

#include "core/text.h"

namespace ks {
namespace {

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Full lower case of the well-formed runs. An unpaired surrogate becomes its
// own three bytes, which no well-formed text holds: its display form, U+FFFD,
// would make "K\xD800z", "K\xD801z" and "K\xFFFDz" one folder.
std::string lower_key(std::u16string_view text) {
  std::string key;
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      ++i;
      continue;
    }
    if (!is_high_surrogate(c) && !is_low_surrogate(c)) continue;
    key += to_lower_full(to_utf8(text.substr(run, i - run)));
    key += static_cast<char>(0xE0 | (c >> 12));
    key += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    key += static_cast<char>(0x80 | (c & 0x3F));
    run = i + 1;
  }
  return key + to_lower_full(to_utf8(text.substr(run)));
}

}  // namespace

std::string path_key(const Path& path) {
  const std::wstring& text = path.native();
  return path_key(std::u16string(text.begin(), text.end()));
}

std::string path_key(std::u16string_view path) {
  std::u16string text(path);
  std::ranges::replace(text, u'/', u'\\');
  while (!text.empty() && text.back() == u'\\') text.pop_back();
  return lower_key(text);
}

std::string file_name_key(std::u16string_view name) { return lower_key(name); }

std::optional<std::u16string> last_component(std::u16string_view path) {
  const auto is_separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1]) && path[start - 1] != u':') --start;
  const std::u16string_view name = path.substr(start);
  if (name.empty() || name == u"." || name == u"..") return std::nullopt;
  return std::u16string(name);
}

}  // namespace ks
