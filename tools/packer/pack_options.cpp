#include "pack_options.h"

#include <algorithm>

namespace ks_tools {

const char* const kPackUsage = R"(usage: ks-pack --setup PREBUILT.exe --exe APP.exe --output SETUP.exe [options]
       ks-pack --setup PREBUILT.exe --dir FOLDER --exe-name APP.exe --output SETUP.exe [options]
       ks-pack --setup PREBUILT.exe --container FILE.ksp --output SETUP.exe [--icon FILE.ico]
       ks-pack --exe APP.exe --output FILE.ksp [options]
  --exe FILE          the application: one executable
  --dir FOLDER        the application: every file and folder under FOLDER (empty ones too),
                      installed as they lie in it; --exe-name then names the executable at
                      its top level ("app.exe"). Refused, naming the file, with nothing
                      written: a name Windows cannot hold (CON, NUL.txt, a trailing dot or
                      space, < > : " | ? * or control characters), two names that differ
                      only in letter case, a link or junction, "uninstall.exe" or
                      "uninstall.json" at the top or a name ending ".yeni" or ".eski"
                      (the setup's own), and a path too long to install anywhere under 260
                      characters. Identical files are stored once.
  --setup FILE        the prebuilt setup: the output is then a finished setup carrying the
                      application, with the product's icon, version block and manifest identity
  --container FILE    a container made before, carried as it is (its manifest is not checked;
                      when it cannot be read, the prebuilt's own resources stay)
  --icon FILE         the setup's icon, an .ico holding 16, 24, 32, 48, 64 and 256 pixels
                      (default: a neutral icon)
  --file-name NAME    the setup's file name in its version block (default: the output's)
  --times             print the time spent compressing and the time spent on the rest
  --name TEXT --version TEXT --exe-name TEXT --identifier TEXT --publisher TEXT --url TEXT
                      manifest members (strings)
  --name-en TEXT      the English display name (member "nameEn"; left out when not given)
  --texts FILE        the product's own page texts, a JSON object per language (member "texts")
  --language FILE     adds a language of the setup's own texts, or corrects one it has: a file
                      like the setup's texts/en.json with every key and fill-in of English's
                      (member "languages"); may be given more than once
  --check             refuse a manifest that the setup's reader would refuse, naming the
                      option at fault, before anything is compressed or written (always on
                      with --setup and --exe)
A setup must stay below 2 GiB, which Windows' loader will not start; the packer refuses a
larger one before writing anything. Nothing is written when the packing fails; the output
appears whole or not at all.
)";

namespace {

// Options that make damaged containers for the setup's own tests, after
// --test-damage only:
//   --size JSON         the size member as raw JSON text (default: the executable's size)
//   --sha256 TEXT       the digest member (default: the executable's SHA-256, lower case)
//   --omit MEMBER       leave a member out (repeatable)
//   --extra JSON        raw text appended inside the manifest object, e.g. '"name":"x"'
//   --manifest TEXT     the whole manifest text, verbatim (all member options are ignored)
//   --magic TEXT        the four magic bytes (default KSP1)
//   --length N          the manifest length field (default: the real length)
//   --stream-bytes N    keep only the first N bytes of the compressed stream
//   --flip-byte N       invert the stream byte at offset N
//   --single-stream     the earlier form: one stream of the executable, no tree members
// --plain (resources left as they are) serves our build's test programs.
constexpr const char* kDamaging[] = {"size", "sha256", "omit", "extra", "manifest",
                                     "magic", "length", "stream-bytes", "flip-byte"};

}  // namespace

std::optional<PackOptions> parse_pack_options(std::span<char* const> args) {
  PackOptions options;
  bool damage = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string key = args[i];
    if (damage && key == "--single-stream") {
      options.single_stream = true;
      continue;
    }
    if (key == "--check" || key == "--times" || key == "--plain" || key == "--test-damage") {
      (key == "--check" ? options.check : key == "--times" ? options.times : key == "--plain" ? options.plain : damage) =
          true;
      continue;
    }
    if (!key.starts_with("--") || i + 1 >= args.size()) return std::nullopt;
    key = key.substr(2);
    if (!damage && std::ranges::find(kDamaging, key) != std::end(kDamaging)) return std::nullopt;
    if (key == "omit")
      options.omit.push_back(args[++i]);
    else if (key == "language")
      options.languages.push_back(args[++i]);
    else
      options.values[key] = args[++i];
  }
  const int inputs = options.has("exe") + options.has("dir") + options.has("container");
  if (!options.has("output") || inputs != 1 || (options.has("container") && !options.makes_setup()) ||
      (options.has("dir") && (!options.has("exe-name") || options.single_stream)))
    return std::nullopt;
  return options;
}

}  // namespace ks_tools
