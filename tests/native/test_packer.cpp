// The packer's pure parts: the version numbers Windows gets, the icon file's
// refusals, and resources written and read back through the same layout the
// loader walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "resources.h"

namespace {

using ks_tools::Resource;

// Reading stops at the first thing that is not part of the dotted numbers: "2.1.0-beta" gives 2,
// 1, 0 and a padding 0. The fifth number of "1.2.3.4.5" is dropped. A number must fit 16 bits, so
// 65535 passes and 65536 does not. "000001" is refused although its value is 1, so the count of
// digits matters too.
TEST(Packer, VersionNumbersAreTheLeadingNumbersPaddedToFour) {
  const struct {
    std::string version;
    std::vector<std::uint16_t> numbers;
  } cases[] = {
      {"2.1.0", {2, 1, 0, 0}}, {"3.2", {3, 2, 0, 0}},     {"1.2.3.4.5", {1, 2, 3, 4}},
      {"2.1.0-beta", {2, 1, 0, 0}}, {"7", {7, 0, 0, 0}}, {"65535.0.1", {65535, 0, 1, 0}}, {"1.", {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const auto numbers = ks_tools::version_numbers(c.version);
    ASSERT_TRUE(numbers) << numbers.error();
    EXPECT_EQ(*numbers, c.numbers);
  }
  for (const std::string refused : {"v2", "", ".1", "65536", "2.100000", "000001"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(ks_tools::version_numbers(refused));
  }
}

// An .ico file whose entries claim the given sizes (0 stands for 256).
std::string ico_of(const std::vector<int>& sizes) {
  // A 6-byte header, one 16-byte entry per image, then the images, 4 bytes each. With six sizes
  // the first image lies at 6 + 16 * 6 = 102 and the next at 106. Width and height are single
  // bytes, so 256 is stored as 0.
  std::string ico;
  ks_tools::put16(ico, 0), ks_tools::put16(ico, 1), ks_tools::put16(ico, static_cast<std::uint32_t>(sizes.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (const int size : sizes) {
    ico += static_cast<char>(size & 0xFF), ico += static_cast<char>(size & 0xFF), ico += '\0', ico += '\0';
    ks_tools::put16(ico, 1), ks_tools::put16(ico, 32), ks_tools::put32(ico, 4), ks_tools::put32(ico, offset);
    offset += 4;
  }
  for (const int size : sizes) ico += std::string(4, static_cast<char>(size));
  return ico;
}

TEST(Packer, AnIconNeedsEverySizeTheSetupCarries) {
  const auto icons = ks_tools::icon_resources(ico_of({16, 24, 32, 48, 64, 256}), 0x409);
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_EQ(icons->size(), 7u);
  EXPECT_EQ(icons->back().type, ks_tools::kIconGroup);
  EXPECT_EQ(icons->back().id, ks_tools::kMainIconGroup);
  // The group entry names the image by its resource number instead of its offset.
  EXPECT_EQ(ks_tools::get16(icons->back().data, 6 + 14 * 5 + 12), 6u);
  // The fill byte is the size cut to 8 bits, so the 256 image is four zero bytes.
  EXPECT_EQ((*icons)[5].data, std::string(4, '\0'));

  const auto lacking = ks_tools::icon_resources(ico_of({16, 32, 48, 256}), 0x409);
  ASSERT_FALSE(lacking);
  EXPECT_NE(lacking.error().find("lacks the square image sizes 24, 64"), std::string::npos) << lacking.error();
  EXPECT_FALSE(ks_tools::icon_resources("not an icon at all", 0x409));
  std::string cut = ico_of({16, 24, 32, 48, 64, 256});
  // The last image takes bytes 122 to 125 of 126; with three gone, its entry claims more than is
  // left.
  cut.resize(cut.size() - 3);
  EXPECT_FALSE(ks_tools::icon_resources(cut, 0x409));
}

TEST(Packer, ResourcesComeBackAsWritten) {
  const std::vector<Resource> written = {
      {ks_tools::kManifest, 1, 0x409, "<assembly/>"},
      {ks_tools::kIcon, 2, 0x409, std::string(5, 'b')},
      {ks_tools::kIcon, 1, 0x409, std::string(3, 'a')},
      {ks_tools::kVersion, 1, 0x41F, "version"},
  };
  // Resource data is located by addresses relative to the loaded image, so the writer and the
  // section must be given the same rva; the reader needs it to turn an address back into a
  // position in the section.
  const std::uint32_t rva = 0x7000;
  ks_tools::PeSection section{".rsrc", 0, rva, 0, ks_tools::write_resources(written, rva)};
  const auto read = ks_tools::read_resources(section);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 4u);
  // Sorted by type, then number, as the loader's search expects.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> order = {{3, 1}, {3, 2}, {16, 1}, {24, 1}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ((*read)[i].type, order[i].first);
    EXPECT_EQ((*read)[i].id, order[i].second);
  }
  EXPECT_EQ((*read)[0].data, "aaa");
  EXPECT_EQ((*read)[2].language, 0x41Fu);
  EXPECT_EQ((*read)[3].data, "<assembly/>");
}

TEST(Packer, TheManifestIdentityIsReplacedInItsOwnElementOnly) {
  const std::string manifest =
      R"(<assembly><assemblyIdentity type="win32" name="Korvena.Setup" version="1.0.0.0"/>)"
      R"(<dependency><assemblyIdentity name="Microsoft.Windows.Common-Controls"/></dependency></assembly>)";
  const auto replaced = ks_tools::with_manifest_identity(manifest, "com.example.tarla.Setup");
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced->find(R"(name="com.example.tarla.Setup" version)"), std::string::npos);
  EXPECT_NE(replaced->find(R"(name="Microsoft.Windows.Common-Controls")"), std::string::npos);
  EXPECT_EQ(replaced->find("Korvena.Setup"), std::string::npos);
  // Without an identity element there is nothing to replace, and that is an error rather than an
  // unchanged manifest.
  EXPECT_FALSE(ks_tools::with_manifest_identity("<assembly/>", "x"));
}

}  // namespace
