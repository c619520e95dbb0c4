// ks-pack: writes a payload container from an application executable and,
// given the prebuilt setup, the finished setup that carries it.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "chunk_compressor.h"
#include "container_writer.h"
#include "core/text.h"
#include "pack_options.h"
#include "payload/container.h"
#include "setup_fields.h"
#include "setup_writer.h"
#include "tool_io.h"
#include "tree_scan.h"

namespace {

using namespace ks_tools;
using Clock = std::chrono::steady_clock;

// A refusal for the vendor: printed after "ks-pack: ", status 1, nothing written.
struct Refused {
  std::string text;
};

// The output must not be one of the inputs: writing it would destroy that input.
std::optional<std::string> input_at(const PackOptions& options) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path output = path_of(options.get("output"));
  const fs::path out = fs::weakly_canonical(output, error);
  for (const char* input : {"exe", "setup", "container", "texts", "icon", "dir"}) {
    if (!options.has(input)) continue;
    const fs::path in = path_of(options.get(input));
    if (fs::weakly_canonical(in, error) == out || fs::equivalent(in, output, error)) return std::string("--") + input;
  }
  return std::nullopt;
}

// Writes beside the output and renames into place, so a failure leaves no half-written file.
void write_whole(const std::string& output, const std::string& bytes) {
  const std::string partial = output + ".partial";
  try {
    write_file(partial, bytes);
    std::filesystem::rename(path_of(partial), path_of(output));
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(path_of(partial), ignored);
    throw;
  }
}

// The prebuilt setup, the icon and a given container's size, checked before
// minutes of compression. Returns the prebuilt's bytes (empty without --setup).
std::string checked_prebuilt(const PackOptions& options) {
  if (!options.makes_setup()) return {};
  std::string prebuilt = read_file(options.get("setup"));
  if (auto usable = check_prebuilt(prebuilt); !usable)
    throw Refused{"--setup \"" + options.get("setup") + "\" cannot be packed: " + usable.error()};
  if (options.has("icon")) {
    if (auto icon = icon_resources(read_file(options.get("icon")), 0); !icon)
      throw Refused{"--icon \"" + options.get("icon") + "\" is refused: " + icon.error()};
  }
  if (options.has("container")) {
    const auto size = std::filesystem::file_size(path_of(options.get("container")));
    if (auto loadable = check_loadable(prebuilt.size() + size); !loadable)
      throw Refused{"--container \"" + options.get("container") + "\" is too large: " + loadable.error()};
  }
  return prebuilt;
}

// The reader names the member at fault in quotes ("missing member \"exe\"").
std::string member_in(const std::string& fault) {
  const auto open = fault.find('"');
  const auto close = open == std::string::npos ? open : fault.find('"', open + 1);
  return close == std::string::npos ? "" : fault.substr(open + 1, close - open - 1);
}

// The manifest refused as the setup's reader would refuse it, naming the option.
void check_manifest(const PackOptions& options, const std::expected<ks::Product, std::string>& parsed) {
  if (parsed) return;
  const std::string option = option_of(member_in(parsed.error()));
  const std::string key = option.substr(2);
  throw Refused{option + (options.has(key) ? " \"" + options.get(key) + "\"" : "") +
                " is refused by the setup: " + parsed.error()};
}

struct Packed {
  std::string container;
  std::optional<ks::Product> product;
  std::chrono::duration<double> compressing{};
  double cpu_compressing = 0;
};

