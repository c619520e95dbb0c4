/*
 * Checks the words the setup shows and the words it logs. A Failure holds an action, a subject and
 * an optional system cause; user_text turns it into a sentence in the screen's language, while
 * log_text gives an English line with the cause's code, and log_line adds the time. Other tests
 * cover the description of switches and exit statuses, the choice of language from a Windows
 * LANGID, and the text tables, where each language must have the same fill-ins. Expected texts are
 * mostly compared whole, so a change of wording has to be made here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/failure.h"
#include "core/log_text.h"
#include "core/text.h"
#include "core/texts.h"
#include "payload/container.h"

namespace ks {
namespace {

TEST(LogText, OneEventIsOneTimedLine) {
  // The time is in seconds with three decimals, padded on the left to 11 characters so that the
  // texts line up, and two spaces follow. A negative time is shown as zero.
  EXPECT_EQ(log_line(std::chrono::milliseconds(1234), "kuruldu"), "      1.234  kuruldu\r\n");
  EXPECT_EQ(log_line(std::chrono::milliseconds(-5), "x"), "      0.000  x\r\n");
  // A system message ending in a line break stays on its line.
  EXPECT_EQ(log_line(std::chrono::milliseconds(61001), "a\r\nb\n"), "     61.001  a  b \r\n");
}

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, surrogates or code points past U+10FFFF.
bool is_utf8(std::string_view text) {
  // There is no step in the loop's head: i moves on by the length of the sequence just checked, so
  // it always stands on a lead byte.
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 110 for two bytes, 1110 for three, 11110 for
    // four. 0xE2 >> 4 is 14, so three. A stray continuation byte gets 0 and is refused.
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (!length || i + length > text.size()) return false;
    // Keeps only the lead byte's payload: the mask is 0x1F for two bytes, 0x0F for three and 0x07
    // for four.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Six more bits from each continuation byte: C4 B1 gives 4, then 4 << 6 | 0x31 = 0x131.
      c = c << 6 | (next & 0x3F);
    }
    // The smallest code point that needs each length, indexed by the length; entry 0 is never
    // reached. C0 AF decodes to 0x2F, below 0x80, and so is overlong. ED A0 80 gives the surrogate
    // 0xD800, and F4 90 80 80 gives 0x110000, past the last code point.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Follows a parse error the whole way into the log: parse_manifest, a Failure, log_text, log_line.
// Only the encoding of the line is checked, not its wording, since raw bytes quoted from the
// manifest would make the line invalid UTF-8.
TEST(LogText, ADamagedManifestReachesTheLogAsUtf8) {
  // The JSON reader's error quotes the bytes it stopped at: overlong, cut,
  // surrogate and stray bytes, each at the place the reader stops.
  const std::string manifests[] = {
      "{\"name\": \"Korvena \xC3\x28 Reza\"}",
      "{\"name\": \"\xFF\xFE\"}",
      "{\"name\": \"\xED\xA0\x80\"}",
      "{\"name\": \"\xC0\xAF\"}",
      "{\"name\": \"\xE2\x82",
      "{\"name\xF4\x90\x80\x80\": 1}",
      "\xEF\xBB\xBF\xFF{}",
  };
  for (const std::string& manifest : manifests) {
    // PrintToString escapes the bytes, so a failing case stays readable in the test's output.
    SCOPED_TRACE(testing::PrintToString(manifest));
    const auto parsed = parse_manifest(manifest);
    ASSERT_FALSE(parsed);
    const Failure damaged{Action::damaged_setup_file, parsed.error(), {}};
    const std::string line = log_line(std::chrono::milliseconds(5), log_text(damaged));
    EXPECT_TRUE(is_utf8(line)) << line;
  }
}

TEST(LogText, SwitchesAsTheSetupUnderstoodThem) {
  Switches none;
  EXPECT_EQ(describe_switches(none), "(no switches)");
  Switches all;
  all.silent = all.update = all.restart = all.uninstall = true;
  all.log = true;
  all.log_file = Path(L"C:\\Kay\u0131tlar\\k.log");
  all.dir = Path(L"C:\\A B");
  all.app_args = {"bir iki", ""};
  // The switches come out in a fixed form, with paths and arguments in quotes. The wide character
  // U+0131 has to arrive as the UTF-8 bytes C4 B1, and the empty last argument still shows as a
  // pair of quotes, so the number of arguments can be seen.
  EXPECT_EQ(describe_switches(all),
            "/S /UPDATE /R /UNINSTALL /LOG=\"C:\\Kay\xC4\xB1tlar\\k.log\" /D=\"C:\\A B\" /ARGS \"bir iki\" \"\"");
}

TEST(LogText, ExitStatusesSayWhatTheyMean) {
  EXPECT_EQ(describe_exit_status(ExitStatus::ok), "0 (the job is done)");
  EXPECT_TRUE(describe_exit_status(ExitStatus::failed).starts_with("1 (failed"));
  // Each part is padded with zeros to a fixed width: day 4 becomes 04 and 9:05:07 becomes 090507.
  EXPECT_EQ(default_log_file_name("Korvena Reza", {2026, 12, 4, 9, 5, 7}), "Korvena Reza-20261204-090507.log");
}

// The user's text made from a failure is the catalogue's, byte for byte; the
// log's line says the same in English with the code.
TEST(Failures, UserTextAndLogLineFromOneValue) {
  // A cause carries the system's words twice: first in the user's language, for the Turkish text,
  // then in English, for the log.
  const SystemCause denied{SystemCause::Kind::win32, 5, "Erişim engellendi.", "Access is denied."};
  const std::string path = "C:\\Kullanıcılar\\K\\Korvena Reza\\korvena-zari.exe";
  // The place of the subject varies with the action. write_registry leaves the path out of the
  // user's text altogether, yet the log line checked below still ends with path and cause.
  const std::pair<Action, std::string> cases[] = {
      {Action::create_folder, path + " oluşturulamadı (Erişim engellendi. (os error 5))."},
      {Action::write_file, path + " yazılamadı (Erişim engellendi. (os error 5))."},
      {Action::replace_file,
       path + " yazılamadı (Erişim engellendi. (os error 5)). Uygulama açıksa kapatıp tekrar deneyin."},
      {Action::delete_file, path + " silinemedi (Erişim engellendi. (os error 5))."},
      {Action::delete_data, "Veriler silinemedi (" + path + "): Erişim engellendi. (os error 5)"},
      {Action::create_shortcut, "Kısayol oluşturulamadı (" + path + "): Erişim engellendi. (os error 5)"},
      {Action::write_registry, "Kayıt defterine yazılamadı (Erişim engellendi. (os error 5))."},
      {Action::find_known_folder, "Windows klasörü bulunamadı: " + path + ": Erişim engellendi. (os error 5)"},
      {Action::read_held, path + " başka bir program tarafından açık tutuluyor; okunamadı (Erişim engellendi. (os "
                                 "error 5)). Biraz sonra tekrar deneyin."},
  };
  for (const auto& [action, text] : cases) {
    const Failure failure{action, path, denied};
    EXPECT_EQ(user_text(failure, ks::Language::turkish), text);
    EXPECT_TRUE(log_text(failure).ends_with(path + ": Windows error 5 (0x00000005): Access is denied."))
        << log_text(failure);
  }
  // Failures without a system cause: the catalogue's own text, and an English line without a code.
  const std::tuple<Action, std::string, std::string> uncaused[] = {
      {Action::verify_unpacked, "Kurulum dosyası bozuk ya da eksik indirilmiş. Lütfen siteden yeniden indirin.", "the unpacked file is not the one the manifest names: "},
      {Action::close_app, "Uygulama kapatılamadı.", "the application did not close: "},
      {Action::install_dir_not_full_path, "Kurulum klasörü tam bir yol değil: " + path, "install folder refused: not a full path: "},
      {Action::install_dir_too_long, "Kurulum klasörünün yolu çok uzun: " + path + ". Daha kısa bir yol seçin.", "install folder refused: a file in it would be"},
      {Action::install_dir_is_shell_folder,
       "Windows'un kendi klasörüne kurulamaz: " + path + ". Uygulama için ayrı bir klasör seçin.", "install folder refused: a known folder"},
      {Action::foreign_uninstaller, path + " başka bir uygulamaya ait; bu klasöre kurulamaz.", "install folder refused: the uninstaller is another"},
      {Action::job_forbids_leaving,
       "Uygulama kapatılmadı: kurulum, uygulamayla birlikte kapanacak biçimde başlatıldı. "
       "Uygulamayı kapatıp kurulumu yeniden çalıştırın.",
       "the application was not closed: this setup runs in its job"},
  };
  for (const auto& [action, text, english] : uncaused) {
    const Failure failure{action, path, {}};
    EXPECT_EQ(user_text(failure, ks::Language::turkish), text);
    EXPECT_TRUE(log_text(failure).starts_with(english)) << log_text(failure);
    // With no cause there must be no trace of one, such as a code of zero. The test can search for
    // the bare word because neither the path nor these English lines contain it.
    EXPECT_EQ(log_text(failure).find("error"), std::string::npos) << log_text(failure);
  }
  EXPECT_EQ(user_text(Failure{Action::unpack, path, denied}, ks::Language::turkish), path + ": Erişim engellendi. (os error 5)");
  EXPECT_EQ(user_text(Failure{Action::install_dir_not_given, "", {}}, ks::Language::turkish), "Kurulum klasörü belirtilmemiş.");

  // When the system has no words for a code, the code stands alone, without an empty pair of
  // brackets or a trailing colon. If only the English words are missing, the log falls back to the
  // local ones, as the last check shows.
  const SystemCause unknown{SystemCause::Kind::hresult, 0x8EEE1234, "", ""};
  EXPECT_EQ(shown_text(unknown, ks::Language::turkish), "0x8EEE1234");
  EXPECT_EQ(log_text(unknown), "HRESULT 0x8EEE1234");
  EXPECT_EQ(log_text(SystemCause{SystemCause::Kind::win32, 2, "Dosya yok.", ""}), "Windows error 2 (0x00000002): Dosya yok.");
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// Collects the fill-ins with their braces and sorts them, because languages put them in different
// orders. Repeats are kept, so a fill-in used twice in one language must be used twice in the
// other. "{subject} ({error})" gives {error}, {subject}.
std::vector<std::string> fill_ins(std::string_view words) {
  std::vector<std::string> found;
  for (std::size_t open = words.find('{'); open != std::string_view::npos; open = words.find('{', open + 1))
    found.emplace_back(words.substr(open, words.find('}', open) - open + 1));
  std::ranges::sort(found);
  return found;
}

// Every table of the native side has an entry for every language, and a
// failure's words in each take the same fill-ins as the Turkish ones.
TEST(TextTables, EveryLanguageHasEveryText) {
  for (std::size_t a = 0; a < kActionCount; ++a) {
    const auto action = static_cast<Action>(a);
    const std::string_view turkish = failure_template(action, Language::turkish);
    EXPECT_FALSE(turkish.empty()) << "failure kind " << a;
    for (std::size_t l = 0; l < kLanguageCount; ++l) {
      const std::string_view words = failure_template(action, static_cast<Language>(l));
      EXPECT_FALSE(words.empty()) << "failure kind " << a << " in " << kLanguageCodes[l];
      EXPECT_EQ(fill_ins(words), fill_ins(turkish)) << words;
    }
  }
  // Pointers to members let one loop check these fields for each language. The list is kept by
  // hand: a field added to NativeTexts is not checked until it is named here.
  constexpr std::string_view NativeTexts::*kFields[] = {
      &NativeTexts::message_box_caption, &NativeTexts::runtime_missing, &NativeTexts::folder_dialog_title,
      &NativeTexts::folder_not_writable, &NativeTexts::window_stopped,  &NativeTexts::window_not_opened};
  for (std::size_t l = 0; l < kLanguageCount; ++l) {
    const auto language = static_cast<Language>(l);
    for (const auto field : kFields) EXPECT_FALSE((texts(language).*field).empty()) << kLanguageCodes[l];
    EXPECT_FALSE(help_text(language).empty());
    // The product name is one byte long, so a longer title proves that the language adds words of
    // its own.
    EXPECT_GT(setup_title(language, "X").size(), 1u);
  }
}

// The interface language from Windows' LANGID: Turkish exactly on a Turkish
// system, whatever its region; any language the setup does not speak is English.
TEST(TextTables, LanguageFromTheUsersInterfaceLanguage) {
  // The low ten bits of a LANGID are the language and the rest is the region. 0x041F and 0x7C1F
  // both leave 0x1F, Turkish, while 0x0409 and 0x0809 both leave 9, English.
  const struct {
    std::uint16_t langid;
    Language expected;
  } cases[] = {{0x041F, Language::turkish}, {0x0409, Language::english}, {0x0809, Language::english},
               {0x0000, Language::english}, {0x7C1F, Language::turkish}};
  for (const auto& c : cases) EXPECT_EQ(language_for(c.langid), c.expected) << std::hex << c.langid;
  // 0x3FF is no language at all: whatever languages are added, it gets English.
  EXPECT_EQ(language_for(0x03FF), Language::english);
}

// The setup's own refusal as a cause: worded in the screen's language, English in the log.
TEST(Failures, OwnRefusalAsACause) {
  const std::string folder = "C:\\Kullanıcılar\\K\\AppData\\Roaming\\korvena-zari";
  const std::string link = folder + "\\Belgeler";
  // The cause is itself an action with a subject of its own, so its sentence is made in the
  // language asked for and set inside the outer one. It has no system code, hence no "os error" in
  // either text.
  const Failure left{Action::delete_data, folder, own_cause(Action::link_left, link)};
  EXPECT_EQ(user_text(left, ks::Language::turkish),
            "Veriler silinemedi (" + folder + "): " + link + " veri klasörünün dışını gösteren bir bağlantı; silinmedi.");
  EXPECT_EQ(user_text(left, Language::english),
            "Could not delete the data (" + folder + "): " + link + " leads outside the data folder; it was left.");
  EXPECT_EQ(log_text(left),
            "could not delete the data folder " + folder + ": a link that leads outside the folder is left: " + link);
}

// The uninstaller's copy and the window: Turkish as it always read, English
// on an English screen, and an English log line naming the subject and the code.
TEST(Failures, UninstallerCopyAndWindowFailures) {
  const SystemCause denied{SystemCause::Kind::win32, 5, "Erişim engellendi.", "Access is denied."};
  const SystemCause failed{SystemCause::Kind::hresult, 0x80004005, "Belirtilmemiş hata", "Unspecified error"};
  const std::string copy = "C:\\Temp\\korvena-stok-kaldir-42.exe";
  const std::string dll = "C:\\EdgeWebView\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  // Each failure is checked in all three wordings. A Win32 code is shown to the user in decimal as
  // "os error 5", an HRESULT in hex. The subject need not be a path: load_page carries a status
  // and page_not_ready the seconds waited. The uninstaller's user texts leave out the path, which
  // the log keeps.
  const struct {
    Failure failure;
    std::string turkish, english, log;
  } cases[] = {
      {{Action::prepare_uninstaller, copy, denied},
       "Kaldırıcı hazırlanamadı: Erişim engellendi. (os error 5)",
       "The uninstaller could not be prepared: Access is denied. (os error 5)",
       "could not copy the uninstaller to " + copy + ": Windows error 5 (0x00000005): Access is denied."},
      {{Action::start_uninstaller, copy, denied},
       "Kaldırıcı başlatılamadı: Erişim engellendi. (os error 5)",
       "The uninstaller could not be started: Access is denied. (os error 5)",
       "could not start the uninstaller's copy " + copy + ": Windows error 5 (0x00000005): Access is denied."},
      {{Action::runtime_not_registered, ""},
       "Microsoft Edge WebView2 çalışma ortamının klasörü kayıtlı değil",
       "The Microsoft Edge WebView2 runtime's folder is not registered",
       "no WebView2 runtime folder is registered or installed"},
      {{Action::not_a_runtime, dll, denied},
       dll + " bir WebView2 çalışma ortamı değil (Erişim engellendi. (os error 5))",
       dll + " is not a WebView2 runtime (Access is denied. (os error 5))",
       "not a WebView2 runtime (no entry point): " + dll + ": Windows error 5 (0x00000005): Access is denied."},
      {{Action::create_web_view, "", failed},
       "WebView2 görünümü oluşturulamadı: Belirtilmemiş hata (0x80004005)",
       "Could not create the WebView2 view: Unspecified error (0x80004005)",
       "could not create the WebView2 controller or view: HRESULT 0x80004005: Unspecified error"},
      {{Action::load_page, "12"},
       "WebView2 sayfası yüklenemedi (hata durumu 12)",
       "Could not load the WebView2 page (error status 12)",
       "the page did not load, web error status 12"},
      {{Action::page_not_ready, "60"},
       "WebView2 sayfası 60 saniye içinde hazır olmadı",
       "The WebView2 page was not ready within 60 seconds",
       "the page was not ready within 60 seconds"},
      {{Action::browser_ended, ""},
       "WebView2 tarayıcı süreci sona erdi", "The WebView2 browser process ended", "the WebView2 browser process ended"},
      // The box of a window run whose log cannot be made: the system's words in the box's language.
      {{Action::create_log, "C:\\Logs", denied},
       "Günlük dosyası oluşturulamadı: C:\\Logs (Erişim engellendi. (os error 5)). Kurulum günlüksüz devam ediyor.",
       "The log file could not be created: C:\\Logs (Access is denied. (os error 5)). Setup goes on without a log.",
       "could not create the log file C:\\Logs: Windows error 5 (0x00000005): Access is denied."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(user_text(c.failure, ks::Language::turkish), c.turkish);
    EXPECT_EQ(user_text(c.failure, Language::english), c.english);
    EXPECT_EQ(log_text(c.failure), c.log);
  }
  EXPECT_EQ(texts(Language::turkish).window_not_opened, "kurulum penceresi açılamadı: ");
}

// An English screen words a failure in English, with the system's English cause.
TEST(TextTables, EnglishFailureOnAnEnglishScreen) {
  const SystemCause denied{SystemCause::Kind::win32, 5, "Erişim engellendi.", "Access is denied."};
  const std::string path = "C:\\Kullanıcılar\\K\\Korvena Reza\\korvena-zari.exe";
  EXPECT_EQ(user_text(Failure{Action::replace_file, path, denied}, Language::english),
            "Could not write " + path + " (Access is denied. (os error 5)). If the app is open, close it and try again.");
  // The two numbers after the empty cause are the size found and the size expected, in that order;
  // swapped, the sentence would claim the opposite.
  EXPECT_EQ(user_text(Failure{Action::installed_file_changed, path, {}, 10, 7500000}, Language::turkish),
            path + " yerleştirildikten sonra okunamadı (boyutu 10 bayt, olması gereken 7500000 bayt). "
                   "Bir güvenlik programı dosyayı karantinaya almış olabilir.");
  // The subject may be empty here because this wording has no place for it.
  EXPECT_EQ(user_text(Failure{Action::close_app, "", {}}, Language::english), "The app could not be closed.");
}

}  // namespace
}  // namespace ks
