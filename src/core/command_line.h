#pragma once
// Building command lines that the system's own argument splitting
// (CommandLineToArgvW and the C runtime) takes apart into exactly the given texts.
#include <span>
#include <string>

namespace ks {

// One argument, quoted only when it needs it (empty, or holding a space or tab).
std::u16string quote_argument(std::u16string_view arg);
// The program path is always quoted; the arguments as quote_argument does.
std::u16string build_command_line(std::u16string_view program, std::span<const std::u16string> args);

}  // namespace ks
