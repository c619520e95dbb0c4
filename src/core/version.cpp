/*
 * Splits versions into numbers, compares the lists and names the result for an installed copy.
 * Unreadable pieces become 0 instead of failing, so every text can be compared: "1.x.3" reads as
 * 1, 0, 3.
 */
#include "core/version.h"

#include <algorithm>
#include <limits>

#include "core/text.h"

namespace ks {
namespace {

std::uint64_t piece_number(std::string_view raw) {
  const std::string piece = trim_white_space(raw);
  std::string_view digits = piece;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, as the unsigned product would wrap unnoticed.
    if (value > (kMax - digit) / 10) return 0;  // 2^64 or more
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::vector<std::uint64_t> version_numbers(std::string_view text) {
  std::vector<std::uint64_t> numbers;
  while (true) {
    const size_t dot = text.find('.');
    // Without a dot, substr takes the whole rest. Empty text therefore gives one 0, and the list
    // is never empty.
    numbers.push_back(piece_number(text.substr(0, dot)));
    if (dot == std::string_view::npos) return numbers;
    text.remove_prefix(dot + 1);
  }
}

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  const auto x = version_numbers(a);
  const auto y = version_numbers(b);
  // Missing pieces are not filled with 0, so "1.2" is less than "1.2.0".
  return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
}

std::string_view relation_to_installed(std::string_view product_version,
                                       const std::optional<std::string>& installed_version) {
  if (!installed_version) return "upgrade";
  const auto order = compare_versions(product_version, *installed_version);
  // The word describes the installed copy: product 1.2 facing installed 1.3 gives "newer".
  if (order < 0) return "newer";
  if (order == 0) return "same";
  return "upgrade";
}

}  // namespace ks
