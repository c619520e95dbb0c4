/*
 * Checks lower-casing, UTF conversion and trimming against fixed pairs, then that
 * build_command_line quotes arguments so that Windows splits them back unchanged. For the round
 * trip, split_like_windows plays the system's part: it walks the line once, gathers one argument
 * at a time and resolves backslashes and quotes together.
 */
#include <gtest/gtest.h>

#include "core/command_line.h"
#include "core/text.h"

namespace ks {
namespace {

TEST(Text, FullLowerCaseMapping) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Program Files\\X.EXE", "c:\\program files\\x.exe"},
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                  // İ -> i + combining dot above
      {"I\xC4\xB1", "i\xC4\xB1"},                               // dotless ı stays
      {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                 // ΟΣ -> ος (final sigma)
      {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},                 // ΣΟ -> σο
      {"\xCE\xA3", "\xCF\x83"},                                 // a lone Σ is not final
      {"\xC3\x84\xC3\x96\xC3\x9C \xC3\x87\xC5\x9E\xC4\x9E", "\xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA7\xC5\x9F\xC4\x9F"},
      {"RUNNING", "running"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(to_lower_full(in), want) << in;
}

TEST(Text, Utf16ConversionsReplaceIllFormedUnits) {
  // The expected literal is split before the b because b is a hex digit and would be read as part
  // of the \xBD escape.
  EXPECT_EQ(to_utf8(std::u16string{u'a', char16_t(0xDC00), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(to_utf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(to_utf16("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));
  EXPECT_EQ(to_utf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(Text, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space("\u00A0\t x y \u3000\n"), "x y");
  EXPECT_EQ(trim_white_space("\u200B x"), "\u200B x");  // zero-width space is not white space
  EXPECT_EQ(trim_char("\"\"a\"b\"", '"'), "a\"b");
  EXPECT_EQ(trim_char("\"\"", '"'), "");
}

// The system's splitting rules, as CommandLineToArgvW applies them after the program name.
std::vector<std::u16string> split_like_windows(std::u16string_view line) {
  std::vector<std::u16string> out;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    std::u16string arg;
    bool in_quotes = false;
    while (i < line.size() && (in_quotes || (line[i] != u' ' && line[i] != u'\t'))) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
      if (i < line.size() && line[i] == u'"') {
        // Backslashes are special only before a quote: each pair gives one, and an odd one left
        // over makes the quote literal. Three and a quote give one backslash and a quote.
        arg.append(slashes / 2, u'\\');
        if (slashes % 2) {
          arg += u'"';
          ++i;
          continue;
        }
        // Inside quotes a doubled quote stands for one literal quote, and quoting stays on.
        if (in_quotes && i + 1 < line.size() && line[i + 1] == u'"') {
          arg += u'"';
          i += 2;
          continue;
        }
        in_quotes = !in_quotes;
        ++i;
        continue;
      }
      arg.append(slashes, u'\\');
      if (i < line.size() && (in_quotes || (line[i] != u' ' && line[i] != u'\t'))) arg += line[i++];
    }
    out.push_back(arg);
  }
  return out;
}

TEST(CommandLine, QuotedArgumentsRoundTrip) {
  const std::vector<std::u16string> args = {
      u"plain", u"", u"two words", u"tab\there", u"say \"hi\"", u"\"", u"a\\\"b", u"trailing\\",
      u"with space\\", u"with space\\\\", u"\\\\server\\share", u"C:\\Program Files\\", u"back\\\\\"quote",
  };
  const auto line = build_command_line(u"C:\\x y\\prog.exe", args);
  ASSERT_TRUE(line.starts_with(u"\"C:\\x y\\prog.exe\" "));
  // The first quote followed by a space closes the program name, since the space inside C:\x y
  // follows a letter; the split starts after those two characters.
  EXPECT_EQ(split_like_windows(line.substr(line.find(u"\" ") + 2)), args);
}

}  // namespace
}  // namespace ks
