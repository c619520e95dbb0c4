#include <gtest/gtest.h>

#include "core/switches.h"
#include "core/text.h"

namespace ks {
namespace {

Switches parse(std::initializer_list<std::u16string> args) {
  std::vector<std::u16string> v(args);
  return parse_switches(v);
}

// The folder a UTF-8 text names, as the command line's folder is held.
std::optional<Path> folder(std::string_view text) {
  const std::u16string units = to_utf16(text);
  return Path(std::wstring(units.begin(), units.end()));
}

TEST(Switches, FlagsMatchIgnoringAsciiCaseOnly) {
  const auto sw = parse({u"/s", u"/p", u"/r", u"/ns", u"/Update", u"/UNINSTALL", u"/relaunched"});
  EXPECT_TRUE(sw.silent && sw.passive && sw.restart && sw.no_shortcut && sw.update && sw.uninstall && sw.relaunched);
  EXPECT_TRUE(sw.app_args.empty());
  EXPECT_FALSE(sw.dir);
}

TEST(Switches, NearMissesAreIgnored) {
  const auto sw = parse({u"/UNINSTALLX", u"/S1", u"-S", u"/S ", u"S", u"/ınstall", u"/\u017F"});
  EXPECT_FALSE(sw.silent || sw.uninstall);
  EXPECT_FALSE(sw.dir);
}

TEST(Switches, DirSwallowsTheRestOfTheLine) {
  auto sw = parse({u"/s", u"/d=C:\\Program", u"Files\\X", u"/S"});
  EXPECT_TRUE(sw.silent);
  EXPECT_EQ(sw.dir, folder("C:\\Program Files\\X /S"));

  sw = parse({u"/D=C:\\Program", u"Files\\X"});
  EXPECT_FALSE(sw.silent);
  EXPECT_EQ(sw.dir, folder("C:\\Program Files\\X"));

  sw = parse({u"/D=\"C:\\Ev\u0130m\\X\"  "});
  EXPECT_EQ(sw.dir, folder("C:\\Ev\u0130m\\X"));  // quotes and white space go, letters keep their case
}

TEST(Switches, EmptyDirKeepsTheEarlierFolder) {
  EXPECT_FALSE(parse({u"/D="}).dir);
  EXPECT_FALSE(parse({u"/D=", u"\"", u" \u00A0"}).dir);
  EXPECT_EQ(parse({u"/INSTDIR=C:\\A", u"/D=\"\""}).dir, folder("C:\\A"));
  // An empty /INSTDIR= is no folder either: the relaunch once wrote it, and the
  // uninstaller then worked in its working folder.
  EXPECT_FALSE(parse({u"/INSTDIR="}).dir);
  EXPECT_FALSE(parse({u"/INSTDIR=\"\""}).dir);
  EXPECT_EQ(parse({u"/INSTDIR=C:\\A", u"/INSTDIR="}).dir, folder("C:\\A"));
}

TEST(Switches, InstdirTakesOneArgumentAndLaterOnesReplaceIt) {
  auto sw = parse({u"/INSTDIR=\"C:\\A B\\\"", u"/S"});
  EXPECT_EQ(sw.dir, folder("C:\\A B\\"));
  EXPECT_TRUE(sw.silent);
  sw = parse({u"/instdir= C:\\A ", u"/INSTDIR=C:\\B"});
  EXPECT_EQ(sw.dir, folder("C:\\B"));
  EXPECT_EQ(parse({u"/INSTDIR= C:\\A "}).dir, folder(" C:\\A "));  // no white space removed here
}

TEST(Switches, ArgsTakesEverythingAfterItVerbatim) {
  const auto sw = parse({u"/R", u"/ARGS", u"a", u"/S", u"", u"b c", u"/D=x"});
  EXPECT_TRUE(sw.restart);
  EXPECT_FALSE(sw.silent);
  EXPECT_FALSE(sw.dir);
  EXPECT_EQ(sw.app_args, (std::vector<std::string>{"a", "/S", "", "b c", "/D=x"}));
}

// A folder may hold an unpaired surrogate: it reaches the file calls unit for
// unit, never as U+FFFD (which names another folder).
TEST(Switches, FoldersKeepTheirUnitsUnpairedSurrogatesIncluded) {
  const std::u16string lone{u'C', u':', u'\\', u'K', char16_t(0xD800), u'z'};
  const auto units = [](std::u16string_view text) { return Path(std::wstring(text.begin(), text.end())); };
  const std::pair<std::vector<std::u16string>, std::u16string> cases[] = {
      {{u"/D=" + lone}, lone},
      {{u"/d=\"" + lone, u"B\xDC00\"", u"\u00A0"}, lone + u" B" + char16_t(0xDC00)},  // joined and trimmed
      {{u"/INSTDIR=\"" + lone + u"\""}, lone},
      {{u"/INSTDIR=" + lone + char16_t(0xDFFF)}, lone + char16_t(0xDFFF)},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(parse_switches(args).dir, units(expected));
  const auto sw = parse({u"/LOG=" + lone + u".log", u"/S"});
  EXPECT_EQ(sw.log_file, units(lone + u".log"));
  EXPECT_TRUE(sw.silent);
  // A surrogate in the switch's own name is no switch.
  EXPECT_FALSE(parse({std::u16string{u'/', u'S', char16_t(0xD800)}}).silent);
}

TEST(Switches, HelpAndLogMatchLikeEveryOtherSwitch) {
  EXPECT_TRUE(parse({u"/?"}).help);
  EXPECT_TRUE(parse({u"/help"}).help);
  EXPECT_FALSE(parse({u"/HELPS"}).help || parse({u"-?"}).help || parse({u"/ ?"}).help);

  auto sw = parse({u"/log", u"/S"});
  EXPECT_TRUE(sw.log && sw.silent);
  EXPECT_FALSE(sw.log_file);
  // The file is one argument, its letters and spaces kept; an empty one is the default file.
  sw = parse({u"/Log=\"C:\\Kay\u0131t lar\\kur.log\"", u"/D=C:\\A", u"B"});
  EXPECT_TRUE(sw.log);
  EXPECT_EQ(sw.log_file, folder("C:\\Kay\u0131t lar\\kur.log"));
  EXPECT_EQ(sw.dir, folder("C:\\A B"));
  sw = parse({u"/LOG=", u"/LOG=\"\""});
  EXPECT_TRUE(sw.log);
  EXPECT_FALSE(sw.log_file);
  EXPECT_FALSE(parse({u"/LOGS"}).log);
  // After "/D=" it is part of the folder, as every switch is.
  sw = parse({u"/D=C:\\A", u"/LOG=C:\\x.log"});
  EXPECT_FALSE(sw.log);
  EXPECT_EQ(sw.dir, folder("C:\\A /LOG=C:\\x.log"));
}

// What another process of the run is given: the run started again reads back
// every switch as this one was given; the uninstaller's copy only the
// uninstall, its folder, silence and the log, in the order it reads them.
TEST(Switches, ContinuationsCarryTheirSwitches) {
  const std::u16string odd_folder = u"C:\\Apps\\K\xD800z dir\\";
  const Switches run = parse({u"/S", u"/P", u"/UPDATE", u"/R", u"/NS", u"/LOG=C:\\Logs\\k.log",
                              u"/LANG=de", u"/INSTDIR=" + odd_folder, u"/ARGS", u"--x", u"/S", u"b c"});
  const auto again = continuation_arguments(run, Continuation::same_run);
  const Switches read = parse_switches(again);
  EXPECT_TRUE(read.silent && read.passive && read.update && read.restart && read.no_shortcut && read.log);
  EXPECT_FALSE(read.uninstall || read.relaunched);
  EXPECT_EQ(read.dir, run.dir);
  EXPECT_EQ(read.log_file, run.log_file);
  EXPECT_EQ(read.app_args, run.app_args);
  EXPECT_EQ(read.language, "de");

  Switches uninstall = run;
  uninstall.uninstall = uninstall.relaunched = true;
  EXPECT_EQ(continuation_arguments(uninstall, Continuation::uninstaller_copy),
            (std::vector<std::u16string>{u"/UNINSTALL", u"/RELAUNCHED", u"/INSTDIR=" + odd_folder, u"/S",
                                         u"/LOG=C:\\Logs\\k.log", u"/LANG=de"}));
  Switches window = uninstall;
  window.silent = false;
  window.log_file.reset();
  EXPECT_EQ(continuation_arguments(window, Continuation::uninstaller_copy),
            (std::vector<std::u16string>{u"/UNINSTALL", u"/RELAUNCHED", u"/INSTDIR=" + odd_folder, u"/LOG",
                                         u"/LANG=de"}));
}

}  // namespace
}  // namespace ks
