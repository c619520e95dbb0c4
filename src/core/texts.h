#pragma once
// The texts the native side shows itself, one table per language (the page
// has its own; the failures' are in failure_texts.cpp). The start-up and
// window texts below the tables are Turkish; they take their fill-ins as text.
#include <string>
#include <string_view>

#include "core/language.h"

namespace ks {

struct NativeTexts {
  std::string_view message_box_caption;
  std::string_view runtime_missing;
  std::string_view folder_dialog_title;
  std::string_view folder_not_writable;
  // The page or its browser ended after the window was shown.
  std::string_view window_stopped;
};

[[nodiscard]] const NativeTexts& texts(Language language);

// The answer to "/?" and "/HELP": every switch in one line, then the exit statuses.
[[nodiscard]] std::string_view help_text(Language language);

// The setup window's title for the product inside it, by its name in that language:
// "Korvena Reza Zavivedi", "Korvena Dazed Setup".
[[nodiscard]] std::string setup_title(Language language, std::string_view product_name);

// A link in a data folder that leads outside it and cannot be removed as a link.
[[nodiscard]] std::string data_link_left(std::string_view path);

// The payload.

// The log the command line asked for: `reason` is a system error text.
[[nodiscard]] std::string log_not_created(Language language, std::string_view file, std::string_view reason);

// The uninstaller's temporary copy.
[[nodiscard]] std::string uninstaller_not_prepared(std::string_view error);
[[nodiscard]] std::string uninstaller_not_started(std::string_view error);

// The window and the web-view runtime.
[[nodiscard]] std::string window_not_opened(std::string_view error);
[[nodiscard]] std::string runtime_folder_not_registered();
[[nodiscard]] std::string runtime_not_loaded(std::string_view dll, std::string_view error);
[[nodiscard]] std::string not_a_runtime(std::string_view dll, std::string_view error);
[[nodiscard]] std::string web_view_environment_failed(std::string_view error);
[[nodiscard]] std::string web_view_not_created(std::string_view error);
[[nodiscard]] std::string web_view_page_not_connected(std::string_view error);
[[nodiscard]] std::string web_view_bridge_not_added(std::string_view error);
[[nodiscard]] std::string web_view_page_not_opened(std::string_view error);
// The runtime's processes and the page after the start: `status` is the runtime's web error status.
[[nodiscard]] std::string web_view_browser_ended();
[[nodiscard]] std::string web_view_page_ended();
[[nodiscard]] std::string web_view_page_not_loaded(std::string_view status);
[[nodiscard]] std::string web_view_page_not_ready(std::string_view seconds);
[[nodiscard]] std::string web_view_message_not_sent(std::string_view error);

}  // namespace ks
