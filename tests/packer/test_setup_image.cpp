// The finished setup as Windows' loader reads it: the real prebuilt setup
// packed with a small and a large icon and a product's texts, then checked
// field by field from the bytes (not through the packer's own reader).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "setup_writer.h"
#include "tool_io.h"

namespace {

using namespace ks_tools;

struct Section {
  std::string name;
  std::uint32_t virtual_size, virtual_address, raw_size, raw_at, characteristics;
};

// The fields of an image that the loader and the signing tools look at.
struct Image {
  explicit Image(const std::string& file) : file(file) {
    nt = get32(file, 60);
    characteristics = get16(file, nt + 22);
    optional = nt + 24;
    section_alignment = get32(file, optional + 32);
    file_alignment = get32(file, optional + 36);
    size_of_image = get32(file, optional + 56);
    size_of_headers = get32(file, optional + 60);
    checksum = get32(file, optional + 64);
    for (std::uint32_t i = 0; i < get32(file, optional + 108); ++i)
      directories.push_back({get32(file, optional + 112 + i * 8), get32(file, optional + 116 + i * 8)});
    table = optional + get16(file, nt + 20);
    for (std::uint16_t i = 0; i < get16(file, nt + 6); ++i) {
      const std::size_t at = table + i * 40;
      std::string name = file.substr(at, 8);
      name.erase(name.find_last_not_of('\0') + 1);
      sections.push_back({name, get32(file, at + 8), get32(file, at + 12), get32(file, at + 16), get32(file, at + 20),
                          get32(file, at + 36)});
    }
  }
  const Section& named(const std::string& name) const {
    for (const Section& s : sections)
      if (s.name == name) return s;
    throw std::runtime_error("no section " + name);
  }
  const Section& holding(std::uint32_t rva) const {
    for (const Section& s : sections)
      if (rva >= s.virtual_address && rva < s.virtual_address + s.virtual_size) return s;
    throw std::runtime_error("no section holds " + std::to_string(rva));
  }
  std::string bytes_of(const Section& s) const { return file.substr(s.raw_at, std::min(s.raw_size, s.virtual_size)); }

  std::string file;
  std::size_t nt, optional, table;
  std::uint16_t characteristics;
  std::uint32_t section_alignment, file_alignment, size_of_image, size_of_headers, checksum;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> directories;
  std::vector<Section> sections;
};

// The checksum as the loader computes it: 16-bit words with carries folded,
// the checksum field itself left out, plus the file's length.
std::uint32_t loader_checksum(const Image& image) {
  std::uint32_t sum = 0;
  const std::string& f = image.file;
  for (std::size_t i = 0; i + 1 < f.size(); i += 2) {
    if (i == image.optional + 64 || i == image.optional + 66) continue;
    sum += static_cast<unsigned char>(f[i]) | static_cast<unsigned char>(f[i + 1]) << 8;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return ((sum & 0xFFFF) + (sum >> 16)) + static_cast<std::uint32_t>(f.size());
}

// Every data entry of the resource tree, as (rva, size): three levels of directories.
std::vector<std::pair<std::uint32_t, std::uint32_t>> resource_data(const Image& image) {
  const Section& rsrc = image.holding(image.directories[2].first);
  const std::string raw = image.bytes_of(rsrc);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  const auto walk = [&](auto&& self, std::uint32_t at, int level) -> void {
    const std::uint32_t count = get16(raw, at + 12) + get16(raw, at + 14);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t target = get32(raw, at + 16 + i * 8 + 4);
      if (level < 2) {
        ASSERT_TRUE(target & 0x80000000u) << "a name or type without its subdirectory";
        self(self, target & 0x7FFFFFFFu, level + 1);
      } else {
        out.emplace_back(get32(raw, target), get32(raw, target + 4));
      }
    }
  };
  walk(walk, 0, 0);
  return out;
}

// An .ico claiming the six sizes, each image `bytes` long (contents are not looked at).
std::string icon_file(std::size_t bytes) {
  std::string ico;
  const int sizes[] = {16, 24, 32, 48, 64, 256};
  put16(ico, 0), put16(ico, 1), put16(ico, 6);
  std::uint32_t offset = 6 + 16 * 6;
  for (const int size : sizes) {
    ico += static_cast<char>(size & 0xFF), ico += static_cast<char>(size & 0xFF), ico += '\0', ico += '\0';
    put16(ico, 1), put16(ico, 32), put32(ico, static_cast<std::uint32_t>(bytes)), put32(ico, offset);
    offset += static_cast<std::uint32_t>(bytes);
  }
  std::mt19937 random(7);
  for (std::size_t i = 0; i < 6 * bytes; ++i) ico += static_cast<char>(random());
  return ico;
}

std::string prebuilt_setup() {
  const char* path = std::getenv("KS_PREBUILT_SETUP");
  if (!path) throw std::runtime_error("KS_PREBUILT_SETUP names no prebuilt setup");
  return read_file(path);
}

void check_loader_rules(const Image& prebuilt, const Image& packed, const std::string& container) {
  EXPECT_EQ(packed.characteristics & 0x0C00, 0x0C00) << "both run-from-swap flags";
  EXPECT_EQ(packed.checksum, loader_checksum(packed));
  EXPECT_EQ(packed.section_alignment, 4096u);
  ASSERT_GT(packed.file_alignment, 0u);
  EXPECT_GE(packed.size_of_headers, packed.table + packed.sections.size() * 40);
  EXPECT_EQ(packed.size_of_headers % packed.file_alignment, 0u);

  // Sections follow each other without gaps in memory, each at its alignment,
  // and their bytes lie in the file in the same order, aligned.
  std::uint32_t next_address = align_up(packed.size_of_headers, packed.section_alignment);
  std::uint32_t file_end = packed.size_of_headers;
  for (const Section& s : packed.sections) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.virtual_address, next_address);
    EXPECT_EQ(s.raw_at % packed.file_alignment, 0u);
    EXPECT_EQ(s.raw_size % packed.file_alignment, 0u);
    if (s.raw_size) {
      EXPECT_GE(s.raw_at, file_end);
      file_end = s.raw_at + s.raw_size;
    }
    next_address = align_up(s.virtual_address + std::max(s.virtual_size, 1u), packed.section_alignment);
  }
  EXPECT_EQ(packed.size_of_image, next_address);
  // Room for a certificate table: nothing after the last section, no table
  // yet, and an end where an appended table starts aligned.
  EXPECT_EQ(packed.file.size(), file_end);
  EXPECT_EQ(packed.file.size() % 8, 0u);
  EXPECT_EQ(packed.directories[4], std::make_pair(0u, 0u));

  // The code's relocations come through unchanged, wherever their section now lies.
  const Section& relocations = packed.named(".reloc");
  EXPECT_EQ(packed.bytes_of(relocations), prebuilt.bytes_of(prebuilt.named(".reloc")));
  EXPECT_EQ(packed.directories[5].second, prebuilt.directories[5].second);
  EXPECT_EQ(&packed.holding(packed.directories[5].first), &relocations);
  // Every other directory but the resources' still points where it did.
  for (std::size_t i = 0; i < packed.directories.size(); ++i)
    if (i != 2 && i != 5) EXPECT_EQ(packed.directories[i], prebuilt.directories[i]) << "directory " << i;

  // The resources' addresses all lie inside the resource section.
  const Section& rsrc = packed.named(".rsrc");
  EXPECT_EQ(packed.directories[2].first, rsrc.virtual_address);
  for (const auto& [rva, size] : resource_data(packed)) {
    EXPECT_GE(rva, rsrc.virtual_address);
    EXPECT_LE(std::uint64_t{rva} + size, std::uint64_t{rsrc.virtual_address} + rsrc.virtual_size);
  }

  // The container last, read-only data, carried byte for byte.
  const Section& payload = packed.sections.back();
  EXPECT_EQ(payload.name, ".payload");
  EXPECT_EQ(payload.characteristics, 0x40000040u);
  EXPECT_EQ(packed.bytes_of(payload), container);
}

