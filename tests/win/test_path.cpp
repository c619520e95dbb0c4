// Our path type answers as the standard library's path does on Windows for
// drives, relative and odd forms; for network names it follows the system,
// where the library (as built here) sees no server name at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/path.h"
#include "core/wide.h"

namespace ks {
namespace {

// No expected values are listed, since the standard path supplies them. Names with a server are
// left out because the two types differ there; the two spellings that begin with a double
// separator here have no server name after it.
const wchar_t* const kSpellings[] = {
    L"",
    L"C:",
    L"C:\\",
    L"C:/",
    L"C:\\\\",
    L"C:x",
    L"C:x\\y",
    L"C:\\Apps",
    L"C:\\Apps\\",
    L"C:\\Apps\\\\",
    L"C:\\Apps\\Korvena Reza\\korvena-zari.exe",
    L"C:/Apps/Korvena Reza/",
    L"C:\\\\Apps\\\\\\sub",
    L"\\",
    L"\\x",
    L"\\x\\y\\",
    L"/x",
    L"\\\\",
    L"\\\\\\x",
    L"Korvena Reza",
    L"relinst\\sub",
    L"a\\",
    L"..\\a",
    L".",
};

TEST(Path, AnswersAsTheStandardPathOnWindows) {
  for (const wchar_t* spelling : kSpellings) {
    SCOPED_TRACE(display(Path(spelling)));
    const Path ours(spelling);
    const std::filesystem::path reference(spelling);
    // Native text is compared instead of path objects, so a difference in the kind or number of
    // separators counts as well.
    EXPECT_EQ(ours.filename().native(), reference.filename().native());
    EXPECT_EQ(ours.parent_path().native(), reference.parent_path().native());
    EXPECT_EQ(ours.has_filename(), reference.has_filename());
    EXPECT_EQ(ours.has_parent_path(), reference.has_parent_path());
    EXPECT_EQ(ours.has_relative_path(), reference.has_relative_path());
    EXPECT_EQ(ours.is_absolute(), reference.is_absolute());
  }
}

TEST(Path, ANetworkNameIsARoot) {
  struct Case {
    const wchar_t* path;
    const wchar_t* filename;
    const wchar_t* parent;
    bool absolute;
  };
  // A server without a separator is only a root name, so it is not absolute; with one it is a root
  // and its own parent. The parent of the share therefore keeps its separator, while one level
  // further down the parent ends without any. In the last row the question mark takes the place of
  // the server.
  const Case cases[] = {
      {L"\\\\server", L"", L"\\\\server", false},
      {L"\\\\server\\", L"", L"\\\\server\\", true},
      {L"\\\\server\\share", L"share", L"\\\\server\\", true},
      {L"\\\\server\\share\\Korvena", L"Korvena", L"\\\\server\\share", true},
      {L"//server/share/", L"", L"//server/share", true},
      {L"\\\\?\\C:\\Apps\\x.exe", L"x.exe", L"\\\\?\\C:\\Apps", true},
  };
  for (const Case& c : cases) {
    const Path path(c.path);
    SCOPED_TRACE(display(path));
    EXPECT_EQ(path.filename().native(), c.filename);
    EXPECT_EQ(path.parent_path().native(), c.parent);
    EXPECT_EQ(path.is_absolute(), c.absolute);
  }
}

TEST(Path, OnlyADriveOrServerWithASeparatorIsAFullPath) {
  for (const wchar_t* full : {L"C:\\x", L"c:/x", L"C:/", L"C:\\", L"\\\\server\\share", L"\\\\server\\share\\x",
                              L"//server/share", L"\\\\?\\C:\\x"})
    EXPECT_TRUE(Path(full).is_absolute()) << display(Path(full));
  // One part is missing in each of these: the drive in "\x", the separator in "C:x", the server
  // name in "\\\x". A digit is no drive letter.
  for (const wchar_t* relative : {L"x", L"relinst", L"x\\y", L".\\x", L"C:x", L"C:", L"\\x", L"/x", L"\\\\",
                                  L"\\\\\\x", L"\\\\server", L"1:\\x", L""})
    EXPECT_FALSE(Path(relative).is_absolute()) << display(Path(relative));
}

TEST(Path, JoinAddsOneSeparator) {
  EXPECT_EQ(join(Path(L"C:\\Apps"), "Korvena Reza").native(), L"C:\\Apps\\Korvena Reza");
  EXPECT_EQ(join(Path(L"C:\\Apps\\"), "Korvena Reza").native(), L"C:\\Apps\\Korvena Reza");
  // A forward slash already counts as the separator and is kept as written, not turned round.
  EXPECT_EQ(join(Path(L"C:/Apps/"), "Ayşe").native(), L"C:/Apps/Ayşe");
  // An empty base adds nothing; a separator here would turn the relative name into one at the root
  // of the current drive.
  EXPECT_EQ(join(Path(), "x").native(), L"x");
}

}  // namespace
}  // namespace ks
