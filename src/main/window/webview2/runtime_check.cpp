#include "main/runtime_check.h"

#include <optional>
#include <string>

#include "core/path.h"
#include "sys/files.h"
#include "sys/process.h"
#include "sys/registry.h"
#include "sys/shell.h"
#include "sys/wide.h"

namespace ks {
namespace {

constexpr wchar_t kClientKeyPath[] = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr char kRuntimeDownloadPage[] = "https://developer.microsoft.com/microsoft-edge/webview2/";

// A version folder directly inside the Application folder holding the browser executable.
bool runtime_folder_present(const wchar_t* variable) {
  const auto root = environment_variable(variable);
  if (!root) return false;
  const Path application = join(Path(*root), "Microsoft\\EdgeWebView\\Application");
  for (const auto& version : subfolders(application))
    if (is_file(join(version, "msedgewebview2.exe"))) return true;
  return false;
}

}  // namespace

bool client_key_present(HKEY root, const std::wstring& key_path) {
  const unique_hkey key = open_key_for_reading(root, key_path);
  if (!key) return false;
  const auto version = read_string_value(key.get(), L"pv");
  return version && !version->empty() && *version != "0.0.0.0";
}

bool check_webview_runtime() {
  const std::wstring client = kClientKeyPath;
  if (client_key_present(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\" + client)) return true;
  if (client_key_present(HKEY_LOCAL_MACHINE, L"SOFTWARE\\" + client)) return true;
  if (client_key_present(HKEY_CURRENT_USER, L"Software\\" + client)) return true;
  return runtime_folder_present(L"ProgramFiles(x86)") || runtime_folder_present(L"ProgramFiles");
}

ExitStatus prompt_missing_runtime(Language lang) {
  const NativeTexts& text = texts(lang);
  const int answer = MessageBoxW(nullptr, to_wide(text.runtime_missing).c_str(), to_wide(text.message_box_caption).c_str(),
                                 MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND);
  if (answer == IDYES) open_url(kRuntimeDownloadPage);
  return ExitStatus::runtime_missing;
}

}  // namespace ks
