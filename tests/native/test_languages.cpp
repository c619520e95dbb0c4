// The fifteen languages: which one a run speaks (the user's interface language, "/LANG="),
// and that each language's decoded words are complete, with English's fill-ins.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/failure.h"
#include "core/language_files.h"
#include "core/switches.h"
#include "core/text.h"
#include "core/texts.h"
#include "language_file.h"

namespace ks {
namespace {

TEST(Languages, TheUsersInterfaceLanguageWithItsRegionWhereItMatters) {
  const struct {
    std::uint16_t langid;
    Language expected;
  } cases[] = {
      {0x041F, Language::turkish},     {0x0409, Language::english},  {0x0809, Language::english},
      {0x0407, Language::german},      {0x0C07, Language::german},   {0x040C, Language::french},
      {0x0C0C, Language::french},      {0x0C0A, Language::spanish},  {0x080A, Language::spanish},
      {0x0410, Language::italian},     {0x0413, Language::dutch},    {0x0813, Language::dutch},
      {0x0415, Language::polish},      {0x0419, Language::russian},  {0x0422, Language::ukrainian},
      {0x0411, Language::japanese},    {0x0412, Language::korean},   {0x0401, Language::arabic},
      {0x0C01, Language::arabic},      {0x3801, Language::arabic},
      // Every Portuguese is Brazil's.
      {0x0416, Language::portuguese_brazil}, {0x0816, Language::portuguese_brazil},
      // Simplified Chinese: China, Singapore and the script itself; the traditional script's regions get English.
      {0x0804, Language::chinese_simplified}, {0x1004, Language::chinese_simplified},
      {0x0004, Language::chinese_simplified}, {0x0404, Language::english}, {0x0C04, Language::english},
      {0x1404, Language::english},     {0x7C04, Language::english},
      // Languages the setup lacks, and no language at all.
      {0x041D, Language::english},     {0x040D, Language::english},  {0x0000, Language::english},
      {0x03FF, Language::english},
  };
  for (const auto& c : cases) EXPECT_EQ(language_for(c.langid), c.expected) << std::hex << c.langid;
}

TEST(Languages, LangSwitchNamesAnyOfOurCodesInAnyCase) {
  const struct {
    const char16_t* argument;
    std::string given;
    Language expected;  // on a Turkish system
  } cases[] = {
      {u"/LANG=de", "de", Language::german},          {u"/lang=DE", "DE", Language::german},
      {u"/LANG=pt-br", "pt-br", Language::portuguese_brazil}, {u"/LANG=\"zh-CN\"", "zh-CN", Language::chinese_simplified},
      {u"/LANG=ar", "ar", Language::arabic},           {u"/LANG=en", "en", Language::english},
      // A code the setup lacks, a region it does not keep apart, or nothing: the user's language.
      {u"/LANG=sv", "sv", Language::turkish},          {u"/LANG=de-AT", "de-AT", Language::turkish},
      {u"/LANG=", "", Language::turkish},              {u"/LANGUAGE=de", "", Language::turkish},
  };
  for (const auto& c : cases) {
    const std::u16string argument = c.argument;
    const Switches switches = parse_switches(std::span(&argument, 1));
    EXPECT_EQ(switches.language, c.given) << to_utf8(argument);
    EXPECT_EQ(run_language(switches.language, 0x041F), c.expected) << to_utf8(argument);
  }
  // One argument, anywhere before "/D=".
  const std::u16string line[] = {u"/S", u"/LANG=ja", u"/D=C:\\Program Files\\X"};
  const Switches switches = parse_switches(line);
  EXPECT_TRUE(switches.silent);
  EXPECT_EQ(run_language(switches.language, 0x0409), Language::japanese);
  ASSERT_TRUE(switches.dir);
}

std::set<std::string> fill_ins_of(std::string_view text) { return ks_tools::fill_ins(std::string(text)); }

// The words the setup decodes at run time, not the files: a table shifted or cut by the build
// would show here as a fill-in in the wrong place.
TEST(Languages, EveryLanguageHasEveryTextWithEnglishsFillIns) {
  const LanguageWords& english = language_words(Language::english);
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    const auto lang = static_cast<Language>(i);
    const LanguageWords& own = language_words(lang);
    const std::string code(language_code(lang));
    for (const std::string_view text : {own.native.message_box_caption, own.native.runtime_missing,
                                        own.native.folder_dialog_title, own.native.folder_not_writable,
                                        own.native.window_stopped, own.native.window_not_opened, own.help})
      EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(own.native.message_box_caption, lang == Language::turkish ? "Korvena Reza" : "Korvena Dazed") << code;
    EXPECT_NE(own.help.find("\n/LANG="), std::string_view::npos) << code;
    EXPECT_EQ(fill_ins_of(own.title), std::set<std::string>{"name"}) << code;
    for (std::size_t k = 0; k < kActionCount; ++k) {
      EXPECT_FALSE(own.failures[k].empty()) << code << " failure " << k;
      EXPECT_EQ(fill_ins_of(own.failures[k]), fill_ins_of(english.failures[k])) << code << " failure " << k;
    }
    EXPECT_EQ(own.right_to_left, lang == Language::arabic) << code;
    EXPECT_NE(own.page.find("\"code\":\"" + code + "\""), std::string_view::npos) << code;
    // The title is the product's name and the language's own word for a setup.
    EXPECT_NE(setup_title(lang, "Defter").find("Defter"), std::string::npos) << code;
  }
  EXPECT_EQ(setup_title(Language::turkish, "Korvena Reza"), "Korvena Reza Zavivedi");
  EXPECT_EQ(setup_title(Language::english, "Korvena Dazed"), "Korvena Dazed Setup");
}

// In a right-to-left sentence the path keeps its own order: an isolated left-to-right run.
TEST(Languages, ArabicIsolatesThePathInItsSentence) {
  const std::string path = "C:\\Users\\A\\AppData\\Local\\Korvena Reza\\korvena-zari.exe";
  const Failure failure{Action::write_file, path, {SystemCause::Kind::none, 0, "disk full", {}}};
  const std::string arabic = user_text(failure, Language::arabic);
  EXPECT_NE(arabic.find("\u2066" + path + "\u2069"), std::string::npos) << arabic;
  // The system's words keep their own direction, English or Arabic.
  EXPECT_NE(arabic.find("\u2068disk full\u2069"), std::string::npos) << arabic;
  EXPECT_EQ(user_text(failure, Language::german).find("\u2066"), std::string::npos);
  EXPECT_EQ(user_text(failure, Language::english), "Could not write " + path + " (disk full).");
}

// A message box that reads from the right would show "/S" as "S/": each
// switch is its own left-to-right run, at a line's start or inside a sentence.
TEST(Languages, ArabicHelpKeepsEachSwitchLeftToRight) {
  const std::string arabic = help_text(Language::arabic);
  for (const std::string_view run : {"\n\u2066/S\u2069\t", "\n\u2066/LANG=CODE\u2069\t", "\n\u2066/?\u2069 ",
                                     " \u2066/HELP\u2069\t", " \u2066/S\u2069)", " \u2066/D=\u2069\n"})
    EXPECT_NE(arabic.find(run), std::string::npos) << run;
  EXPECT_EQ(arabic.find("\n/"), std::string::npos) << arabic;
  EXPECT_EQ(arabic.find(" /"), std::string::npos) << arabic;
  const std::string english = help_text(Language::english);
  EXPECT_EQ(english.find("\u2066"), std::string::npos);
  EXPECT_NE(english.find("\n/S\tsilent"), std::string::npos) << english;
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The build's check of a language file: each fault is refused with the key that has it.
TEST(Languages, AFileThatDiffersFromEnglishIsRefusedNamingTheKey) {
  const std::string root = KS_SOURCE_DIR;
  const ks_tools::LanguageReference reference{ks_tools::ordered_json::parse(read(root + "/texts/en.json")),
                                              ks_tools::failure_kinds_of(read(root + "/src/core/failure.h"))};
  const auto german = ks_tools::ordered_json::parse(read(root + "/texts/de.json"));
  EXPECT_EQ(ks_tools::language_fault(german, reference), std::nullopt);
  using Change = void (*)(ks_tools::ordered_json&);
  const std::pair<Change, std::string> cases[] = {
      {[](auto& f) { f["failures"].erase("create_folder"); }, "failures.create_folder: missing"},
      {[](auto& f) { f["failures"]["write_file"] = "{subject} ist nicht beschreibbar."; },
       "failures.write_file: fill-ins {subject}, English has {error}, {subject}"},
      {[](auto& f) { f["failures"]["no_such_kind"] = "x"; }, "failures.no_such_kind: not a kind of failure"},
      {[](auto& f) { f["page"]["doneSub"].erase("withDesktop"); }, "page.doneSub.withDesktop: missing"},
      {[](auto& f) { f["page"]["newerSub"] = "Neuer: {version}"; }, "page.newerSub: fill-ins {version}, English has {v}"},
      {[](auto& f) { f["page"]["openApp"] = "{name:genitive} öffnen"; },
       "page.openApp: the form {name:genitive} is not one the setup makes (only {name:accusative})"},
      {[](auto& f) { f["native"]["window_stopped"] = 3; }, "native.window_stopped: must be a text"},
      {[](auto& f) { f["title"] = "Setup"; }, "title: fill-ins none, English has {name}"},
      {[](auto& f) { f["code"] = "Deutsch"; }, "code: \"Deutsch\" is not a language code such as \"de\" or \"pt-BR\""},
      {[](auto& f) { f["extra"] = "x"; }, "extra: not a member of a language file"},
      {[](auto& f) { f["help"] = std::regex_replace(f["help"].template get<std::string>(), std::regex("/NS\t"), "/NX\t"); },
       "help: line 5 (\"/NX\tes wird keine Verknüpfung erstellt, geändert oder entfernt\") must start as English's (\"/NS\", then a tab)"},
  };
  for (const auto& [change, fault] : cases) {
    auto file = german;
    change(file);
    EXPECT_EQ(ks_tools::language_fault(file, reference).value_or("(accepted)"), fault);
  }
}

}  // namespace
}  // namespace ks
