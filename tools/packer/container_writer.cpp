#include "container_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>

#include <unistd.h>

#include "chunk_compressor.h"
#include "language_file.h"
#include "language_reference.h"
#include "sha256.h"
#include "tool_io.h"

namespace ks_tools {
namespace {

// Progress of a long compression, redrawn in place; only on a terminal.
void show_progress(std::size_t done, std::size_t total) {
  static int last = -1;
  const int percent = total ? static_cast<int>(done * 100 / total) : 100;
  if (percent == last) return;
  last = percent;
  std::fprintf(stderr, "\rks-pack: compressing %.1f of %.1f MiB (%d%%)%s", done / 1048576.0, total / 1048576.0,
               percent, done == total ? "\n" : "");
}

// The tree's members: its files (the damage options' size and digest given
// to the executable's entry too, so the damaged setup still reads), folders and streams.
std::string tree_members(const PackOptions& options, const PackedTree& tree, std::size_t chunk,
                         const std::vector<std::uint64_t>& streams) {
  const std::string exe = options.get("exe-name", "korvena-zari.exe");
  std::string files;
  for (const ks::TreeFile& file : tree.files) {
    const bool damaged = file.path == exe;
    files += std::string(files.empty() ? "" : ",") + "{\"path\":" + nlohmann::json(file.path).dump() +
             ",\"size\":" + (damaged ? options.get("size", std::to_string(file.size)) : std::to_string(file.size)) +
             ",\"sha256\":" + nlohmann::json(damaged ? options.get("sha256", file.sha256) : file.sha256).dump() +
             ",\"at\":" + std::to_string(file.at) + "}";
  }
  return "\"chunk\":" + std::to_string(chunk) + ",\"streams\":" + nlohmann::json(streams).dump() +
         ",\"files\":[" + files + "],\"folders\":" + nlohmann::json(tree.folders).dump();
}

// The languages a vendor adds or corrects, each checked against English's keys and fill-ins
// (the file and the key at fault named) and carried in the form the setup reads.
std::expected<std::string, std::string> language_member(const std::vector<std::string>& files) {
  const LanguageReference reference{ordered_json::parse(kEnglishLanguageFile),
                                    ordered_json::parse(kFailureKinds).get<std::vector<std::string>>()};
  ordered_json languages = ordered_json::array();
  std::vector<std::string> codes;
  for (const std::string& path : files) {
    const std::string where = "--language \"" + path + "\": ";
    ordered_json file;
    try {
      file = ordered_json::parse(read_file(path));
    } catch (const std::exception& e) {
      return std::unexpected(where + "not a readable JSON file: " + e.what());
    }
    if (auto fault = language_fault(file, reference)) return std::unexpected(where + *fault);
    const std::string code = file["code"].get<std::string>();
    if (std::ranges::find(codes, code) != codes.end()) return std::unexpected(where + "code: \"" + code + "\" is given twice");
    codes.push_back(code);
    languages.push_back(setup_form(file, reference));
  }
  return languages.dump();
}

}  // namespace

std::expected<std::string, std::string> manifest_text(const PackOptions& options, const PackedTree& tree,
                                                      std::size_t chunk, const std::vector<std::uint64_t>& streams) {
  if (options.has("manifest")) return options.get("manifest");
  const ks::TreeFile* exe_file = nullptr;
  const std::string exe_name = options.get("exe-name", "korvena-zari.exe");
  for (const ks::TreeFile& file : tree.files)
    if (file.path == exe_name) exe_file = &file;
  const std::pair<const char*, std::string> members[] = {
      {"name", options.get("name", "Korvena Reza")},
      {"version", options.get("version", "1.0.0")},
      {"exe", exe_name},
      {"identifier", options.get("identifier", "com.davozaroruz.zari")},
      {"publisher", options.get("publisher", "DavozarOruz")},
      {"url", options.get("url", "https://korvena.example/")},
      {"size", options.get("size", std::to_string(exe_file ? exe_file->size : 0))},
      {"sha256", nlohmann::json(options.get("sha256", exe_file ? exe_file->sha256 : "")).dump()},
  };
  std::string manifest = "{";
  const auto comma = [&] { return manifest.size() > 1 ? "," : ""; };
  for (const auto& [key, value] : members) {
    if (std::ranges::find(options.omit, key) != options.omit.end()) continue;
    const bool raw = std::string(key) == "size" || std::string(key) == "sha256";
    manifest += comma() + nlohmann::json(key).dump() + ":" + (raw ? value : nlohmann::json(value).dump());
  }
  if (options.has("name-en")) manifest += comma() + std::string("\"nameEn\":") + nlohmann::json(options.get("name-en")).dump();
  if (options.has("texts")) {
    // Re-written compactly: the manifest carries the texts, not the file's layout.
    nlohmann::ordered_json texts;
    try {
      texts = nlohmann::ordered_json::parse(read_file(options.get("texts")));
    } catch (const nlohmann::json::parse_error& e) {
      return std::unexpected("--texts \"" + options.get("texts") + "\" is not valid JSON: " + e.what());
    }
    manifest += comma() + std::string("\"texts\":") + texts.dump();
  }
  if (!options.languages.empty()) {
    auto languages = language_member(options.languages);
    if (!languages) return std::unexpected(languages.error());
    manifest += comma() + std::string("\"languages\":") + *languages;
  }
  if (!options.single_stream) manifest += comma() + tree_members(options, tree, chunk, streams);
  if (options.has("extra")) manifest += comma() + options.get("extra");
  return manifest + "}";
}

std::string container_bytes(const PackOptions& options, const PackedTree& tree, std::uint64_t stream_limit) {
  const auto limit = static_cast<std::size_t>(std::min<std::uint64_t>(stream_limit, SIZE_MAX));
  const std::size_t chunk = chunk_size_for(tree.content.size());
  std::string stream;
  std::vector<std::uint64_t> lengths;
  if (options.single_stream) {
    // The form of earlier setups, one stream of the executable: for the tests that it is still read.
    stream = brotli_compress(tree.content, isatty(STDERR_FILENO) ? show_progress : nullptr, limit);
  } else {
    const auto content = std::span(reinterpret_cast<const std::uint8_t*>(tree.content.data()), tree.content.size());
    const ChunkCompression how{.output_limit = limit, .progress = isatty(STDERR_FILENO) ? show_progress : nullptr};
    for (const auto& compressed : compress_chunks(content, chunk, how)) {
      lengths.push_back(compressed.size());
      stream.append(compressed.begin(), compressed.end());
    }
  }
  if (options.has("stream-bytes"))
    stream.resize(std::min<std::size_t>(stream.size(), std::stoull(options.get("stream-bytes"))));
  if (options.has("flip-byte")) stream.at(std::stoull(options.get("flip-byte"))) ^= 0xFF;

  auto manifest = manifest_text(options, tree, chunk, lengths);
  if (!manifest) throw std::runtime_error(manifest.error());
  const std::uint32_t length =
      options.has("length") ? std::stoul(options.get("length")) : static_cast<std::uint32_t>(manifest->size());
  std::string container = options.get("magic", "KSP1");
  for (int shift = 0; shift < 32; shift += 8) container += static_cast<char>((length >> shift) & 0xFF);
  return container + *manifest + stream;
}

}  // namespace ks_tools
