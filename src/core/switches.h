#pragma once
// The setup program's command line, parsed once at start-up.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/path.h"

namespace ks {

struct Switches {
  std::vector<std::string> app_args;  // after "/ARGS", for the installed application
  std::optional<Path> dir;            // "/D=" or "/INSTDIR=", its units as given
  bool silent = false;
  bool passive = false;
  bool update = false;
  bool restart = false;
  bool no_shortcut = false;
  bool uninstall = false;
  bool relaunched = false;
  bool help = false;             // "/?" or "/HELP": show the switches and do nothing else
  bool log = false;              // "/LOG" or "/LOG=FILE": write a log of the run
  std::optional<Path> log_file;  // "/LOG=FILE"; without it the log goes to the temporary folder
  std::string language;          // "/LANG=CODE" as given; empty: the user's own language
};

// `args` is the command line split by the system's rules, without the program name.
Switches parse_switches(std::span<const std::u16string> args);

// Another process that goes on with this run, and so the switches it is given.
enum class Continuation : unsigned char {
  same_run,          // the run started again outside a job: every switch
  uninstaller_copy,  // the uninstaller's temporary copy: the uninstall, its folder, how to run and report
};

// The arguments that give that process its switches, as the command line
// names them and in the order it reads them ("/ARGS" and what follows last);
// the folder and the log file as their own units (full paths by then).
std::vector<std::u16string> continuation_arguments(const Switches& switches, Continuation to);

}  // namespace ks
