#include "sys/shell.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "core/command_line.h"
#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/process.h"
#include "sys/wide.h"

namespace ks {

std::expected<std::filesystem::path, std::string> known_folder(KnownFolder folder) {
  static constexpr GUID kIds[] = {
      {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}},  // LocalAppData
      {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}},  // RoamingAppData
      {0xA77F5D77, 0x2E2B, 0x44C3, {0xA6, 0xA2, 0xAB, 0xA6, 0x01, 0x05, 0x4A, 0x51}},  // Programs
      {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}},  // Desktop
  };
  PWSTR raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(kIds[static_cast<int>(folder)], 0, nullptr, &raw);
  unique_cotaskmem<wchar_t> owned(raw);
  if (FAILED(hr)) return std::unexpected("Windows klasörü bulunamadı: " + hresult_text(hr));
  return std::filesystem::path(std::wstring(raw));
}

std::expected<void, std::string> launch_program(const std::filesystem::path& program,
                                                std::span<const std::string> args) {
  std::vector<std::u16string> wide_args;
  for (const auto& arg : args) wide_args.push_back(to_utf16(arg));
  const std::wstring& exe = program.native();
  const std::u16string line16 = build_command_line(std::u16string(exe.begin(), exe.end()), wide_args);
  std::wstring line(line16.begin(), line16.end());

  const NullStdHandles null_stdio;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  null_stdio.attach(startup);

  const std::filesystem::path folder = program.parent_path();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info))
    return std::unexpected(display(program) + ": " + last_os_error_text());
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {};
}

void show_error_box(std::string_view caption, std::string_view text) {
  MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(caption).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

bool is_web_address(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

void open_url(std::string_view url) {
  if (!is_web_address(url)) return;
  ShellExecuteW(nullptr, L"open", to_wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace ks
