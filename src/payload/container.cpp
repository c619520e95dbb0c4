#include "payload/container.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <span>

#include "core/language_files.h"
#include "core/text.h"

namespace ks {
namespace {

// "CON", "nul.txt", "Com1 .exe": the system opens a device for these in any folder.
bool is_reserved_device_name(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (base == device) return true;
  if (base.size() < 4 || !(base.starts_with("COM") || base.starts_with("LPT"))) return false;
  const std::string_view number = std::string_view(base).substr(3);
  // Digits 1 to 9, and the superscripts one to three that the system also takes for them.
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\u00B9" || number == "\u00B2" ||
         number == "\u00B3";
}

// These three become names of files and folders that the setup creates and
// later deletes (the data folders with everything in them), so they must be
// plain file names that name exactly one file: never empty, "." or "..", nor
// anything that could act as a path, that the system would trim to another
// name (a trailing dot or space) or that opens a device.
std::optional<std::string> file_name_fault(const std::string& member, const std::string& value) {
  bool bad = value.empty() || value.find_first_not_of(". ") == std::string::npos || value.ends_with('.') ||
             value.ends_with(' ') || is_reserved_device_name(value);
  for (unsigned char c : value)
    if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) bad = true;
  if (!bad) return std::nullopt;
  return "member \"" + member + "\" is not a valid file name";
}

// The languages a vendor added at pack time: each the packer's form of a checked language file,
// its texts ended by NULs, then the page's part, which starts with its code ({"code":"sv",...).
std::optional<std::string> languages_fault(const nlohmann::ordered_json& languages, std::vector<std::string>& codes) {
  const std::string where = "member \"languages\" ";
  if (!languages.is_array()) return where + "must be a list of languages";
  for (const auto& language : languages) {
    if (!language.is_string()) return where + "must hold texts";
    const std::string_view file = language.get_ref<const std::string&>();
    std::size_t at = 0;
    for (std::size_t i = 0; i < kLanguageFileTexts && at != std::string_view::npos; ++i) {
      at = file.find('\0', at);
      if (at != std::string_view::npos) ++at;
    }
    constexpr std::string_view start = "{\"code\":\"";
    const std::string_view page = at == std::string_view::npos ? std::string_view() : file.substr(at);
    const std::size_t end = page.find('"', start.size());
    if (!page.starts_with(start) || end == std::string_view::npos || end == start.size() || !page.ends_with('}'))
      return where + "holds a language that is not in the packer's form";
    codes.emplace_back(page.substr(start.size(), end - start.size()));
  }
  return std::nullopt;
}

// The product's texts must suit the page: languages and keys it knows, texts only.
// A language the file lacks is not a fault: the page falls back to English's, then Turkish's.
std::optional<std::string> texts_fault(const nlohmann::ordered_json& texts, const std::vector<std::string>& added) {
  const std::string where = "member \"texts\" ";
  if (!texts.is_object()) return where + "must be an object with one object per language";
  for (const auto& [language, table] : texts.items()) {
    if (std::ranges::find(kLanguageCodes, language) == std::end(kLanguageCodes) &&
        std::ranges::find(added, language) == added.end())
      return where + "holds the language \"" + language + "\", which the page does not know";
    if (!table.is_object()) return where + "holds \"" + language + "\", which must be an object of texts";
    for (const auto& [key, value] : table.items()) {
      if (std::ranges::find(kProductTextKeys, key) == std::end(kProductTextKeys))
        return where + "holds, in \"" + language + "\", the key \"" + key + "\", which the page does not know";
      if (!value.is_string()) return where + "holds, in \"" + language + "\", \"" + key + "\", which must be a text";
    }
  }
  return std::nullopt;
}

constexpr std::array<const char*, 15> kMembers = {"name",   "identifier", "version", "exe",    "publisher",
                                                  "url",    "size",       "sha256",  "nameEn", "texts",
                                                  "languages", "chunk",   "streams", "files",  "folders"};
constexpr std::size_t kRequired = 8;  // the first ones

// The manifest's members, parsed. The reader keeps the last of two equal keys
// silently, so ours are counted here; keys the setup does not know are
// skipped however often they come.
std::expected<nlohmann::ordered_json, std::string> parse_members(std::string_view text) {
  // The same JSON type and input as the page's requests: each other one links its own parser.
  using json = nlohmann::ordered_json;
  std::string repeated;
  std::set<std::string> seen;
  int depth = 0;
  const json::parser_callback_t watch = [&](int d, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) ++depth;
    if (event == json::parse_event_t::object_end) --depth;
    if (event == json::parse_event_t::key && d == 1 && depth == 1 && parsed.is_string()) {
      const auto key = parsed.get<std::string>();
      const bool known = std::find(kMembers.begin(), kMembers.end(), key) != kMembers.end();
      if (known && !seen.insert(key).second && repeated.empty()) repeated = key;
    }
    return true;
  };
  json doc;
  try {
    doc = json::parse(text, watch, /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const json::exception& e) {
    return std::unexpected(e.what());
  }
  if (!doc.is_object()) return std::unexpected("the manifest is not a JSON object");
  if (!repeated.empty()) return std::unexpected("member \"" + repeated + "\" is given twice");
  for (const char* key : std::span(kMembers).first(kRequired))
    if (!doc.contains(key)) return std::unexpected(std::string("missing member \"") + key + "\"");
  return doc;
}

}  // namespace

