/*
 * Builds the registry keys and folder paths that the check and the loader search, without testing
 * that they exist. The key lists are built on first use and then shared by reference; the folder
 * list is made anew from the environment on each call.
 */
#include "main/window/webview2/runtime_places.h"

#include "core/wide.h"
#include "sys/process.h"

namespace ks::webview2 {
namespace {

// The runtime's identity in the update service's keys.
constexpr wchar_t kClientGuid[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kUpdateService[] = L"Microsoft\\EdgeUpdate\\";

}  // namespace

const std::vector<RegistryPlace>& client_keys() {
  static const std::wstring client = std::wstring(kUpdateService) + L"Clients\\" + kClientGuid;
  // The path itself spells out the 32-bit branch, so no view flag is needed.
  static const std::vector<RegistryPlace> places = {
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\" + client, 0},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\" + client, 0},
      {HKEY_CURRENT_USER, L"Software\\" + client, 0},
  };
  return places;
}

const std::vector<RegistryPlace>& client_state_keys() {
  static const std::wstring state = L"Software\\" + std::wstring(kUpdateService) + L"ClientState\\" + kClientGuid;
  // Here the flag picks the 32-bit branch, so the path omits WOW6432Node.
  static const std::vector<RegistryPlace> places = {
      {HKEY_LOCAL_MACHINE, state, KEY_WOW64_32KEY},
      {HKEY_CURRENT_USER, state, KEY_WOW64_32KEY},
  };
  return places;
}

std::vector<Path> application_folders() {
  std::vector<Path> folders;
  // The order ranks them: the loader tries each usable version under the first before the
  // second's, even a newer one.
  for (const wchar_t* variable : {L"ProgramFiles(x86)", L"ProgramFiles"})
    if (const auto root = environment_variable(variable))
      folders.push_back(join(Path(*root), "Microsoft\\EdgeWebView\\Application"));
  return folders;
}

Path browser_exe_in(const Path& version_folder) { return join(version_folder, "msedgewebview2.exe"); }

Path runtime_dll_in(const Path& version_folder) {
  return join(version_folder, "EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

}  // namespace ks::webview2
