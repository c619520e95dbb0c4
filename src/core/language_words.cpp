/*
 * Finds the words for a language, from files packed in by a vendor or from the setup's own
 * compressed ones. Packed files are split once at start-up and kept in Added, as corrections of
 * listed languages or as languages beyond the list; they take precedence. The setup's own are
 * decoded under a lock when first asked for. The words are views into text that their Decoded
 * owns, so each one lives behind a unique_ptr and stays put.
 */
#include <memory>
#include <mutex>
#include <string>

#include "core/compressed_text.h"
#include "core/language_files.h"

namespace ks {
namespace {

// The file decoded and its texts found; the views point into `text`.
struct Decoded {
  std::string text;
  LanguageWords words;
};

// The texts of a decoded file found; none when it is not in the form ks-texts writes.
std::unique_ptr<Decoded> split(std::string file) {
  auto decoded = std::make_unique<Decoded>();
  std::string& text = decoded->text;
  // Moved to its final place before any view is taken: a short string keeps its characters inside
  // itself, so moving it later would leave the views dangling.
  text = std::move(file);
  std::array<std::string_view, kLanguageFileTexts> parts;
  std::size_t at = 0;
  for (std::string_view& part : parts) {
    const std::size_t end = text.find('\0', at);
    // Checked at build time: a damaged image gives another language's words rather than a crash.
    if (end == std::string::npos) return nullptr;
    part = std::string_view(text).substr(at, end - at);
    at = end + 1;
  }
  LanguageWords& words = decoded->words;
  words.native = {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
  words.help = parts[6];
  words.title = parts[7];
  words.right_to_left = parts[8] == "rtl";
  // Nine fixed texts come first, so the action with value 12 finds its words in parts[21].
  for (std::size_t i = 0; i < kActionCount; ++i) words.failures[i] = parts[9 + i];
  words.page = std::string_view(text).substr(at);
  return decoded;
}

std::unique_ptr<Decoded> decode(const CompressedLanguageFile& file) {
  auto text = decompressed({file.size, file.compressed});
  return text ? split(std::move(*text)) : nullptr;
}

// The page's part starts with its code: {"code":"sv",...
std::string_view code_of(const Decoded& decoded) {
  constexpr std::string_view start = "{\"code\":\"";
  const std::string_view page = decoded.words.page;
  if (!page.starts_with(start)) return {};
  const std::string_view rest = page.substr(start.size());
  return rest.substr(0, rest.find('"'));
}

bool same_code(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Written once at start-up, before any other thread runs; read only afterwards.
struct Added {
  ByLanguage<std::unique_ptr<Decoded>> corrected;
  std::vector<std::unique_ptr<Decoded>> beyond;  // Language values from kLanguageCount on
};
Added& added() {
  static Added languages;
  return languages;
}

}  // namespace

void add_packed_languages(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    auto decoded = split(file);
    if (!decoded) continue;
    const std::string_view code = code_of(*decoded);
    if (code.empty()) continue;
    // A second correction of the same language replaces the first, while a second file for an
    // added language is dropped. The limit keeps `Language` values within their one byte: the
    // highest given out is 254.
    if (const auto ours = language_of_code(code)) added().corrected[index_of(*ours)] = std::move(decoded);
    else if (!find_language(code) && kLanguageCount + added().beyond.size() < 255) added().beyond.push_back(std::move(decoded));
  }
}

std::string_view added_language_code(std::size_t index) {
  const auto& beyond = added().beyond;
  return index >= kLanguageCount && index - kLanguageCount < beyond.size() ? code_of(*beyond[index - kLanguageCount])
                                                                           : language_code(Language::english);
}

std::optional<Language> find_language(std::string_view code) {
  if (const auto ours = language_of_code(code)) return ours;
  const auto& beyond = added().beyond;
  for (std::size_t i = 0; i < beyond.size(); ++i)
    if (same_code(code_of(*beyond[i]), code)) return static_cast<Language>(kLanguageCount + i);
  return std::nullopt;
}

std::optional<Language> added_language_for_locale(std::string_view locale) {
  const std::string_view first = locale.substr(0, locale.find('-'));
  // The full locale goes first, so for "pt-PT" an added "pt-PT" wins over an added "pt", whatever
  // their order.
  for (const std::string_view wanted : {locale, first}) {
    const auto& beyond = added().beyond;
    for (std::size_t i = 0; i < beyond.size(); ++i)
      if (same_code(code_of(*beyond[i]), wanted)) return static_cast<Language>(kLanguageCount + i);
  }
  return std::nullopt;
}

const LanguageWords& language_words(Language language) {
  const auto& beyond = added().beyond;
  if (index_of(language) >= kLanguageCount) {
    const std::size_t at = index_of(language) - kLanguageCount;
    if (at < beyond.size()) return beyond[at]->words;
    // A value that belongs to no language goes on as English, and so still gets a corrected
    // English.
    language = Language::english;
  }
  // Read without the lock, which holds only because Added no longer changes once threads run.
  if (const auto& corrected = added().corrected[index_of(language)]) return corrected->words;
  static std::mutex lock;
  static ByLanguage<std::unique_ptr<Decoded>> decoded;
  static const LanguageWords none{};
  std::lock_guard held(lock);
  // A file that fails to decode leaves its slot empty: English is tried next, then the empty
  // words. A filled slot is never replaced, so the reference outlives the lock.
  for (const Language wanted : {language, Language::english}) {
    auto& slot = decoded[index_of(wanted)];
    if (!slot) slot = decode(compressed_language_files()[index_of(wanted)]);
    if (slot) return slot->words;
  }
  return none;
}

}  // namespace ks
