#pragma once
// Whether two paths name one file or folder, decided as the file system
// decides it: by what the system opens where both exist, otherwise by names
// compared the way Windows' file systems compare them. No text mapping that
// could merge two names the file system keeps apart ("İ" and "i" with a
// combining dot) decides it.
#include <optional>
#include <string_view>

#include "core/path.h"

namespace ks {

// Whether two names (or whole paths) are one for the file system: Windows'
// ordinal comparison ignoring case, unit by unit.
[[nodiscard]] bool same_name(std::wstring_view a, std::wstring_view b);

// The path as the system resolves it, in a form for comparing: the long-path
// and device prefixes ("\\?\", "\\.\") taken off, made full (forward slashes,
// trailing dots and spaces, "..") and, for the part that exists, short names
// expanded and links followed; no separator at the end but a root's.
[[nodiscard]] Path comparable_path(const Path& path);

// Whether both paths name the very same file or folder: by volume and file
// index (or the final path) where both can be opened; false otherwise.
[[nodiscard]] bool same_file(const Path& a, const Path& b);

// Whether two paths are one: the same file where both exist, else the same
// comparable form.
[[nodiscard]] bool same_path(const Path& a, const Path& b);

// Whether `inner` is `outer` or lies somewhere inside it, by comparable forms.
[[nodiscard]] bool is_within(const Path& inner, const Path& outer);

}  // namespace ks
