#pragma once
// Makes a finished setup from the prebuilt one: the container in a section of
// its own and, for a product, the product's icon group, version block and
// application manifest identity in place of the prebuilt's.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "resources.h"

namespace ks_tools {

struct SetupResources {
  std::string ico;  // the icon file's bytes
  VersionFacts version;
  std::vector<std::uint16_t> version_numbers;
  std::string manifest_identity;
};

// Checks that `prebuilt` is a prebuilt setup that can take a container; the
// error says what it is instead.
[[nodiscard]] std::expected<void, std::string> check_prebuilt(const std::string& prebuilt);

// Without resources the prebuilt's own stay (for test setups whose manifest is damaged on purpose).
[[nodiscard]] std::expected<std::string, std::string> write_setup(const std::string& prebuilt, const std::string& container,
                                                                  const std::optional<SetupResources>& resources);

}  // namespace ks_tools
