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

// Windows' loader starts no image of 2 GiB or more. The packer stops 16 MiB
// short of that: the room a signature's certificate table appended after the
// image and the sections' alignment need.
inline constexpr std::uint64_t kImageLimit = std::uint64_t{2} << 30;
inline constexpr std::uint64_t kImageMargin = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kLargestSetup = kImageLimit - kImageMargin;

// Whether a setup of `size` bytes (its image or its file, the larger) can be
// started; the error names the size and the limit.
[[nodiscard]] std::expected<void, std::string> check_loadable(std::uint64_t size);

// Checks that `prebuilt` is a prebuilt setup that can take a container; the
// error says what it is instead.
[[nodiscard]] std::expected<void, std::string> check_prebuilt(const std::string& prebuilt);

// Without resources the prebuilt's own stay (for test setups whose manifest is damaged on purpose).
[[nodiscard]] std::expected<std::string, std::string> write_setup(const std::string& prebuilt, const std::string& container,
                                                                  const std::optional<SetupResources>& resources);

}  // namespace ks_tools
