// The executables' resources as the system reads them: the icon group of PNG
// images, the version block and the ASCII manifest with its four declarations.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "win_test_support.h"

namespace {

#pragma pack(push, 2)
// The packing of 2 makes this match the resource's 14 byte entries. With default alignment the
// DWORD would round the size up to 16, and the entries would start at offset 8 of the header
// instead of 6.
struct GroupIconEntry {
  // One byte cannot hold 256, so a width or height of 0 stands for 256.
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
// The array is declared with one element but stands for `count` entries lying one after another in
// the resource.
struct GroupIconHeader {
  WORD reserved, type, count;
  GroupIconEntry entries[1];
};
#pragma pack(pop)

// Loads the executable as data only, so none of its code runs. The handle is null if that fails,
// which the tests check before asking for resources.
struct Module {
  explicit Module(const std::filesystem::path& exe)
      : handle(LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~Module() {
    if (handle) FreeLibrary(handle);
  }
  // Gives an empty string for an absent resource, so callers check the size before reading at an
  // offset. The bytes are copied and stay valid after the module is released.
  std::string resource(LPCWSTR type, LPCWSTR name) const {
    // FindResourceW takes the name before the type, the reverse of this method's own order.
    HRSRC found = FindResourceW(handle, name, type);
    if (!found) return {};
    const HGLOBAL loaded = LoadResource(handle, found);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(handle, found));
  }
  HMODULE handle;
};

// PNG stores its numbers with the highest byte first: 00 00 01 00 gives 256. Each byte goes
// through uint8_t first, because a negative char would spread its sign over the higher bits. The
// caller makes sure that four bytes are there.
std::uint32_t big_endian32(const std::string& data, size_t at) {
  return (std::uint32_t(std::uint8_t(data[at])) << 24) | (std::uint32_t(std::uint8_t(data[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(data[at + 2])) << 8) | std::uint32_t(std::uint8_t(data[at + 3]));
}

class Resources : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(Resources, IconGroupHoldsPngImagesOfEverySize) {
  const Module exe(GetParam());
  ASSERT_TRUE(exe.handle);
  const std::string group = exe.resource(RT_GROUP_ICON, MAKEINTRESOURCEW(32512));
  // The six bytes of the fixed header must exist before `count` can be read from them.
  ASSERT_GE(group.size(), 6u);
  const auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
  // An exact match proves that each entry the loop reads lies inside the data. For six images this
  // is 6 + 84 = 90 bytes.
  ASSERT_EQ(group.size(), 6 + 14u * header->count);
  // A multiset keeps duplicates, so an image size stored twice fails the final comparison.
  std::multiset<std::uint32_t> sizes;
  for (WORD i = 0; i < header->count; ++i) {
    const GroupIconEntry& entry = header->entries[i];
    EXPECT_EQ(entry.bit_count, 32);
    // The group only describes the images; the pixels of each are a separate RT_ICON resource
    // found by the entry's id.
    const std::string image = exe.resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
    // 33 bytes are the 8 byte signature and the complete 25 byte IHDR chunk, which covers all the
    // offsets read below.
    ASSERT_GT(image.size(), 33u);
    EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The IHDR data starts at 16, after the signature, the chunk length and the chunk type. Width
    // and height take four bytes each, followed by the bit depth at 24 and the colour type at 25.
    const std::uint32_t width = big_endian32(image, 16), height = big_endian32(image, 20);
    EXPECT_EQ(width, height);
    EXPECT_EQ(entry.width == 0 ? 256u : entry.width, width);
    EXPECT_EQ(std::uint8_t(image[24]), 8);  // bits per channel
    EXPECT_EQ(std::uint8_t(image[25]), 6);  // RGBA
    sizes.insert(width);
  }
  EXPECT_EQ(sizes, (std::multiset<std::uint32_t>{16, 24, 32, 48, 64, 256}));

  // The system finds the icon by its number, as the window class does.
  EXPECT_TRUE(LoadImageW(exe.handle, MAKEINTRESOURCEW(32512), IMAGE_ICON, 48, 48, 0));
}

TEST_P(Resources, VersionBlockNamesProductCompanyAndVersion) {
  using SizeFunction = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  using InfoFunction = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
  using QueryFunction = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  // The version functions are looked up at run time, so the test program needs no import library
  // for them.
  const HMODULE version = LoadLibraryW(L"version.dll");
  ASSERT_TRUE(version);
  const auto info_size = reinterpret_cast<SizeFunction>(reinterpret_cast<void*>(GetProcAddress(version, "GetFileVersionInfoSizeW")));
  const auto info = reinterpret_cast<InfoFunction>(reinterpret_cast<void*>(GetProcAddress(version, "GetFileVersionInfoW")));
  const auto query = reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(GetProcAddress(version, "VerQueryValueW")));

  const std::wstring exe = GetParam().native();
  const DWORD size = info_size(exe.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  // VerQueryValueW hands out pointers into this buffer, so it must stay alive and unchanged while
  // `fixed`, `translation` and the strings are in use.
  std::string block(size, '\0');
  ASSERT_TRUE(info(exe.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(query(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The high word is the major number and the low word the minor one, so 0x00010000 reads as 1.0.
  // The LS half holds the two remaining numbers.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);

  struct Translation {
    WORD language, code_page;
  }* translation = nullptr;
  ASSERT_TRUE(query(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  ASSERT_GE(length, sizeof(Translation));
  wchar_t prefix[64];
  // The strings are filed under the language and code page as eight hex digits. Language 0x0409
  // with code page 0x04B0 would give \StringFileInfo\040904b0\.
  swprintf(prefix, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->code_page);

  // A missing string becomes a visible marker, so the comparison fails with a readable message and
  // no null pointer is read.
  const auto text = [&](const wchar_t* name) -> std::wstring {
    wchar_t* value = nullptr;
    UINT chars = 0;
    if (!query(block.data(), (std::wstring(prefix) + name).c_str(), reinterpret_cast<void**>(&value), &chars))
      return L"<absent>";
    return std::wstring(value);
  };
  EXPECT_EQ(text(L"ProductName"), L"Korvena Reza Zavivedi");
  EXPECT_EQ(text(L"FileDescription"), L"Korvena Reza Zavivedi");
  EXPECT_EQ(text(L"CompanyName"), L"DavozarOruz");
  EXPECT_EQ(text(L"FileVersion"), L"1.0.0");
  EXPECT_EQ(text(L"ProductVersion"), L"1.0.0");
}

TEST_P(Resources, ManifestIsAsciiWithItsFourDeclarations) {
  const Module exe(GetParam());
  ASSERT_TRUE(exe.handle);
  const std::string manifest = exe.resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  // The unsigned type matters: as a signed char a byte of 0x80 or more would be negative and pass
  // the comparison.
  for (unsigned char c : manifest) ASSERT_LT(c, 0x80) << "non-ASCII byte in the manifest";
  // These are plain text searches, so even a harmless change of quoting, spacing or attribute
  // order in the manifest makes them fail.
  EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos);
  EXPECT_NE(manifest.find(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"), std::string::npos);
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
}

// Runs the three tests once for each of the two executables, six cases in all.
INSTANTIATE_TEST_SUITE_P(Setups, Resources,
                         testing::Values(ks::test::setup_exe(), ks::test::demo_setup_exe()));

}  // namespace
