#pragma once
// Starts the WebView2 runtime installed on the machine without the vendor's
// loader library: finds the runtime's browser DLL and asks it for an environment.
#include <expected>
#include <functional>
#include <string>

#include "core/failure.h"
#include "core/path.h"
#include "main/window/webview2/webview2.h"

namespace ks::webview2 {

// The runtime's own DLL ("...\EBWebView\x64\EmbeddedBrowserWebView.dll"): of
// the machine-wide registration, else the user's, else the newest version under
// Program Files; the first of these whose DLL exists. Folders whose name is not
// a usable four-part version are skipped.
[[nodiscard]] std::expected<Path, Failure> find_runtime_dll();

using EnvironmentCreated = std::function<void(HRESULT result, ICoreWebView2Environment* environment)>;

// Asks the runtime for an environment whose profile lives in `user_data_folder`;
// `created` receives the answer on this thread's message loop. The one retry
// policy: a failure that may pass, whether of the start itself or reported in
// its answer, is tried again, up to three attempts in all; `created` then
// has the last answer. Error: why no runtime could be asked, or a start that failed at once.
[[nodiscard]] std::expected<void, Failure> create_environment(const Path& user_data_folder,
                                                              EnvironmentCreated created);

}  // namespace ks::webview2
