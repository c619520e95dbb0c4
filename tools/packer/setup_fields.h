#pragma once
// What a finished setup carries of its product besides the container: the
// version block's texts, the manifest identity and the icon, each checked
// against the limits of the format it goes into.
#include <cstddef>
#include <expected>
#include <string>

#include "pack_options.h"
#include "payload/container.h"
#include "setup_writer.h"

namespace ks_tools {

// A version-block text holds at most this many UTF-16 units: every node of the
// block, the block itself included, has a 16-bit length in bytes, and seven
// texts this long (two of them the name) still fit in it with their keys.
inline constexpr std::size_t kVersionTextLimit = 4096;
// The identifier also names the setup's window class, which Windows holds to
// 256 characters; the manifest identity made from it keeps the same limit.
inline constexpr std::size_t kIdentityLimit = 256;

// The option that sets a manifest member ("exe" -> "--exe-name").
[[nodiscard]] std::string option_of(const std::string& member);

// The finished setup's resources for `product`; the error names the option at fault.
[[nodiscard]] std::expected<SetupResources, std::string> setup_resources(const ks::Product& product,
                                                                         const PackOptions& options);

}  // namespace ks_tools
