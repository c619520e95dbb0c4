#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "core/exit_status.h"
#include "core/texts.h"

namespace ks {

// Whether the WebView2 runtime is installed: its update-client keys first,
// then its folders under Program Files. Presence only; no version is compared.
bool check_webview_runtime();
// True when the key holds a usable "pv" value (a non-empty text other than "0.0.0.0").
bool client_key_present(HKEY root, const std::wstring& key_path);
// Tells the user the runtime is missing and offers its download page; returns
// the exit status, always `runtime_missing`.
ExitStatus prompt_missing_runtime(Language lang);

}  // namespace ks
