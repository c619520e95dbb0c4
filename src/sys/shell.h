#pragma once
// Small shell services: the user's known folders, starting a program, the
// error box and opening a web page.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/path.h"
#include "core/texts.h"

namespace ks {

// Turkish when the user's UI language is Turkish (any region), else English.
// The language "/LANG=" names (`asked`, may be empty) when the setup has it, else the user's.
[[nodiscard]] Language choose_language(std::string_view asked);

enum class KnownFolder { local_app_data, roaming_app_data, programs, desktop };

enum class FolderLookup {
  create,  // made when it is missing, as the shell does: a place to write to
  as_named,  // neither made nor checked: a redirected folder may be unreachable, and holds nothing to remove then
};

[[nodiscard]] std::expected<Path, Failure> known_folder(KnownFolder folder, FolderLookup lookup = FolderLookup::create);

// Every folder of the shell and the system the user's account has (Desktop,
// Documents, the profile, the application-data roots, the Start menu folders,
// the temporary folder, ...), as far as the system names them.
[[nodiscard]] std::vector<Path> shell_folders();

// Starts the program in its own folder and does not wait for it.
[[nodiscard]] std::expected<void, Failure> launch_program(const Path& program,
                                                std::span<const std::string> args);

// The message-box style of a language's reading order: Arabic reads from the right.
[[nodiscard]] unsigned message_box_reading(Language lang);

void show_error_box(std::string_view caption, std::string_view text, Language lang);

// Opens only web addresses ("https://" or "http://", case-sensitive); anything else is ignored.
void open_url(std::string_view url);
bool is_web_address(std::string_view url);

}  // namespace ks
