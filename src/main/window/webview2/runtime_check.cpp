/*
 * Looks for a WebView2 runtime and stops at the first sign of one. A registry value alone is
 * enough, so a true answer does not prove that the browser's files are there.
 */
#include "main/window/webview2/runtime_check.h"

#include "core/wide.h"
#include "sys/files.h"
#include "sys/registry.h"
#include "sys/shell.h"

namespace ks::webview2 {
namespace {

constexpr char kRuntimeDownloadPage[] = "https://developer.microsoft.com/microsoft-edge/webview2/";

// A version folder directly inside an Application folder holding the browser executable.
bool runtime_folder_present(const Path& application) {
  // The folder's name is not parsed, so a version the loader would reject as too old still counts
  // here.
  for (const auto& version : subfolders(application))
    if (is_file(browser_exe_in(version))) return true;
  return false;
}

}  // namespace

bool client_key_present(const RegistryPlace& place) {
  const unique_hkey key = open_key_for_reading(place.root, place.path, place.view);
  if (!key) return false;
  const auto version = read_string_value(key.get(), L"pv");
  return version && !version->empty() && *version != "0.0.0.0";
}

bool check_runtime() {
  for (const auto& place : client_keys())
    if (client_key_present(place)) return true;
  for (const auto& application : application_folders())
    if (runtime_folder_present(application)) return true;
  return false;
}

ExitStatus prompt_missing_runtime(Language lang, std::string_view caption) {
  const int answer = MessageBoxW(nullptr, to_wide(texts(lang).runtime_missing).c_str(), to_wide(caption).c_str(),
                                 MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND | message_box_reading(lang));
  // MessageBoxW returns 0 when it fails, which opens no page either.
  if (answer == IDYES) open_url(kRuntimeDownloadPage);
  return ExitStatus::runtime_missing;
}

}  // namespace ks::webview2
