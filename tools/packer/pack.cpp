// Writes a payload container from an application executable (the magic, the
// manifest length, the JSON manifest, then the executable compressed with Brotli
// at the best quality) and, given the prebuilt setup, the finished setup that
// carries it. Every part of a container can be overridden so tests can build
// damaged variants of a setup.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "neutral_icon.h"
#include "payload/container.h"
#include "core/text.h"
#include "payload/product_names.h"
#include "setup_writer.h"
#include "sha256.h"
#include "tool_io.h"

namespace {

const char* kUsage = R"(usage: ks-pack --setup PREBUILT.exe --exe APP.exe --output SETUP.exe [options]
       ks-pack --setup PREBUILT.exe --container FILE.ksp --output SETUP.exe [--icon FILE.ico]
       ks-pack --exe APP.exe --output FILE.ksp [options]
  --setup FILE        the prebuilt setup: the output is then a finished setup carrying the
                      application, with the product's icon, version block and manifest identity
  --container FILE    a container made before, carried as it is (its manifest is not checked;
                      when it cannot be read, the prebuilt's own resources stay)
  --icon FILE         the setup's icon, an .ico holding 16, 24, 32, 48, 64 and 256 pixels
                      (default: a neutral icon)
  --file-name NAME    the setup's file name in its version block (default: the output's)
  --plain             carry the container only and leave the image's resources as they are
                      (for the test programs that read a container but are no setup)
  --times             print the time spent compressing and the time spent on the rest
  --name TEXT --version TEXT --exe-name TEXT --identifier TEXT --publisher TEXT --url TEXT
                      manifest members (strings)
  --name-en TEXT      the English display name (member "nameEn"; left out when not given)
  --texts FILE        the product's own page texts, a JSON object per language (member "texts")
  --size JSON         the size member as raw JSON text (default: the executable's size)
  --sha256 TEXT       the digest member (default: the executable's SHA-256, lower case)
  --omit MEMBER       leave a member out (repeatable)
  --extra JSON        raw text appended inside the manifest object, e.g. '"name":"x"'
  --manifest TEXT     the whole manifest text, verbatim (all member options are ignored)
  --magic TEXT        the four magic bytes (default KSP1)
  --length N          the manifest length field (default: the real length)
  --stream-bytes N    keep only the first N bytes of the compressed stream
  --flip-byte N       invert the stream byte at offset N
  --check             refuse a manifest that the setup's reader would refuse, naming the
                      option at fault, before anything is compressed or written (always on
                      with --setup and --exe)
Nothing is written when the packing fails; the output appears whole or not at all.
)";

using ks_tools::sha256_hex;
using Clock = std::chrono::steady_clock;

// The output must not be one of the inputs: writing it would destroy that input.
std::optional<std::string> input_at(const std::string& output, const std::map<std::string, std::string>& opt) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path out = fs::weakly_canonical(ks_tools::path_of(output), error);
  for (const char* input : {"exe", "setup", "container", "texts", "icon"}) {
    const auto found = opt.find(input);
    if (found == opt.end()) continue;
    const fs::path in = ks_tools::path_of(found->second);
    if (fs::weakly_canonical(in, error) == out || fs::equivalent(in, ks_tools::path_of(output), error))
      return std::string("--") + input;
  }
  return std::nullopt;
}

// Writes beside the output and renames into place, so a failure leaves no half-written file.
void write_whole(const std::string& output, const std::string& bytes) {
  const std::string partial = output + ".partial";
  try {
    ks_tools::write_file(partial, bytes);
    std::filesystem::rename(ks_tools::path_of(partial), ks_tools::path_of(output));
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(ks_tools::path_of(partial), ignored);
    throw;
  }
}

std::string file_name_of(const std::string& path) { return ks_tools::text_of(ks_tools::path_of(path).filename()); }

// The option that sets a manifest member, for error texts a vendor can act on.
std::string option_of(const std::string& member) {
  return member == "exe" ? "--exe-name" : member == "nameEn" ? "--name-en" : "--" + member;
}

// The reader names the member at fault in quotes ("missing member \"exe\"").
std::string member_in(const std::string& fault) {
  const auto open = fault.find('"');
  const auto close = open == std::string::npos ? open : fault.find('"', open + 1);
  return close == std::string::npos ? "" : fault.substr(open + 1, close - open - 1);
}

// Progress of a long compression, redrawn in place; only on a terminal.
void show_progress(std::size_t done, std::size_t total) {
  static int last = -1;
  const int percent = total ? static_cast<int>(done * 100 / total) : 100;
  if (percent == last) return;
  last = percent;
  std::fprintf(stderr, "\rks-pack: compressing %.1f of %.1f MiB (%d%%)%s", done / 1048576.0, total / 1048576.0,
               percent, done == total ? "\n" : "");
}

}  // namespace

