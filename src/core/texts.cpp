#include "core/texts.h"

#include "core/language_files.h"

namespace ks {

const NativeTexts& texts(Language language) { return language_words(language).native; }

std::string_view help_text(Language language) { return language_words(language).help; }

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
