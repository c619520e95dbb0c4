#pragma once
// The packer's command line: the vendor's options, and the options that build
// damaged setups for our own tests, accepted only after --test-damage.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ks_tools {

struct PackOptions {
  std::map<std::string, std::string> values;  // "--key VALUE", by key without its dashes
  std::vector<std::string> omit;              // manifest members left out (--omit, test only)
  std::vector<std::string> languages;         // --language FILE, each a language of the setup's own texts
  bool check = false;  // refuse a manifest the setup would refuse (always on with --setup and --exe)
  bool times = false;  // print the time spent compressing and on the rest
  bool plain = false;  // carry the container only, keep the image's resources (test programs)
  bool single_stream = false;  // the earlier form: one stream of one executable (test only)

  [[nodiscard]] bool has(const std::string& key) const { return values.contains(key); }
  [[nodiscard]] std::string get(const std::string& key, const std::string& fallback = "") const {
    const auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
  }
  [[nodiscard]] bool makes_setup() const { return has("setup"); }
};

// The vendor's usage text: the test-only options are not in it.
extern const char* const kPackUsage;

// The options, or nothing when the command line does not fit the usage.
[[nodiscard]] std::optional<PackOptions> parse_pack_options(std::span<char* const> args);

}  // namespace ks_tools
