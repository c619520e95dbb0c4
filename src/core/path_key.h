#pragma once
// How a running program's image path is compared with the installed
// executable: separators, trailing backslashes and letter case do not count.
#include <optional>
#include <string>
#include <string_view>

#include "core/path.h"

namespace ks {

// "/" as "\", trailing "\" removed, full lower case; an unpaired surrogate
// keeps a place of its own, so folders that differ only there never match.
std::string path_key(std::u16string_view path);
std::string path_key(const Path& path);
// The last component alone, in full lower case, unpaired surrogates kept apart.
std::string file_name_key(std::u16string_view name);
// The last component, trailing separators ignored; nothing for a root, a bare
// drive, an empty path or one that ends in "." or "..".
std::optional<std::u16string> last_component(std::u16string_view path);

}  // namespace ks
