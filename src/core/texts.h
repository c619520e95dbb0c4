#pragma once
// The few texts the native side shows itself, in the user's language; the
// page has its own.
#include <string>
#include <string_view>

namespace ks {

enum class Language { turkish, english };

// "tr" or "en", as the page reads it.
[[nodiscard]] std::string_view language_code(Language language);

struct NativeTexts {
  std::string_view message_box_caption;
  std::string_view window_title;
  std::string_view runtime_missing;
  std::string_view folder_dialog_title;
  std::string_view folder_not_writable;
};

[[nodiscard]] const NativeTexts& texts(Language language);

// The engine's refusals and failures; always Turkish, the page shows them unchanged.
[[nodiscard]] std::string known_folder_missing(std::string_view folder, std::string_view error);
[[nodiscard]] std::string install_dir_is_shell_folder(std::string_view dir);
[[nodiscard]] std::string install_dir_too_long(std::string_view dir);
[[nodiscard]] std::string foreign_uninstaller(std::string_view path);
[[nodiscard]] std::string data_link_left(std::string_view path);

}  // namespace ks
