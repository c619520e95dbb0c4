/*
 * Finds out whether the WebView2 runtime is installed and, if not, offers its download page. The
 * check asks the registry first, under three keys, and searches the Program Files folders only
 * when none of them reports a version. Whatever cannot be read counts as not present, so no error
 * reaches the caller, just a yes or no.
 */
#include "main/runtime_check.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "main/startup.h"
#include "sys/registry.h"
#include "sys/shell.h"
#include "sys/wide.h"

namespace ks {
namespace {

// Relative on purpose: check_webview_runtime puts the SOFTWARE part for each registry view in
// front.
constexpr wchar_t kClientKeyPath[] = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr char kRuntimeDownloadPage[] = "https://developer.microsoft.com/microsoft-edge/webview2/";

// An unset variable and an empty one both give nullopt. A value of 300 characters does not fit the
// first buffer of 256, so the call returns 301; the second call then has room, returns 300 without
// the NUL, and the string is cut to that. The loop also copes with a value that grows between two
// calls.
std::optional<std::wstring> environment_variable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  while (true) {
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::nullopt;
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // too small: `length` counts the terminating NUL
  }
}

bool is_file(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A version folder directly inside the Application folder holding the browser executable.
bool runtime_folder_present(const wchar_t* variable) {
  const auto root = environment_variable(variable);
  if (!root) return false;
  const std::filesystem::path application = join(std::filesystem::path(*root), "Microsoft\\EdgeWebView\\Application");
  std::error_code error;
  // The overload with an error code does not throw when the folder is missing, which is the normal
  // case on a machine without the runtime.
  std::filesystem::directory_iterator entries(application, error);
  if (error) return false;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) break;
    // The name of the version folder is not checked; the first one that holds the executable
    // settles it.
    if (is_file(join(entries->path(), "msedgewebview2.exe"))) return true;
  }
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

int prompt_missing_runtime(std::string_view lang) {
  // Any language other than "tr" gets the English text, the same test that message_box_caption
  // makes.
  const std::string text =
      lang == "tr"
          ? "Kurulum ekranı için Microsoft Edge WebView2 gerekiyor; bu bilgisayarda bulunamadı.\n\n"
            "Microsoft'un indirme sayfası açılsın mı? Kurduktan sonra bu dosyayı yeniden çalıştırın."
          : "Setup needs Microsoft Edge WebView2, which was not found on this computer.\n\n"
            "Open Microsoft's download page? After installing it, run this file again.";
  const int answer = MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(message_box_caption(lang)).c_str(),
                                 MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND);
  if (answer == IDYES) open_url(kRuntimeDownloadPage);
  return 3;
}

}  // namespace ks
