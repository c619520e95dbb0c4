// The entry in the list of installed apps, read back raw from Wine's registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ops/uninstall_entry.h"
#include "ops_support.h"
#include "sys/registry.h"

namespace ks::test {
namespace {

// A value as the registry stores it, type and bytes undecoded, so a comparison also catches a
// wrong type or a missing terminator.
struct RawValue {
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Every value of the key, in the order the registry enumerates them.
std::vector<std::pair<std::wstring, RawValue>> raw_values(const std::wstring& key_path) {
  std::vector<std::pair<std::wstring, RawValue>> out;
  const unique_hkey key = open_key_for_reading(HKEY_CURRENT_USER, key_path);
  // A key that cannot be opened gives an empty list, which the callers' size assertions then turn
  // into a failure.
  if (!key) return out;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD name_length = 256, type = 0, size = 0;
    // With no data buffer this call reports the byte size needed, which sizes the vector for the
    // second call. An index past the last value returns an error and ends the loop.
    if (RegEnumValueW(key.get(), i, name, &name_length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    RawValue value{type, std::vector<BYTE>(size)};
    // The first call replaced the buffer's capacity with the name's length without its NUL; the
    // second needs the capacity again, or there is no room for the terminator.
    name_length = 256;
    RegEnumValueW(key.get(), i, name, &name_length, nullptr, &type, value.data.data(), &size);
    out.emplace_back(std::wstring(name, name_length), std::move(value));
  }
  return out;
}

// UTF-16 text with exactly one NUL at the end, counted in the size.
std::vector<BYTE> sz(const std::wstring& text) {
  std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
  std::memcpy(bytes.data(), text.data(), text.size() * 2);
  return bytes;
}

std::vector<BYTE> dword(DWORD value) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Local date as eight digits, zero-padded: month 3, day 5 ends in 0305. The digits and their NUL
// fit in the 16 characters of the buffer.
std::wstring today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t text[16];
  swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

// Member order matters: dir is built from scratch, and cleanup from product, which itself comes
// from the loaded sample. SetUp creates the folder but no files, so a test chooses which of the
// two programs exist and how large they are.
class UninstallEntry : public ::testing::Test {
 protected:
  ScratchDir scratch{"ks-entry"};
  LoadedPayload sample{"sample.ksp"};
  Product product = unique_product(sample.payload.product, "entry");
  ProductCleanup cleanup{product};
  Path dir = join(scratch.path(), "Korvena Reza");

  void SetUp() override { std::filesystem::create_directories(dir); }
  void make_file(const Path& path, std::size_t size) { write_bytes(path, std::vector<std::uint8_t>(size, 'x')); }
};

TEST_F(UninstallEntry, WritesExactlyTheThirteenValuesWithTheirTypesAndEncodings) {
  make_file(app_exe_path(product, dir), 1500);
  make_file(uninstaller_path(dir), 2000);  // 3500 bytes: 3.4 KiB, stored as 3
  const auto written = write_uninstall_entry(product, dir);
  ASSERT_TRUE(written) << written.error();

  const std::wstring folder = dir.native();
  const std::wstring exe = folder + L"\\" + to_wide(product.exe);
  const std::wstring uninstaller = L"\"" + folder + L"\\uninstall.exe\"";
  const std::vector<std::pair<std::wstring, RawValue>> expected = {
      {L"DisplayName", {REG_SZ, sz(to_wide(product.name))}},
      {L"DisplayVersion", {REG_SZ, sz(to_wide(product.version))}},
      {L"Publisher", {REG_SZ, sz(to_wide(product.publisher))}},
      {L"DisplayIcon", {REG_SZ, sz(exe + L",0")}},
      {L"InstallLocation", {REG_SZ, sz(folder)}},
      {L"UninstallString", {REG_SZ, sz(uninstaller + L" /UNINSTALL")}},
      {L"QuietUninstallString", {REG_SZ, sz(uninstaller + L" /UNINSTALL /S")}},
      {L"URLInfoAbout", {REG_SZ, sz(to_wide(product.url))}},
      {L"MainBinaryName", {REG_SZ, sz(to_wide(product.exe))}},
      {L"InstallDate", {REG_SZ, sz(today())}},
      {L"NoModify", {REG_DWORD, dword(1)}},
      {L"NoRepair", {REG_DWORD, dword(1)}},
      {L"EstimatedSize", {REG_DWORD, dword(3)}},
  };
  // Wine lists values sorted by name, so the order of writing cannot be seen here.
  auto actual = raw_values(uninstall_key_path(product));
  // The lookup by name below would overlook an extra value; equal counts, together with every
  // expected name being found, prove that the key holds nothing else.
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(from_wide(name));
    const auto found = std::find_if(actual.begin(), actual.end(), [&](const auto& a) { return a.first == name; });
    ASSERT_NE(found, actual.end());
    EXPECT_EQ(found->second.type, value.type);
    EXPECT_EQ(found->second.data, value.data);
  }
  EXPECT_EQ(today().size(), 8u);
  // The folder's path contains a space: the quotes keep the uninstaller one argument.
  EXPECT_NE(folder.find(L' '), std::wstring::npos);

  const auto app_key = raw_values(app_key_path(product));
  // The product's own key holds just its default value, which the registry enumerates under an
  // empty name.
  ASSERT_EQ(app_key.size(), 1u);
  EXPECT_EQ(app_key[0].first, L"");
  EXPECT_EQ(app_key[0].second.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(app_key[0].second.data, sz(folder));
}

// A folder whose name holds an unpaired surrogate (the file system allows it):
// the values that name it keep its units, so that Windows starts the real
// uninstaller and the next run opens that folder, not one with U+FFFD in it.
TEST_F(UninstallEntry, PathsKeepAnUnpairedSurrogate) {
  const Path odd = join(scratch.path(), "K").native() + L"\xD800z";
  ASSERT_TRUE(write_uninstall_entry(product, odd));
  const std::wstring exe = odd.native() + L"\\" + to_wide(product.exe);
  const std::wstring uninstaller = L"\"" + odd.native() + L"\\uninstall.exe\"";
  const std::pair<std::wstring, std::wstring> paths[] = {
      {L"DisplayIcon", exe + L",0"},
      {L"InstallLocation", odd.native()},
      {L"UninstallString", uninstaller + L" /UNINSTALL"},
      {L"QuietUninstallString", uninstaller + L" /UNINSTALL /S"},
  };
  const unique_hkey key = open_key_for_reading(HKEY_CURRENT_USER, uninstall_key_path(product));
  for (const auto& [name, units] : paths) {
    SCOPED_TRACE(from_wide(name));
    EXPECT_EQ(read_wide_string_value(key.get(), name), units);
  }
  const unique_hkey app_key = open_key_for_reading(HKEY_CURRENT_USER, app_key_path(product));
  EXPECT_EQ(read_wide_string_value(app_key.get(), L""), odd.native());
  // The texts for people keep the display form.
  EXPECT_EQ(read_string_value(key.get(), L"InstallLocation"), display(odd));
}

TEST_F(UninstallEntry, EstimatedSizeDropsTheFractionAndCountsMissingFilesAsZero) {
  struct Case {
    std::size_t exe, uninstaller;  // SIZE_MAX: the file is missing
    DWORD kib;
  };
  // The sizes are added before the division by 1024: 1023 + 1 gives 1, while 2047 alone still
  // gives 1 and 3000 + 2000 gives 4.
  const Case cases[] = {
      {1023, SIZE_MAX, 0}, {1023, 1, 1}, {2047, SIZE_MAX, 1}, {1024, 1024, 2}, {3000, 2000, 4}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.exe) + " + " + std::to_string(c.uninstaller));
    std::error_code ec;
    // Removes what the previous case left: its 1-byte uninstaller would turn the 2047 case into
    // 2048 bytes, and the result into 2.
    std::filesystem::remove(uninstaller_path(dir), ec);
    make_file(app_exe_path(product, dir), c.exe);
    if (c.uninstaller != SIZE_MAX) make_file(uninstaller_path(dir), c.uninstaller);
    ASSERT_TRUE(write_uninstall_entry(product, dir));
    EXPECT_EQ(reg_dword(uninstall_key_path(product), L"EstimatedSize"), c.kib);
  }
}

TEST_F(UninstallEntry, AnUpdateRewritesItsValuesAndLeavesForeignOnesAlone) {
  make_file(app_exe_path(product, dir), 100);
  ASSERT_TRUE(write_uninstall_entry(product, dir));
  {
    auto key = create_key(HKEY_CURRENT_USER, uninstall_key_path(product));
    ASSERT_TRUE(key);
    // A stale date, so that today's date found afterwards must come from the second write.
    ASSERT_TRUE(set_string_value(key->get(), L"InstallDate", "19990101"));
    ASSERT_TRUE(set_string_value(key->get(), L"Comments", "written by someone else"));
  }
  // Only the version differs, and the path read below comes from the old product: both writes have
  // to reach the same key.
  Product newer = product;
  newer.version = "1.1.0";
  // Grows from 100 bytes, stored as 0, to 5000 with no uninstaller present: 5000 / 1024 is 4.88,
  // stored as 4.
  make_file(app_exe_path(product, dir), 5000);
  ASSERT_TRUE(write_uninstall_entry(newer, dir));
  const std::wstring key = uninstall_key_path(product);
  EXPECT_EQ(reg_string(key, L"DisplayVersion"), L"1.1.0");
  EXPECT_EQ(reg_string(key, L"InstallDate"), today());
  EXPECT_EQ(reg_dword(key, L"EstimatedSize"), 4u);
  EXPECT_EQ(reg_string(key, L"Comments"), L"written by someone else");
}

TEST_F(UninstallEntry, RegistryFailureIsReportedInItsOwnWords) {
  // A key name longer than the registry allows cannot be created.
  Product too_long = product;
  too_long.name = std::string(300, 'k');
  const auto written = write_uninstall_entry(too_long, dir);
  ASSERT_FALSE(written);
  EXPECT_TRUE(user_text(written.error(), ks::Language::turkish).starts_with("Kayıt defterine yazılamadı (")) << written.error();
  EXPECT_TRUE(user_text(written.error(), ks::Language::turkish).ends_with(").")) << written.error();
  EXPECT_NE(user_text(written.error(), ks::Language::turkish).find("(os error "), std::string::npos) << written.error();
}

}  // namespace
}  // namespace ks::test
