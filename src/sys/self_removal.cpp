#include "sys/self_removal.h"

#include <windows.h>

#include <map>
#include <string>

#include "sys/handle.h"
#include "sys/process.h"
#include "sys/wide.h"

namespace ks {
namespace {

// Windows keeps the environment block sorted by upper-cased name.
struct NameOrder {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_LESS_THAN;
  }
};
using Environment = std::map<std::wstring, std::wstring, NameOrder>;

Environment current_environment() {
  Environment vars;
  const unique_environment_strings block(GetEnvironmentStringsW());
  if (!block) return vars;
  for (const wchar_t* entry = block.get(); *entry; entry += wcslen(entry) + 1) {
    const std::wstring text(entry);
    // Names may start with "=" (the per-drive folders), so the separator is searched from the second unit.
    const size_t eq = text.find(L'=', 1);
    if (eq != std::wstring::npos) vars[text.substr(0, eq)] = text.substr(eq + 1);
  }
  return vars;
}

std::wstring environment_block(const Environment& vars) {
  std::wstring block;
  for (const auto& [name, value] : vars) block += name + L'=' + value + L'\0';
  block += L'\0';
  return block;
}

}  // namespace

void schedule_self_removal(const std::optional<Path>& folder,
                           const std::vector<Path>& files, FolderRemoval how) {
  if (!folder && files.empty()) return;

  // The interpreter expands %NAME% even between double quotes, so a path is
  // never written into the command: each one travels in a variable of the
  // child's environment and the command names the variable. An expanded value
  // is not parsed again for "%", and inside quotes "&" and "^" stay literal.
  // Both programs by their full path in the system folder, which is also the
  // working folder: the folder this setup was started from (downloads) or the
  // temporary folder may hold a planted cmd.exe or PING.EXE.
  const auto system = system_folder();
  if (!system) return;
  Environment env = current_environment();
  env[L"KS_PING"] = join(*system, "PING.EXE").native();
  std::wstring command = L"\"%KS_PING%\" -n 4 127.0.0.1 >nul";
  for (size_t i = 0; i < files.size(); ++i) {
    // Narrow digits widened: the wide formatter would link a printf of its own.
    const std::wstring name = L"KS_REMOVE_" + to_wide(std::to_string(i + 1));
    env[name] = files[i].native();
    command += L" & del /f /q \"%" + name + L"%\"";
  }
  if (folder) {
    env[L"KS_REMOVE_DIR"] = folder->native();
    command += how == FolderRemoval::with_contents ? L" & rmdir /s /q \"%KS_REMOVE_DIR%\""
                                                   : L" & rmdir /q \"%KS_REMOVE_DIR%\"";
  }
  ProcessLaunch launch;
  launch.program = join(*system, "cmd.exe");
  launch.command_line = L"\"" + launch.program.native() + L"\" /d /s /c \"" + command + L"\"";
  launch.working_folder = *system;
  launch.environment = environment_block(env);
  launch.flags = CREATE_NO_WINDOW;
  // Not waited for: it has to outlive this process.
  (void)start_process(launch);
}

}  // namespace ks
