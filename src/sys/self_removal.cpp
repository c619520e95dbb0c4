#include "sys/self_removal.h"

#include <windows.h>

#include <map>
#include <string>

#include "core/wide.h"
#include "sys/handle.h"
#include "sys/process.h"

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

// Tries after the first, each two seconds after the one before.
constexpr int kRetries = 15;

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
  // A first try after two seconds, then another every two seconds while the
  // path is still there: the web view's browser processes may hold its files
  // for a while after this process has gone.
  const std::wstring pause = L"\"%KS_PING%\" -n 3 127.0.0.1 >nul";
  std::wstring command = pause;
  const auto remove = [&](const std::wstring& name, const wchar_t* action) {
    const std::wstring path = L"\"%" + name + L"%\"";
    const std::wstring once = std::wstring(action) + L" " + path;
    command += L" & " + once;
    // Each test in a group of its own: the interpreter takes whatever follows an "if" on the line as its body.
    for (int retry = 0; retry < kRetries; ++retry)
      command += L" & (if exist " + path + L" (" + pause + L" & " + once + L"))";
  };
  for (size_t i = 0; i < files.size(); ++i) {
    // Narrow digits widened: the wide formatter would link a printf of its own.
    const std::wstring name = L"KS_REMOVE_" + to_wide(std::to_string(i + 1));
    env[name] = files[i].native();
    remove(name, L"del /f /q");
  }
  if (folder) {
    env[L"KS_REMOVE_DIR"] = folder->native();
    remove(L"KS_REMOVE_DIR", how == FolderRemoval::with_contents ? L"rmdir /s /q" : L"rmdir /q");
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
