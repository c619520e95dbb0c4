/*
 * Splits a Windows path by its text alone, without asking the file system. root() finds where the
 * drive or server prefix ends, and the public methods here measure from there, so a change to its
 * offsets changes their answers too.
 */
#include "core/path.h"

namespace ks {
namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::size_t skip_separators(std::wstring_view text, std::size_t pos) {
  while (pos < text.size() && is_separator(text[pos])) ++pos;
  return pos;
}

}  // namespace

// For C:\x the name ends at 2 and the first component starts at 3; for \\server\share they are 8
// and 9; for C:x both are 2.
Path::Root Path::root() const {
  const std::wstring_view text = text_;
  Root root;
  if (!text.empty() && is_separator(text[0])) {
    if (text.size() > 2 && is_separator(text[1]) && !is_separator(text[2])) {
      // "\\server": a network name, up to the next separator.
      std::size_t pos = 3;
      while (pos < text.size() && !is_separator(text[pos])) ++pos;
      root.name_end = pos;
      root.has_separator = pos < text.size();
      root.end = skip_separators(text, pos);
      return root;
    }
    root.has_separator = true;
    root.end = skip_separators(text, 0);
    return root;
  }
  if (text.size() >= 2 && text[1] == L':') {
    root.name_end = 2;
    root.has_separator = text.size() > 2 && is_separator(text[2]);
    root.end = skip_separators(text, 2);
  }
  return root;
}

bool Path::has_relative_path() const { return root().end < text_.size(); }

bool Path::is_absolute() const {
  const Root r = root();
  const bool drive_letter = (text_[0] >= L'A' && text_[0] <= L'Z') || (text_[0] >= L'a' && text_[0] <= L'z');
  // A name longer than two characters is a server, as a drive's is exactly two; an empty path
  // fails on its zero name length.
  return r.name_end > 0 && r.has_separator && (r.name_end > 2 || drive_letter);
}

Path Path::filename() const {
  const Root r = root();
  if (r.end >= text_.size() || is_separator(text_.back())) return Path();
  std::size_t start = text_.size();
  while (start > r.end && !is_separator(text_[start - 1])) --start;
  return Path(text_.substr(start));
}

// C:\a\b gives C:\a, and so does C:\a\, because a trailing separator counts as an empty last
// component.
Path Path::parent_path() const {
  const Root r = root();
  if (r.end >= text_.size()) return *this;
  std::size_t end = text_.size();
  while (end > r.end && !is_separator(text_[end - 1])) --end;  // the last component
  while (end > r.end && is_separator(text_[end - 1])) --end;   // the separators before it
  if (end > r.end) return Path(text_.substr(0, end));
  // Just the root is left, with one separator of however many were written: C:\\\a gives C:\.
  return Path(text_.substr(0, r.name_end + (r.has_separator ? 1 : 0)));
}

}  // namespace ks
