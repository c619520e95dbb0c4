// Writes a payload container from an application executable: the magic, the
// manifest length, the JSON manifest, then the executable compressed with Brotli
// at the best quality. Every part can be overridden so tests can build damaged
// variants of a setup.
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "payload/container.h"
#include "tool_io.h"

namespace {

const char* kUsage = R"(usage: ks-pack --exe FILE --output FILE [options]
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
                      option at fault, before anything is compressed or written
)";

std::string sha256_hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// The option that sets a manifest member, for error texts a vendor can act on.
std::string option_of(const std::string& member) {
  // The member "exe" maps to --exe-name because --exe already names the input file. Members
  // without a special case share their option's name, so "version" gives --version.
  return member == "exe" ? "--exe-name" : member == "nameEn" ? "--name-en" : "--" + member;
}

// The reader names the member at fault in quotes ("missing member \"exe\"").
std::string member_in(const std::string& fault) {
  const auto open = fault.find('"');
  // In the text missing member "exe" the quotes are at 15 and 19, so the result is the 3
  // characters from 16. With fewer than two quotes it is empty.
  const auto close = open == std::string::npos ? open : fault.find('"', open + 1);
  return close == std::string::npos ? "" : fault.substr(open + 1, close - open - 1);
}

// Progress of a long compression, redrawn in place; only on a terminal.
void show_progress(std::size_t done, std::size_t total) {
  // Remembers the last percentage so that the line is redrawn only on a change; starting at -1
  // lets 0% be shown. A total of zero counts as 100%.
  static int last = -1;
  const int percent = total ? static_cast<int>(done * 100 / total) : 100;
  if (percent == last) return;
  last = percent;
  // The carriage return overwrites the previous line, and the newline is added only at the end, so
  // later messages start on a line of their own.
  std::fprintf(stderr, "\rks-pack: compressing %.1f of %.1f MiB (%d%%)%s", done / 1048576.0, total / 1048576.0,
               percent, done == total ? "\n" : "");
}

}  // namespace

int main(int argc, char** argv) try {
  std::map<std::string, std::string> opt;
  std::vector<std::string> omit;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    if (key == "--check") {
      check = true;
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
  if (!opt.count("exe") || !opt.count("output")) {
    std::cerr << kUsage;
    return 2;
  }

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
  if (check) {
    if (auto product = ks::parse_manifest(manifest); !product) {
      const std::string member = member_in(product.error());
      const std::string option = option_of(member);
      std::cerr << "ks-pack: " << option << (opt.count(option.substr(2)) ? " \"" + opt[option.substr(2)] + "\"" : "")
                << " is refused by the setup: " << product.error() << "\n";
      return 1;
    }
  }

  std::string stream = ks_tools::brotli_compress(exe, isatty(STDERR_FILENO) ? show_progress : nullptr);
  if (opt.count("stream-bytes")) stream.resize(std::min<size_t>(stream.size(), std::stoull(opt["stream-bytes"])));
  if (opt.count("flip-byte")) stream.at(std::stoull(opt["flip-byte"])) ^= 0xFF;

  const std::string magic = opt.count("magic") ? opt["magic"] : "KSP1";
  const std::uint32_t length = opt.count("length") ? std::stoul(opt["length"]) : manifest.size();
  std::ofstream out(opt["output"], std::ios::binary | std::ios::trunc);
  out.write(magic.data(), static_cast<std::streamsize>(magic.size()));
  for (int shift = 0; shift < 32; shift += 8) out.put(static_cast<char>((length >> shift) & 0xFF));
  out.write(manifest.data(), static_cast<std::streamsize>(manifest.size()));
  out.write(stream.data(), static_cast<std::streamsize>(stream.size()));
  if (!out) throw std::runtime_error("cannot write " + opt["output"]);
  return 0;
} catch (const std::exception& e) {
  std::cerr << "ks-pack: " << e.what() << "\n";
  return 1;
}
