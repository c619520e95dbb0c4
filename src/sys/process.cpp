#include "sys/process.h"

#include <shellapi.h>

#include <array>

#include "core/command_line.h"

#include "sys/error_text.h"

namespace ks {

std::expected<Path, SystemCause> running_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::unexpected(last_os_cause());
    if (n < buffer.size()) {
      buffer.resize(n);
      return Path(buffer);
    }
    buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
  }
}

std::expected<Path, SystemCause> temporary_folder() {
  // GetTempPath2W exists from Windows 11 on; older systems have only GetTempPathW.
  using TempPathFn = DWORD(WINAPI*)(DWORD, LPWSTR);
  auto get_temp_path = reinterpret_cast<TempPathFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
  if (!get_temp_path) get_temp_path = GetTempPathW;
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = get_temp_path(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return std::unexpected(last_os_cause());
  return Path(std::wstring(buffer, length));
}

std::expected<Path, std::string> system_folder() {
  wchar_t buffer[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return std::unexpected(last_os_error_text());
  return Path(std::wstring(buffer, length));
}

std::optional<std::wstring> environment_variable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  while (true) {
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::nullopt;
    // On success `length` leaves out the NUL. A value of 300 units first reports 301, and the
    // second pass returns 300, which is below the new size of 301. Looping also covers a value
    // that grows between the calls.
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // too small: `length` counts the terminating NUL
  }
}

std::vector<std::u16string> command_line_arguments() {
  int count = 0;
  // The pointer array and its strings are one block, freed together, so each argument is copied
  // out before the owner goes. A null result gives an empty list.
  const unique_localmem<wchar_t*> argv(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::u16string> args;
  for (int i = 1; argv && i < count; ++i) {
    const std::wstring arg(argv.get()[i]);
    args.emplace_back(arg.begin(), arg.end());
  }
  return args;
}

std::wstring command_line_for(const Path& program, std::span<const std::u16string> args) {
  const std::wstring& name = program.native();
  const std::u16string line = build_command_line(std::u16string(name.begin(), name.end()), args);
  return std::wstring(line.begin(), line.end());
}

std::expected<ProcessHandles, SystemCause> start_process(const ProcessLaunch& launch) {
  // Three inheritable handles for the child's standard streams, closed here once it has its own.
  std::array<unique_handle, 3> streams;
  if (launch.std_streams == StdStreams::null_device) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    streams[0] = unique_handle(
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    streams[1] = unique_handle(
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  } else {
    // Duplicates are the only way a redirected handle of ours reaches the child.
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (size_t i = 0; i < streams.size(); ++i) {
      const HANDLE own = GetStdHandle(ids[i]);
      HANDLE duplicate = nullptr;
      if (own && own != INVALID_HANDLE_VALUE &&
          DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &duplicate, 0, TRUE, DUPLICATE_SAME_ACCESS))
        streams[i].reset(duplicate);
    }
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams[0].get();
  startup.hStdOutput = streams[1].get();
  startup.hStdError = launch.std_streams == StdStreams::null_device ? streams[1].get() : streams[2].get();

  std::wstring line = launch.command_line;  // CreateProcessW may write into it
  std::optional<std::wstring> environment = launch.environment;
  DWORD flags = launch.flags;
  if (environment) flags |= CREATE_UNICODE_ENVIRONMENT;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(launch.program.c_str(), line.data(), nullptr, nullptr, TRUE,
                      flags, environment ? environment->data() : nullptr,
                      launch.working_folder.empty() ? nullptr : launch.working_folder.c_str(), &startup, &info))
    return std::unexpected(last_os_cause());
  return own_process(info);
}

}  // namespace ks