namespace {

std::expected<Product, std::string> product_of(nlohmann::ordered_json& doc) {
  Product p;
  const std::pair<const char*, std::string Product::*> texts[] = {
      {"name", &Product::name},           {"version", &Product::version}, {"exe", &Product::exe},
      {"identifier", &Product::identifier}, {"publisher", &Product::publisher}, {"url", &Product::url},
      {"sha256", &Product::sha256},
  };
  for (const auto& [key, field] : texts) {
    if (!doc[key].is_string()) return std::unexpected(std::string("member \"") + key + "\" must be a string");
    p.*field = doc[key].get<std::string>();
  }
  if (!doc["size"].is_number_unsigned())
    return std::unexpected("member \"size\" must be a whole number from 0 to 18446744073709551615");
  p.size = doc["size"].get<std::uint64_t>();
  p.name_en = p.name;
  if (doc.contains("nameEn")) {
    if (!doc["nameEn"].is_string() || doc["nameEn"].get<std::string>().empty())
      return std::unexpected("member \"nameEn\" must be a text that is not empty");
    p.name_en = doc["nameEn"].get<std::string>();
  }
  std::vector<std::string> added;
  if (doc.contains("languages")) {
    if (auto fault = languages_fault(doc["languages"], added)) return std::unexpected(*fault);
    for (const auto& language : doc["languages"]) p.languages.push_back(language.get_ref<const std::string&>());
  }
  if (doc.contains("texts")) {
    if (auto fault = texts_fault(doc["texts"], added)) return std::unexpected(*fault);
    p.texts = doc["texts"].dump();
  }

  for (const auto& [key, field] : {std::pair{"name", &Product::name}, {"exe", &Product::exe},
                                   {"identifier", &Product::identifier}})
    if (auto fault = file_name_fault(key, p.*field)) return std::unexpected(*fault);
  return p;
}

bool is_lower_hex_digest(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::optional<std::string> member_fault(const nlohmann::ordered_json& doc, const char* key, bool array) {
  if (!doc.contains(key)) return std::string("missing member \"") + key + "\"";
  if (array ? !doc[key].is_array() : !doc[key].is_number_unsigned())
    return std::string("member \"") + key + "\" must be " + (array ? "an array" : "a whole number");
  return std::nullopt;
}

std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The tree's files and folders, each path sound and unique whatever its
// letter case, every file in a listed folder, the ranges covering the content.
std::optional<std::string> read_tree(nlohmann::ordered_json& doc, Payload& payload) {
  for (const auto& [key, array] : {std::pair{"chunk", false}, {"streams", true}, {"folders", true}})
    if (auto fault = member_fault(doc, key, array)) return fault;
  payload.chunk = doc["chunk"].get<std::uint64_t>();
  if (payload.chunk == 0) return "member \"chunk\" must not be 0";
  for (const auto& length : doc["streams"]) {
    if (!length.is_number_unsigned()) return "member \"streams\" must hold whole numbers";
    payload.streams.push_back(length.get<std::uint64_t>());
  }
  std::set<std::string> keys{""};  // the install folder itself
  std::set<std::string> folders{""};
  for (const auto& folder : doc["folders"]) {
    if (!folder.is_string()) return "member \"folders\" must hold texts";
    std::string path = folder.get<std::string>();
    if (auto fault = tree_path_fault(path)) return "folder \"" + path + "\": " + *fault;
    if (!folders.contains(parent_of(path))) return "folder \"" + path + "\" comes before its parent";
    if (!keys.insert(to_lower_full(path)).second) return "folder \"" + path + "\" is listed twice";
    folders.insert(path);
    payload.folders.push_back(std::move(path));
  }
  std::map<std::uint64_t, std::size_t> starts;  // every stored range, by its offset
  for (const auto& entry : doc["files"]) {
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string() || !entry.contains("size") ||
        !entry["size"].is_number_unsigned() || !entry.contains("sha256") || !entry["sha256"].is_string() ||
        !entry.contains("at") || !entry["at"].is_number_unsigned())
      return "member \"files\" must hold objects with \"path\", \"size\", \"sha256\" and \"at\"";
    TreeFile file{entry["path"].get<std::string>(), entry["size"].get<std::uint64_t>(),
                  entry["sha256"].get<std::string>(), entry["at"].get<std::uint64_t>()};
    const std::string where = "file \"" + file.path + "\"";
    if (auto fault = tree_path_fault(file.path)) return where + ": " + *fault;
    if (!folders.contains(parent_of(file.path))) return where + " lies in a folder that is not listed";
    if (!keys.insert(to_lower_full(file.path)).second) return where + " is listed twice";
    if (!is_lower_hex_digest(file.sha256)) return where + " has no SHA-256 of 64 lower-case hexadecimal digits";
    if (file.at == payload.content_size && !starts.contains(file.at)) {
      if (file.size > UINT64_MAX - file.at) return where + " runs past the content's end";
      payload.content_size += file.size;
    } else {
      // Stored once: it names an earlier file's bytes, which must be its own.
      const auto earlier = starts.find(file.at);
      if (earlier == starts.end() || payload.files[earlier->second].size != file.size ||
          payload.files[earlier->second].sha256 != file.sha256)
        return where + " is neither the next range of the content nor an earlier file's";
    }
    if (file.size != 0) starts.emplace(file.at, payload.files.size());
    payload.files.push_back(std::move(file));
  }
  return std::nullopt;
}

// The tree's executable is one of its files, at its top level, and the facts
// the manifest states of it are that file's.
std::optional<std::string> check_tree_exe(const Payload& payload) {
  const Product& p = payload.product;
  const auto exe = std::ranges::find(payload.files, p.exe, &TreeFile::path);
  if (exe == payload.files.end()) return "member \"exe\" names no file of the tree";
  if (exe->size != p.size || !equals_ignoring_ascii_case(exe->sha256, p.sha256))
    return "members \"size\" and \"sha256\" are not those of the file \"" + p.exe + "\"";
  const std::uint64_t needed = payload.content_size == 0 ? 0 : (payload.content_size - 1) / payload.chunk + 1;
  if (payload.streams.size() != needed)
    return "member \"streams\" must hold " + std::to_string(needed) + " streams of " + std::to_string(payload.chunk) +
           " bytes for the content's " + std::to_string(payload.content_size);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> tree_path_fault(std::string_view path) {
  if (path.empty()) return "the path is empty";
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string name(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (name.empty()) return "the path has an empty component";
    if (auto fault = file_name_fault("path", name)) return "\"" + name + "\" is not a name Windows can hold";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // The top level holds the setup's own files, and every file's siblings its staged and old copies.
  const std::string key = to_lower_full(path);
  if (key == kUninstallerName || key == kRecordName) return "the setup writes a file of that name itself";
  if (key.ends_with(kStagedSuffix) || key.ends_with(kAsideSuffix))
    return "names ending in \".yeni\" or \".eski\" are the setup's own";
  return std::nullopt;
}

std::expected<Product, std::string> parse_manifest(std::string_view text) {
  auto parsed = parse_members(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return product_of(*parsed);
}

std::expected<Payload, std::string> parse_payload_manifest(std::string_view text) {
  auto parsed = parse_members(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  auto product = product_of(*parsed);
  if (!product) return std::unexpected(std::move(product.error()));
  Payload payload{std::move(*product), {}, {}, {}, 0, {}, 0};
  nlohmann::ordered_json& doc = *parsed;
  if (!doc.contains("files")) {
    const Product& p = payload.product;
    payload.files.push_back(TreeFile{p.exe, p.size, p.sha256, 0});
    payload.content_size = p.size;
    return payload;
  }
  if (!doc["files"].is_array()) return std::unexpected("member \"files\" must be an array");
  if (auto fault = read_tree(doc, payload)) return std::unexpected(*fault);
  if (auto fault = check_tree_exe(payload)) return std::unexpected(*fault);
  return payload;
}

PayloadResult read_payload_from(std::span<const std::uint8_t> block) {
  if (block.empty()) return std::optional<Payload>{};
  if (block.size() < 8 || std::memcmp(block.data(), "KSP1", 4) != 0)
    return std::unexpected("the container does not start with \"KSP1\"");
  const std::uint64_t length = std::uint64_t{block[4]} | std::uint64_t{block[5]} << 8 |
                               std::uint64_t{block[6]} << 16 | std::uint64_t{block[7]} << 24;
  if (length > block.size() - 8)
    return std::unexpected("the manifest length runs past the end of the container");

  const auto manifest = block.subspan(8, length);
  auto payload = parse_payload_manifest({reinterpret_cast<const char*>(manifest.data()), manifest.size()});
  if (!payload) return std::unexpected(std::move(payload.error()));
  // The streams' lengths are checked against the block as they are read: a
  // setup cut short on its way is damaged data, found by the install.
  payload->stream = block.subspan(8 + length);
  return std::move(*payload);
}

}  // namespace ks
