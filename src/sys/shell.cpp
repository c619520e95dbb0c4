#include "sys/shell.h"

#include <windows.h>
#include <shellapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "core/texts.h"
#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/process.h"
#include "sys/wide.h"

namespace ks {

Language choose_language() {
  constexpr LANGID kTurkish = 0x1F;
  return (GetUserDefaultUILanguage() & 0x3FF) == kTurkish ? Language::turkish : Language::english;
}

std::expected<Path, std::string> known_folder(KnownFolder folder) {
  static const KNOWNFOLDERID* const kIds[] = {&FOLDERID_LocalAppData, &FOLDERID_RoamingAppData, &FOLDERID_Programs,
                                               &FOLDERID_Desktop};
  PWSTR raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(*kIds[static_cast<int>(folder)], 0, nullptr, &raw);
  unique_cotaskmem<wchar_t> owned(raw);
  if (FAILED(hr)) return std::unexpected(known_folder_not_found(hresult_text(hr)));
  return Path(std::wstring(raw));
}

std::expected<void, std::string> launch_program(const Path& program,
                                                std::span<const std::string> args) {
  std::vector<std::u16string> wide_args;
  for (const auto& arg : args) wide_args.push_back(to_utf16(arg));
  const ProcessLaunch launch{program, command_line_for(program, wide_args), program.parent_path()};
  auto started = start_process(launch);
  if (!started) return std::unexpected(path_error(display(program), started.error()));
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
