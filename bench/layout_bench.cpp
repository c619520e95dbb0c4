// The payload's stream layout measured on one content: independent Brotli
// streams of a few MiB against one solid stream, each packed with the
// packer's own compression on every core and decoded on 1 to 8 threads.
//   ks-layout-bench [--by-kind] <file or folder> <layout>...
//     layout: a chunk size in MiB, "solid", or "auto" (the packer's own choice for the content's size)
// A folder's content is its distinct files back to back in path order, as a
// tree's payload holds them; the size its manifest adds is printed too.
#include <brotli/decode.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "chunk_compressor.h"
#include "sha256.h"
#include "tool_io.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Streams = std::vector<std::vector<std::uint8_t>>;

struct Content {
  std::string bytes;
  std::size_t manifest = 0;  // the JSON listing of a folder's files and folders
};

// Files of a kind side by side (by extension, then name): a chunk of like
// files finds more matches within itself than one of a folder's mixture.
bool by_kind = false;

std::string kind_key(const std::string& path) {
  const fs::path p = ks_tools::path_of(path);
  std::string extension = ks_tools::text_of(p.extension());
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension + '/' + ks_tools::text_of(p.filename()) + '/' + path;
}

Content content_of(const std::string& input) {
  const fs::path root = ks_tools::path_of(input);
  if (!fs::is_directory(root)) return {ks_tools::read_file(input), 0};
  std::vector<std::string> files;
  nlohmann::json folders = nlohmann::json::array();
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = ks_tools::text_of(fs::path(entry.path().lexically_relative(root).generic_string()));
    if (entry.is_directory()) folders.push_back(relative);
    else files.push_back(relative);
  }
  std::ranges::sort(files);
  if (by_kind) std::ranges::sort(files, {}, kind_key);
  Content content;
  nlohmann::json listed = nlohmann::json::array();
  std::map<std::string, std::size_t> stored;  // digest -> offset
  for (const std::string& file : files) {
    const std::string data = ks_tools::read_file(ks_tools::text_of(root / ks_tools::path_of(file)));
    const std::string digest = ks_tools::sha256_hex(data);
    const auto [at, fresh] = stored.try_emplace(digest, content.bytes.size());
    if (fresh) content.bytes += data;
    listed.push_back({{"path", file}, {"size", data.size()}, {"sha256", digest}, {"at", at->second}});
  }
  content.manifest = nlohmann::json{{"files", listed}, {"folders", folders}}.dump().size();
  std::printf("%s: %zu files (%zu distinct), %zu folders, %zu bytes of content; the manifest's listing %zu bytes\n",
              input.c_str(), files.size(), stored.size(), folders.size(), content.bytes.size(), content.manifest);
  return content;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Decodes every stream on `threads` threads, each taking the next stream.
double decode_seconds(const Streams& streams, std::size_t chunk, std::size_t total, unsigned threads) {
  std::atomic<std::size_t> next = 0;
  std::atomic<bool> ok = true;
  const auto work = [&] {
    std::vector<std::uint8_t> out(std::min(chunk, total));
    for (std::size_t i; (i = next++) < streams.size();) {
      std::size_t size = std::min(chunk, total - i * chunk);
      if (BrotliDecoderDecompress(streams[i].size(), streams[i].data(), &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS)
        ok = false;
    }
  };
  const auto start = Clock::now();
  {
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  const double seconds = seconds_since(start);
  if (!ok) throw std::runtime_error("a stream did not decode");
  return seconds;
}

double best_of_3(const auto& body) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) best = std::min(best, body());
  return best;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc > 1 && std::string(argv[1]) == "--by-kind") {
    by_kind = true;
    ++argv, --argc;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: ks-layout-bench [--by-kind] <file or folder> <chunk MiB | solid>...\n");
    return 2;
  }
  const Content content = content_of(argv[1]);
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.bytes.data()), content.bytes.size());
  std::printf("%u cores; packing on all of them, decoding (best of 3) on 1, 2, 4 and 8 threads\n",
              std::thread::hardware_concurrency());
  std::printf("%-8s %7s %12s %9s %9s %8s %8s %8s %8s\n", "layout", "streams", "bytes", "pack s",
              "pack cpu", "dec 1", "dec 2", "dec 4", "dec 8");
  std::vector<std::pair<std::string, std::size_t>> sizes;
  for (int i = 2; i < argc; ++i) {
    const std::string layout = argv[i];
    const std::size_t chunk = layout == "solid"  ? std::max<std::size_t>(bytes.size(), 1)
                              : layout == "auto" ? ks_tools::chunk_size_for(bytes.size())
                                                 : std::stoull(layout) << 20;
    const auto start = Clock::now();
    const std::clock_t cpu_start = std::clock();
    const Streams streams = ks_tools::compress_chunks(bytes, chunk);
    const double pack = seconds_since(start);
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::size_t size = 0;
    for (const auto& stream : streams) size += stream.size();
    sizes.emplace_back(layout, size);
    double decode[4];
    for (int t = 0; t < 4; ++t) decode[t] = best_of_3([&] { return decode_seconds(streams, chunk, bytes.size(), 1u << t); });
    std::printf("%-8s %7zu %12zu %9.1f %9.1f %8.3f %8.3f %8.3f %8.3f\n", (layout == "solid" ? layout : std::to_string(chunk >> 20) + " MiB").c_str(),
                streams.size(), size, pack, cpu, decode[0], decode[1], decode[2], decode[3]);
    std::fflush(stdout);
  }
  if (const auto solid = std::ranges::find(sizes, std::string("solid"), &std::pair<std::string, std::size_t>::first);
      solid != sizes.end())
    for (const auto& [layout, size] : sizes)
      std::printf("compressed size / solid's, %s: %.3f\n", layout.c_str(), static_cast<double>(size) / solid->second);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "ks-layout-bench: %s\n", e.what());
  return 1;
}
