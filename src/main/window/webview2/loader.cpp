#include "main/window/webview2/loader.h"

#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/wide.h"
#include "main/window/webview2/handler.h"
#include "main/window/webview2/runtime_places.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/registry.h"

namespace ks::webview2 {
namespace {

constexpr std::array<int, 4> kOldestUsableVersion{86, 0, 616, 0};
constexpr int kCreationAttempts = 3;

using CreateEnvironmentFunction = HRESULT(STDMETHODCALLTYPE*)(bool, int, PCWSTR, IUnknown*,
                                                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// "120.0.2210.91" → {120, 0, 2210, 91}; nothing when it is not four numbers.
std::optional<std::array<int, 4>> parse_version(std::string_view text) {
  std::array<int, 4> parts{};
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parts[i]);
    if (error != std::errc{}) return std::nullopt;
    text.remove_prefix(end - text.data());
    if (i + 1 < parts.size()) {
      if (!text.starts_with('.')) return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  return parts;
}

// A version folder the loader can use: its name is a four-part version no older than the oldest usable one.
std::optional<std::array<int, 4>> usable_version(const Path& folder) {
  const auto version = parse_version(display(folder.filename()));
  if (!version || *version < kOldestUsableVersion) return std::nullopt;
  return version;
}

// The version folder registered at `place`, when it is usable.
std::optional<Path> registered_version_folder(const RegistryPlace& place) {
  const unique_hkey key = open_key_for_reading(place.root, place.path, place.view);
  if (!key) return std::nullopt;
  auto folder_text = read_string_value(key.get(), L"EBWebView");
  if (!folder_text || folder_text->empty()) return std::nullopt;
  Path folder = path_from_text(*folder_text);
  if (!folder.has_filename()) folder = folder.parent_path();
  if (!usable_version(folder)) return std::nullopt;
  return folder;
}

// The usable version folders of a runtime installed in an Application folder, newest first.
std::vector<Path> installed_version_folders(const Path& application) {
  std::vector<std::pair<std::array<int, 4>, Path>> found;
  for (auto& folder : subfolders(application))
    if (const auto version = usable_version(folder)) found.emplace_back(*version, std::move(folder));
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Path> folders;
  for (auto& [version, folder] : found) folders.push_back(std::move(folder));
  return folders;
}

bool retryable(HRESULT result) {
  return result != HRESULT_FROM_WIN32(ERROR_INVALID_STATE) && result != E_ABORT;
}

// One request for an environment. A start that fails at once and an answer
// that reports a failure count alike against the same attempts.
struct EnvironmentRequest {
  CreateEnvironmentFunction create;
  std::wstring user_data_folder;
  EnvironmentCreated created;
  int attempts = 0;
};

bool may_try_again(const EnvironmentRequest& request, HRESULT result) {
  return FAILED(result) && retryable(result) && request.attempts < kCreationAttempts;
}

// Asks the runtime, again at once while its start fails in a way that may
// pass; the result of the last start.
HRESULT start(const std::shared_ptr<EnvironmentRequest>& request) {
  HRESULT result = E_FAIL;
  do {
    ++request->attempts;
    const auto handler = EnvironmentCompleted::make([request](HRESULT answer, ICoreWebView2Environment* environment) {
      if (!may_try_again(*request, answer)) {
        request->created(answer, environment);
      } else if (const HRESULT again = start(request); FAILED(again)) {
        request->created(again, nullptr);
      }
      return S_OK;
    });
    result = request->create(true, 0, request->user_data_folder.c_str(), nullptr, handler.Get());
  } while (may_try_again(*request, result));
  return result;
}

}  // namespace

std::expected<Path, Failure> find_runtime_dll() {
  std::vector<Path> candidates;
  for (const auto& place : client_state_keys())
    if (auto folder = registered_version_folder(place)) candidates.push_back(runtime_dll_in(*folder));
  for (const auto& application : application_folders())
    for (const auto& folder : installed_version_folders(application)) candidates.push_back(runtime_dll_in(folder));
  if (candidates.empty()) return std::unexpected(Failure{Action::runtime_not_registered, {}});
  // A stale registration must not hide a runtime that is there; with none
  // there, the first one is named in the error.
  for (const auto& dll : candidates)
    if (is_file(dll)) return dll;
  return candidates.front();
}

std::expected<void, Failure> create_environment(const Path& user_data_folder, EnvironmentCreated created) {
  auto dll_path = find_runtime_dll();
  if (!dll_path) return std::unexpected(dll_path.error());
  // Never freed: the runtime keeps threads inside it for the life of the process.
  // Its own folder for the libraries it needs, then the system folder; never ours.
  const HMODULE dll = LoadLibraryExW(dll_path->c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!dll) return std::unexpected(Failure{Action::load_runtime, display(*dll_path), last_os_cause()});
  const auto create = reinterpret_cast<CreateEnvironmentFunction>(
      reinterpret_cast<void*>(GetProcAddress(dll, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (!create) return std::unexpected(Failure{Action::not_a_runtime, display(*dll_path), last_os_cause()});

  auto request = std::make_shared<EnvironmentRequest>(create, user_data_folder.native(), std::move(created));
  if (const HRESULT result = start(request); FAILED(result))
    return std::unexpected(Failure{Action::create_web_view_environment, {}, hresult_cause(result)});
  return {};
}

}  // namespace ks::webview2
