#pragma once
// The entry point's one road from the command line to an exit status.
#include <span>
#include <string>

namespace ks {

// "tr" when the user's UI language is Turkish (any region), else "en".
std::string choose_language();
// Caption of every start-up message box.
std::string message_box_caption(std::string_view lang);

int run_startup(std::span<const std::u16string> args);

}  // namespace ks
