#pragma once
// The payload container: "KSP1", a little-endian manifest length, the JSON
// manifest of the packed application, then its compressed content: one Brotli
// stream of the executable, or (a manifest with "files") independent Brotli
// streams of a whole tree of files back to back.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/language.h"

namespace ks {

struct Product {
  std::string name;
  std::string version;
  std::string exe;
  std::string identifier;
  std::string publisher;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  // Optional members: the English display name (the name when absent) and the
  // product's own page texts, a JSON object per language (empty when absent).
  std::string name_en;
  std::string texts;
  // Languages of the setup's own texts the vendor added or corrected at pack
  // time, each in the form of a decoded language file (core/language_files.h).
  std::vector<std::string> languages;
};

// The keys of the product's own texts that the page shows, in each of kLanguageCodes.
inline constexpr std::string_view kProductTextKeys[] = {"tagline", "fact1",   "fact2",   "fact3",
                                                        "fact4",   "dataHint", "support", "siteLabel"};

// One file of the application's tree: its path inside the install folder
// ("bin/a.dll", "/" between components), size, digest and offset in the content.
struct TreeFile {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;
  std::uint64_t at = 0;
};

// What the setup itself writes into the install folder: a tree never holds these.
inline constexpr std::string_view kUninstallerName = "uninstall.exe";
inline constexpr std::string_view kRecordName = "uninstall.json";
// The suffixes of a file staged beside its target and of an old file set aside.
inline constexpr std::string_view kStagedSuffix = ".yeni";
inline constexpr std::string_view kAsideSuffix = ".eski";

struct Payload {
  Product product;
  std::span<const std::uint8_t> stream;  // read in place, never copied
  // Every file and folder of the tree, in the manifest's order; the single
  // form's executable is a tree of one file at offset 0.
  std::vector<TreeFile> files;
  std::vector<std::string> folders;
  // The tree form: the decoded size of every stream but the last, and each
  // stream's compressed length (none for an empty content). `chunk` 0: the
  // single form's one stream.
  std::uint64_t chunk = 0;
  std::vector<std::uint64_t> streams;
  std::uint64_t content_size = 0;  // the decoded content's bytes
};

// No payload (an empty block) is not an error: the setup then runs as a demo.
// Error: the reader's own description of the fault (a damaged_setup_file failure's subject).
using PayloadResult = std::expected<std::optional<Payload>, std::string>;

[[nodiscard]] PayloadResult read_payload_from(std::span<const std::uint8_t> block);

// Parses the manifest alone; the error is the reader's own description.
[[nodiscard]] std::expected<Product, std::string> parse_manifest(std::string_view json);

// The manifest with its tree (the single form as a tree of one file); the
// error is the reader's own description. `stream` is left empty.
[[nodiscard]] std::expected<Payload, std::string> parse_payload_manifest(std::string_view json);

// Whether a path inside the tree is one the setup can write as given: every
// component a name Windows keeps as written. The error names the fault.
[[nodiscard]] std::optional<std::string> tree_path_fault(std::string_view path);

}  // namespace ks
