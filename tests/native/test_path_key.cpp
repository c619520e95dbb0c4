#include <gtest/gtest.h>

#include "core/path_key.h"

namespace ks {
namespace {

TEST(PathKey, SameExecutableWhateverTheSpelling) {
  const std::u16string system_form = u"C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza\\korvena-zari.exe";
  const std::u16string spellings[] = {
      u"C:/Users/Ayşe/AppData/Local/Korvena Reza/korvena-zari.exe",
      u"c:\\users\\AYŞE\\appdata\\local\\KORVENA REZA\\Korvena-Zari.EXE",
      u"C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza\\korvena-zari.exe\\",
      u"C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza\\korvena-zari.exe\\\\/",
  };
  for (const auto& spelling : spellings) EXPECT_EQ(path_key(spelling), path_key(system_form));
}

TEST(PathKey, NothingElseIsNormalised) {
  const std::u16string exe = u"C:\\Apps\\x.exe";
  const std::u16string different[] = {
      u"C:\\Apps\\.\\x.exe", u"C:\\Apps\\sub\\..\\x.exe", u"\\\\?\\C:\\Apps\\x.exe", u"C:\\APPS~1\\x.exe",
      u"C:\\Apps\\x.exe ",  u"D:\\Apps\\x.exe",
  };
  for (const auto& other : different) EXPECT_NE(path_key(other), path_key(exe));
}

TEST(PathKey, FullUnicodeLowerCaseAndIllFormedUnits) {
  EXPECT_EQ(path_key(u"C:\\İZMİR\\ΟΣ\\A.EXE"), "c:\\i\xCC\x87zmi\xCC\x87r\\\xCE\xBF\xCF\x82\\a.exe");
  // An unpaired surrogate is kept apart: U+FFFD, another surrogate and a pair
  // each make another folder; the letters around it are still folded.
  const auto with = [](std::u16string_view middle) { return u"C:\\K" + std::u16string(middle) + u"Z\\"; };
  const std::string lone = path_key(with(std::u16string(1, char16_t(0xD800))));
  EXPECT_EQ(lone, path_key(u"c:/k" + std::u16string(1, char16_t(0xD800)) + u"z"));
  for (const std::u16string other : {std::u16string(1, char16_t(0xD801)), std::u16string(1, char16_t(0xDC00)),
                                     std::u16string(u"\uFFFD"), std::u16string(u"\U0001F600"), std::u16string()})
    EXPECT_NE(path_key(with(other)), lone);
  EXPECT_NE(file_name_key(std::u16string{char16_t(0xD800)}), file_name_key(std::u16string{char16_t(0xD801)}));
  EXPECT_EQ(file_name_key(u"KORVENA-ZARİ.EXE"), "korvena-zari\xCC\x87.exe");
  // The file-name key keeps slashes and backslashes as they are.
  EXPECT_EQ(file_name_key(u"A/B"), "a/b");
}

TEST(PathKey, LastComponent) {
  // A bare drive or root has no last part, nor has a path ending in . or .., while trailing
  // separators are skipped.
  const std::pair<std::u16string, std::optional<std::u16string>> cases[] = {
      {u"C:\\dir\\app.exe", u"app.exe"},
      {u"C:/dir/app.exe", u"app.exe"},
      {u"C:\\dir\\app.exe\\\\", u"app.exe"},
      {u"app.exe", u"app.exe"},
      {u"C:app.exe", u"app.exe"},
      {u"C:\\", std::nullopt},
      {u"C:", std::nullopt},
      {u"\\", std::nullopt},
      {u"", std::nullopt},
      {u"C:\\dir\\..", std::nullopt},
      {u"C:\\dir\\.", std::nullopt},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(last_component(path), want);
}

}  // namespace
}  // namespace ks