TEST(SetupImage, ThePrebuiltSetupAsksToRunFromSwapAndItsChecksumHolds) {
  const Image prebuilt(prebuilt_setup());
  EXPECT_EQ(prebuilt.characteristics & 0x0C00, 0x0C00);
  EXPECT_EQ(prebuilt.checksum, loader_checksum(prebuilt));
}

TEST(SetupImage, PackedWithASmallOrALargeIconTheImageKeepsTheLoadersRules) {
  const std::string bytes = prebuilt_setup();
  const Image prebuilt(bytes);
  const std::string container = "KSP1" + std::string(4, '\0') + std::string(100'003, 'c');
  const struct {
    const char* what;
    std::size_t icon_image;
  } cases[] = {{"small icon", 200}, {"large icon (the resources grow by many pages)", 300'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetupResources resources;
    resources.ico = icon_file(c.icon_image);
    resources.version = {"Örnek Yayıncı Ltd. Şti.", "Çok Uzun Bir Ürün Adı Zavivedi", "2.1.0-beta", "ornek-kurulum.exe",
                         "ornek-kurulum"};
    resources.version_numbers = {2, 1, 0, 0};
    resources.manifest_identity = "com.example.ornek.Setup";
    const auto packed = write_setup(bytes, container, resources);
    ASSERT_TRUE(packed) << packed.error();
    const Image image(*packed);
    check_loader_rules(prebuilt, image, container);
    if (c.icon_image > 4096) EXPECT_GT(image.named(".reloc").virtual_address, prebuilt.named(".reloc").virtual_address);
  }
}

TEST(SetupImage, OnlySetupsBelowTheLoadersLimitArePacked) {
  const struct {
    std::uint64_t size;
    bool loadable;
  } cases[] = {
      {0, true},
      {800'000, true},
      {kLargestSetup - 1, true},
      {kLargestSetup, true},
      {kLargestSetup + 1, false},
      {kImageLimit - 1, false},
      {kImageLimit, false},
      {std::uint64_t{4} << 30, false},
      {(std::uint64_t{4} << 30) + 800'000, false},  // wraps to a small size in 32 bits
      {UINT64_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto checked = check_loadable(c.size);
    EXPECT_EQ(checked.has_value(), c.loadable);
    if (!checked) {
      EXPECT_NE(checked.error().find(std::to_string(c.size) + " bytes"), std::string::npos) << checked.error();
      EXPECT_NE(checked.error().find("2 GiB"), std::string::npos) << checked.error();
    }
  }
  EXPECT_EQ(kLargestSetup, 2'130'706'432u);
}

TEST(SetupImage, CompressionStopsAsSoonAsItsOutputPassesTheLimit) {
  // Random bytes do not shrink: the output passes 1 MiB after about 1 MiB of input.
  std::string random_bytes(8 << 20, '\0');
  std::mt19937 random(11);
  for (char& c : random_bytes) c = static_cast<char>(random());
  std::size_t consumed = 0;
  try {
    (void)brotli_compress(random_bytes, [&](std::size_t done, std::size_t) { consumed = done; }, 1 << 20);
    FAIL() << "compressed past the limit";
  } catch (const CompressedTooLarge& e) {
    EXPECT_GT(e.compressed, std::size_t{1} << 20);
  }
  EXPECT_LE(consumed, std::size_t{3} << 20) << "the whole input was compressed before the refusal";
}

}  // namespace
