#pragma once
// The names a program's version block gives it, read from the file itself.
#include <expected>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/path.h"

namespace ks {

struct VersionNames {
  std::string product;
  std::string company;
  friend bool operator==(const VersionNames&, const VersionNames&) = default;
};

// Nothing when the file is missing or has no version block or no readable
// names in it. A file another program holds is waited for as every file
// operation does; error: still held (or unreadable) after that wait.
[[nodiscard]] std::expected<std::optional<VersionNames>, SystemCause> read_version_names(const Path& file);

}  // namespace ks