// The container: read as it is, or made from the application, its manifest
// checked and every field the setup will carry fitted before compressing.
Packed container_of(const PackOptions& options, std::size_t prebuilt_size) {
  Packed packed;
  if (options.has("container")) {
    packed.container = read_file(options.get("container"));
    const auto block = std::span(reinterpret_cast<const std::uint8_t*>(packed.container.data()), packed.container.size());
    if (auto payload = ks::read_payload_from(block); payload && *payload) packed.product = (*payload)->product;
    return packed;
  }
  PackedTree tree;
  if (options.has("dir")) {
    auto scanned = scan_tree(options.get("dir"), options.get("exe-name"));
    if (!scanned) throw Refused{scanned.error()};
    tree = std::move(*scanned);
  } else {
    tree = single_file_tree(read_file(options.get("exe")), options.get("exe-name", "korvena-zari.exe"));
  }
  // The streams' lengths are not known yet: the members are checked without them.
  auto manifest = manifest_text(options, tree, chunk_size_for(tree.content.size()), {});
  if (!manifest) throw Refused{manifest.error()};
  const auto parsed = ks::parse_manifest(*manifest);
  if (options.check || options.makes_setup()) check_manifest(options, parsed);
  if (parsed) packed.product = *parsed;
  if (options.makes_setup() && packed.product) {
    if (auto resources = setup_resources(*packed.product, options); !resources) throw Refused{resources.error()};
  }
  const std::uint64_t room = kLargestSetup - std::min<std::uint64_t>(kLargestSetup, prebuilt_size + 8 + manifest->size());
  const auto started = Clock::now();
  const std::clock_t cpu_started = std::clock();
  try {
    packed.container = container_bytes(options, tree, room);
  } catch (const CompressedTooLarge& e) {
    const std::string input = options.has("dir") ? "--dir \"" + options.get("dir") : "--exe \"" + options.get("exe");
    throw Refused{input + "\" is too large: it compresses to more than " +
                  std::to_string(e.compressed) + " bytes, and " +
                  check_loadable(prebuilt_size + 8 + manifest->size() + e.compressed).error()};
  }
  packed.compressing = Clock::now() - started;
  packed.cpu_compressing = static_cast<double>(std::clock() - cpu_started) / CLOCKS_PER_SEC;
  return packed;
}

// The finished setup from the prebuilt one, or the container alone.
std::string output_of(const PackOptions& options, const std::string& prebuilt, const Packed& packed) {
  if (!options.makes_setup()) return packed.container;
  std::optional<SetupResources> resources;
  if (packed.product && !options.plain) {
    auto made = setup_resources(*packed.product, options);
    if (!made) throw Refused{made.error()};
    resources = std::move(*made);
  }
  auto finished = write_setup(prebuilt, packed.container, resources);
  if (!finished) throw Refused{"--setup \"" + options.get("setup") + "\" cannot be packed: " + finished.error()};
  return std::move(*finished);
}

void print_times(const Packed& packed, Clock::time_point started, std::clock_t cpu_started) {
  const std::chrono::duration<double> total = Clock::now() - started;
  std::fprintf(stderr, "ks-pack: compressing %.3f s, the rest %.3f s", packed.compressing.count(),
               total.count() - packed.compressing.count());
#ifndef _WIN32
  // Processor time too: on a busy machine the wall clock mostly measures the others.
  const double cpu_total = static_cast<double>(std::clock() - cpu_started) / CLOCKS_PER_SEC;
  std::fprintf(stderr, " (processor: compressing %.3f s, the rest %.3f s)", packed.cpu_compressing,
               cpu_total - packed.cpu_compressing);
#else
  (void)cpu_started;
#endif
  std::fputc('\n', stderr);
}

int run(std::span<char* const> args) try {
  const auto options = parse_pack_options(args);
  if (!options) {
    std::cerr << kPackUsage;
    return 2;
  }
  if (const auto input = input_at(*options)) {
    std::cerr << "ks-pack: --output \"" << options->get("output") << "\" is the file given as " << *input
              << "; write the setup elsewhere\n";
    return 1;
  }
  const auto started = Clock::now();
  const std::clock_t cpu_started = std::clock();
  const std::string prebuilt = checked_prebuilt(*options);
  const Packed packed = container_of(*options, prebuilt.size());
  write_whole(options->get("output"), output_of(*options, prebuilt, packed));
  if (options->times) print_times(packed, started, cpu_started);
  return 0;
} catch (const Refused& refused) {
  std::cerr << "ks-pack: " << refused.text << "\n";
  return 1;
} catch (const std::exception& e) {
  std::cerr << "ks-pack: " << e.what() << "\n";
  return 1;
}

}  // namespace

#ifdef _WIN32
// Windows hands a program its arguments in UTF-16; the packer works in UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.push_back(ks::to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(argv[i]))));
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  return run(pointers);
}
#else
int main(int argc, char** argv) { return run(std::span<char* const>(argv + 1, argc - 1)); }
#endif
