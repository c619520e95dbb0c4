#include "sys/process.h"

#include <shellapi.h>

#include "sys/error_text.h"

namespace ks {

std::expected<std::filesystem::path, std::string> running_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::unexpected(last_os_error_text());
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
  }
}

std::expected<std::filesystem::path, std::string> temporary_folder() {
  // GetTempPath2W exists from Windows 11 on; older systems have only GetTempPathW.
  using TempPathFn = DWORD(WINAPI*)(DWORD, LPWSTR);
  auto get_temp_path = reinterpret_cast<TempPathFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
  if (!get_temp_path) get_temp_path = GetTempPathW;
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = get_temp_path(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return std::unexpected(last_os_error_text());
  return std::filesystem::path(std::wstring(buffer, length));
}

std::vector<std::u16string> command_line_arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::u16string> args;
  for (int i = 1; argv && i < count; ++i) {
    const std::wstring arg(argv[i]);
    args.emplace_back(arg.begin(), arg.end());
  }
  if (argv) LocalFree(argv);
  return args;
}

NullStdHandles::NullStdHandles() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  input_ = own_handle(
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  output_ = own_handle(
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

void NullStdHandles::attach(STARTUPINFOW& startup) const {
  startup.dwFlags |= STARTF_USESTDHANDLES;
  startup.hStdInput = input_.get();
  startup.hStdOutput = output_.get();
  startup.hStdError = output_.get();
}

}  // namespace ks
