#include "core/switches.h"

#include "core/text.h"

namespace ks {

namespace {

// Taken from the argument's own units: a name that holds an unpaired surrogate
// (the file system allows it) must reach the file calls as it was given.
Path path_of(std::u16string_view units) { return Path(std::wstring(units.begin(), units.end())); }

}  // namespace

Switches parse_switches(std::span<const std::u16string> args) {
  Switches sw;
  const std::pair<const char*, bool Switches::*> flags[] = {
      {"/S", &Switches::silent},         {"/P", &Switches::passive},     {"/R", &Switches::restart},
      {"/NS", &Switches::no_shortcut},   {"/UPDATE", &Switches::update}, {"/UNINSTALL", &Switches::uninstall},
      {"/RELAUNCHED", &Switches::relaunched}, {"/?", &Switches::help},     {"/HELP", &Switches::help},
      {"/LOG", &Switches::log},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::u16string_view own = args[i];
    const std::string match = ascii_upper(to_utf8(own));

    bool was_flag = false;
    for (const auto& [name, field] : flags) {
      if (match == name) {
        sw.*field = true;
        was_flag = true;
        break;
      }
    }
    if (was_flag) continue;

    if (match == "/ARGS") {
      for (size_t k = i + 1; k < args.size(); ++k) sw.app_args.push_back(to_utf8(args[k]));
      break;
    }
    if (match.starts_with("/D=")) {
      // A folder with spaces may arrive unquoted and split: the rest of the
      // line is the folder.
      std::u16string line(own.substr(3));
      for (size_t k = i + 1; k < args.size(); ++k) (line += u' ') += args[k];
      const std::u16string_view folder = trim_char(trim_white_space(line), u'"');
      if (!folder.empty()) sw.dir = path_of(folder);
      break;
    }
    if (match.starts_with("/LOG=")) {
      // One argument, like "/INSTDIR=": it may come anywhere before "/D=".
      sw.log = true;
      const std::u16string_view file = trim_char(own.substr(5), u'"');
      if (!file.empty()) sw.log_file = path_of(file);
      continue;
    }
    if (match.starts_with("/LANG=")) {
      // One argument; a code the setup lacks is told in the log and leaves the user's language.
      sw.language = to_utf8(trim_char(own.substr(6), u'"'));
      continue;
    }
    if (match.starts_with("/INSTDIR=")) {
      // Empty, like an empty "/D=", is no folder: never the working folder.
      const std::u16string_view folder = trim_char(own.substr(9), u'"');
      if (!folder.empty()) sw.dir = path_of(folder);
    }
  }
  return sw;
}

std::vector<std::u16string> continuation_arguments(const Switches& switches, Continuation to) {
  // Which switch each process is given. The copy is told where the
  // installation is and that it is the copy; what it is to do beyond the
  // uninstall ("/P", "/UPDATE", "/R", "/NS", "/ARGS") is not its business.
  struct Forwarded {
    const char16_t* name;
    bool Switches::*flag;
    bool to_copy;
  };
  static constexpr Forwarded kFlags[] = {
      {u"/UNINSTALL", &Switches::uninstall, true}, {u"/RELAUNCHED", &Switches::relaunched, true},
      {u"/S", &Switches::silent, true},            {u"/P", &Switches::passive, false},
      {u"/UPDATE", &Switches::update, false},      {u"/R", &Switches::restart, false},
      {u"/NS", &Switches::no_shortcut, false},
  };
  const bool copy = to == Continuation::uninstaller_copy;
  const auto units = [](const Path& path) { return std::u16string(path.native().begin(), path.native().end()); };
  std::vector<std::u16string> args;
  for (const Forwarded& row : kFlags) {
    if (switches.*row.flag && (row.to_copy || !copy)) args.emplace_back(row.name);
    // The folder right after the two that make the copy: one argument, unlike "/D=".
    if (row.flag == &Switches::relaunched && switches.dir) args.push_back(u"/INSTDIR=" + units(*switches.dir));
  }
  // The same log: every process of the run appends to one file.
  if (switches.log_file)
    args.push_back(u"/LOG=" + units(*switches.log_file));
  else if (switches.log)
    args.emplace_back(u"/LOG");
  // The same language as the process that continues it.
  if (!switches.language.empty()) args.push_back(u"/LANG=" + to_utf16(switches.language));
  if (!copy && !switches.app_args.empty()) {
    args.emplace_back(u"/ARGS");
    for (const std::string& arg : switches.app_args) args.push_back(to_utf16(arg));
  }
  return args;
}

}  // namespace ks
