#include "sys/self_removal.h"

#include <windows.h>

#include <map>
#include <string>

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
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return vars;
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    const std::wstring text(entry);
    // Names may start with "=" (the per-drive folders), so the separator is searched from the second unit.
    const size_t eq = text.find(L'=', 1);
    if (eq != std::wstring::npos) vars[text.substr(0, eq)] = text.substr(eq + 1);
  }
  FreeEnvironmentStringsW(block);
  return vars;
}

std::wstring environment_block(const Environment& vars) {
  std::wstring block;
  for (const auto& [name, value] : vars) block += name + L'=' + value + L'\0';
  block += L'\0';
  return block;
}

}  // namespace

void schedule_self_removal(const std::optional<std::filesystem::path>& folder,
                           const std::vector<std::filesystem::path>& files) {
  if (!folder && files.empty()) return;

  // The interpreter expands %NAME% even between double quotes, so a path is
  // never written into the command: each one travels in a variable of the
  // child's environment and the command names the variable. An expanded value
  // is not parsed again for "%", and inside quotes "&" and "^" stay literal.
  Environment env = current_environment();
  std::wstring command = L"ping -n 4 127.0.0.1 >nul";
  for (size_t i = 0; i < files.size(); ++i) {
    const std::wstring name = L"KS_REMOVE_" + std::to_wstring(i + 1);
    env[name] = files[i].native();
    command += L" & del /f /q \"%" + name + L"%\"";
  }
  if (folder) {
    env[L"KS_REMOVE_DIR"] = folder->native();
    command += L" & rmdir /s /q \"%KS_REMOVE_DIR%\"";
  }
  std::wstring block = environment_block(env);
  std::wstring line = L"cmd.exe /d /s /c \"" + command + L"\"";

  const NullStdHandles null_stdio;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  null_stdio.attach(startup);

  PROCESS_INFORMATION info{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                     block.data(), nullptr, &startup, &info)) {
    // Not waited for: it has to outlive this process.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
}

}  // namespace ks
