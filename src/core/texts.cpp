#include "core/texts.h"

#include "core/language_files.h"

namespace ks {

const NativeTexts& texts(Language language) { return language_words(language).native; }

std::string help_text(Language language) {
  const std::string_view help = language_words(language).help;
  if (!right_to_left(language)) return std::string(help);
  // Each switch ("/S", "/LOG=FILE") an isolated left-to-right run, wherever it stands.
  const auto ends_switch = [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || c == ' ' || c == '\t' || c == '\n' || c == ')' || c == ';' ||
           c == ',';
  };
  std::string shown;
  for (std::size_t i = 0; i < help.size();) {
    const bool starts = help[i] == '/' && (i == 0 || help[i - 1] == ' ' || help[i - 1] == '\n' || help[i - 1] == '(' ||
                                           help[i - 1] == '\t');
    if (!starts) {
      shown += help[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < help.size() && !ends_switch(help[end])) ++end;
    shown += "\u2066";
    shown += help.substr(i, end - i);
    shown += "\u2069";
    i = end;
  }
  return shown;
}

bool right_to_left(Language language) { return language_words(language).right_to_left; }

std::string setup_title(Language language, std::string_view product_name) {
  const std::string_view pattern = language_words(language).title;
  std::string title(pattern);
  // A function of the name, so that a name holding "{name}" stays as it is.
  if (const auto at = pattern.find("{name}"); at != std::string_view::npos) title.replace(at, 6, product_name);
  return title;
}

std::string_view failure_template(Action action, Language language) {
  return language_words(language).failures[static_cast<std::size_t>(action)];
}

}  // namespace ks
