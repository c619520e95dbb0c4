#pragma once
// The names a program's version block gives it, read from the file itself.
#include <optional>
#include <string>

#include "core/path.h"

namespace ks {

struct VersionNames {
  std::string product;
  std::string company;
  friend bool operator==(const VersionNames&, const VersionNames&) = default;
};

// Nothing when the file has no version block or no readable names in it.
[[nodiscard]] std::optional<VersionNames> read_version_names(const Path& file);

}  // namespace ks
