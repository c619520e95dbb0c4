#pragma once
// How the packed product's version stands against an installed copy's.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

// Pieces between full stops, each trimmed of white space and read as an
// optional "+" and ASCII digits below 2^64; anything else counts as 0.
std::vector<std::uint64_t> version_numbers(std::string_view text);

// Element by element; when one list ends first while all so far are equal, it is the smaller.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

// "upgrade", "same" or "newer" for a product facing an installed copy; a copy
// whose version cannot be read is upgraded. "fresh" is the caller's case.
std::string_view relation_to_installed(std::string_view product_version,
                                       const std::optional<std::string>& installed_version);

}  // namespace ks