// The finished setup's resources for `product`, or the error naming the option at fault.
std::expected<ks_tools::SetupResources, std::string> setup_resources(const ks::Product& product,
                                                                     std::map<std::string, std::string>& opt) {
  ks_tools::SetupResources resources;
  auto numbers = ks_tools::version_numbers(product.version);
  if (!numbers) return std::unexpected("--version " + product.version + ": " + numbers.error());
  resources.version_numbers = *numbers;
  const std::string file_name = opt.count("file-name") ? opt["file-name"] : file_name_of(opt["output"]);
  resources.version = {product.publisher, product.name + " Zavivedi", product.version, file_name,
                       ks_tools::text_of(ks_tools::path_of(file_name).stem())};
  resources.manifest_identity = ks::product_names(product).manifest_identity;
  resources.ico = opt.count("icon") ? ks_tools::read_file(opt["icon"])
                                    : std::string(reinterpret_cast<const char*>(kNeutralIcon), sizeof kNeutralIcon);
  return resources;
}

int run(int argc, char** argv) try {
  std::map<std::string, std::string> opt;
  std::vector<std::string> omit;
  bool check = false, times = false, plain = false;
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    if (key == "--check" || key == "--times" || key == "--plain") {
      (key == "--check" ? check : key == "--times" ? times : plain) = true;
      continue;
    }
    if (!key.starts_with("--") || i + 1 >= argc) {
      std::cerr << kUsage;
      return 2;
    }
    key = key.substr(2);
    if (key == "omit")
      omit.push_back(argv[++i]);
    else
      opt[key] = argv[++i];
  }
  const bool setup = opt.count("setup");
  if (!opt.count("output") || (opt.count("exe") == opt.count("container")) || (opt.count("container") && !setup)) {
    std::cerr << kUsage;
    return 2;
  }
  if (const auto input = input_at(opt["output"], opt)) {
    std::cerr << "ks-pack: --output \"" << opt["output"] << "\" is the file given as " << *input
              << "; write the setup elsewhere\n";
    return 1;
  }
  const auto started = Clock::now();
  const std::clock_t cpu_started = std::clock();
  double cpu_compressing = 0;
  // The prebuilt setup and the icon are checked before minutes of compression.
  std::string prebuilt;
  if (setup) {
    prebuilt = ks_tools::read_file(opt["setup"]);
    if (auto usable = ks_tools::check_prebuilt(prebuilt); !usable) {
      std::cerr << "ks-pack: --setup \"" << opt["setup"] << "\" cannot be packed: " << usable.error() << "\n";
      return 1;
    }
    if (opt.count("icon")) {
      if (auto icon = ks_tools::icon_resources(ks_tools::read_file(opt["icon"]), 0); !icon) {
        std::cerr << "ks-pack: --icon \"" << opt["icon"] << "\" is refused: " << icon.error() << "\n";
        return 1;
      }
    }
    check = check || opt.count("exe");
  }

  std::string container;
  std::optional<ks::Product> product;
  std::chrono::duration<double> compressing{};
  if (opt.count("container")) {
    container = ks_tools::read_file(opt["container"]);
    const auto block = std::span(reinterpret_cast<const std::uint8_t*>(container.data()), container.size());
    if (auto payload = ks::read_payload_from(block); payload && *payload) product = (*payload)->product;
  } else {
    const std::string exe = ks_tools::read_file(opt["exe"]);
    std::string manifest;
    if (opt.count("manifest")) {
      manifest = opt["manifest"];
    } else {
      const std::pair<const char*, std::string> members[] = {
          {"name", opt.count("name") ? opt["name"] : "Korvena Reza"},
          {"version", opt.count("version") ? opt["version"] : "1.0.0"},
          {"exe", opt.count("exe-name") ? opt["exe-name"] : "korvena-zari.exe"},
          {"identifier", opt.count("identifier") ? opt["identifier"] : "com.davozaroruz.zari"},
          {"publisher", opt.count("publisher") ? opt["publisher"] : "DavozarOruz"},
          {"url", opt.count("url") ? opt["url"] : "https://korvena.example/"},
          {"size", opt.count("size") ? opt["size"] : std::to_string(exe.size())},
          {"sha256", nlohmann::json(opt.count("sha256") ? opt["sha256"] : sha256_hex(exe)).dump()},
      };
      manifest = "{";
      for (const auto& [key, value] : members) {
        if (std::find(omit.begin(), omit.end(), key) != omit.end()) continue;
        if (manifest.size() > 1) manifest += ",";
        manifest += nlohmann::json(key).dump() + ":";
        manifest += (std::string(key) == "size" || std::string(key) == "sha256") ? value : nlohmann::json(value).dump();
      }
      const auto comma = [&] { return manifest.size() > 1 ? "," : ""; };
      if (opt.count("name-en")) manifest += comma() + std::string("\"nameEn\":") + nlohmann::json(opt["name-en"]).dump();
      if (opt.count("texts")) {
        // Re-written compactly: the manifest carries the texts, not the file's layout.
        nlohmann::ordered_json texts;
        try {
          texts = nlohmann::ordered_json::parse(ks_tools::read_file(opt["texts"]));
        } catch (const nlohmann::json::parse_error& e) {
          std::cerr << "ks-pack: --texts \"" << opt["texts"] << "\" is not valid JSON: " << e.what() << "\n";
          return 1;
        }
        manifest += comma() + std::string("\"texts\":") + texts.dump();
      }
      if (opt.count("extra")) manifest += (manifest.size() > 1 ? "," : "") + opt["extra"];
      manifest += "}";
    }
    auto parsed = ks::parse_manifest(manifest);
    if (check && !parsed) {
      const std::string member = member_in(parsed.error());
      const std::string option = option_of(member);
      std::cerr << "ks-pack: " << option << (opt.count(option.substr(2)) ? " \"" + opt[option.substr(2)] + "\"" : "")
                << " is refused by the setup: " << parsed.error() << "\n";
      return 1;
    }
    if (parsed) product = *parsed;
    if (setup && product) {
      if (auto resources = setup_resources(*product, opt); !resources) {
        std::cerr << "ks-pack: " << resources.error() << "\n";
        return 1;
      }
    }

    const auto compress_started = Clock::now();
    const std::clock_t cpu_compress_started = std::clock();
    std::string stream = ks_tools::brotli_compress(exe, isatty(STDERR_FILENO) ? show_progress : nullptr);
    compressing = Clock::now() - compress_started;
    cpu_compressing = static_cast<double>(std::clock() - cpu_compress_started) / CLOCKS_PER_SEC;
    if (opt.count("stream-bytes")) stream.resize(std::min<size_t>(stream.size(), std::stoull(opt["stream-bytes"])));
    if (opt.count("flip-byte")) stream.at(std::stoull(opt["flip-byte"])) ^= 0xFF;

    const std::string magic = opt.count("magic") ? opt["magic"] : "KSP1";
    const std::uint32_t length = opt.count("length") ? std::stoul(opt["length"]) : manifest.size();
    container = magic;
    for (int shift = 0; shift < 32; shift += 8) container += static_cast<char>((length >> shift) & 0xFF);
    container += manifest;
    container += stream;
  }

  if (!setup) {
    write_whole(opt["output"], container);
  } else {
    std::optional<ks_tools::SetupResources> resources;
    if (product && !plain) {
      auto made = setup_resources(*product, opt);
      if (!made) {
        std::cerr << "ks-pack: " << made.error() << "\n";
        return 1;
      }
      resources = std::move(*made);
    }
    auto finished = ks_tools::write_setup(prebuilt, container, resources);
    if (!finished) {
      std::cerr << "ks-pack: --setup \"" << opt["setup"] << "\" cannot be packed: " << finished.error() << "\n";
      return 1;
    }
    write_whole(opt["output"], *finished);
  }
  if (times) {
    const std::chrono::duration<double> total = Clock::now() - started;
    std::fprintf(stderr, "ks-pack: compressing %.3f s, the rest %.3f s", compressing.count(),
                 total.count() - compressing.count());
#ifndef _WIN32
    // Processor time too: on a busy machine the wall clock mostly measures the others.
    const double cpu_total = static_cast<double>(std::clock() - cpu_started) / CLOCKS_PER_SEC;
    std::fprintf(stderr, " (processor: compressing %.3f s, the rest %.3f s)", cpu_compressing,
                 cpu_total - cpu_compressing);
#endif
    std::fputc('\n', stderr);
  }
  return 0;
} catch (const std::exception& e) {
  std::cerr << "ks-pack: " << e.what() << "\n";
  return 1;
}

#ifdef _WIN32
// Windows hands a program its arguments in UTF-16; the packer works in UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i)
    args.push_back(ks::to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(argv[i]))));
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return run(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
