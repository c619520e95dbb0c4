#include "main/relaunch.h"

#include <windows.h>

#include <vector>

#include "core/texts.h"
#include "ops/locations.h"
#include "sys/error_text.h"
#include "sys/process.h"
#include "sys/wide.h"

namespace ks {

std::expected<void, std::string> relaunch_uninstaller(const Switches& switches) {
  const auto exe = running_executable_path();
  if (!exe) return std::unexpected(exe.error());

  Path install_dir;
  if (switches.dir) {
    install_dir = path_from_text(*switches.dir);
  } else if (exe->has_parent_path()) {
    install_dir = exe->parent_path();
  } else {
    return std::unexpected(install_dir_not_found());
  }

  const auto temp = temporary_folder();
  if (!temp) return std::unexpected(uninstaller_not_prepared(temp.error()));
  const Path copy =
      temporary_uninstaller_copy_path(*temp, GetCurrentProcessId());
  if (!CopyFileExW(exe->c_str(), copy.c_str(), nullptr, nullptr, nullptr, 0))
    return std::unexpected(uninstaller_not_prepared(last_os_error_text()));

  std::vector<std::u16string> args = {u"/UNINSTALL", u"/RELAUNCHED", u"/INSTDIR=" + to_utf16(display(install_dir))};
  if (switches.silent) args.push_back(u"/S");
  ProcessLaunch launch{copy, command_line_for(copy, args)};
  // The copy reports where this process would have: a script's redirection reaches it.
  launch.std_streams = StdStreams::inherited;
  auto started = start_process(launch);
  if (!started) return std::unexpected(uninstaller_not_started(started.error()));
  return {};
}

}  // namespace ks
