#pragma once
#include <windows.h>

#include <string_view>

#include "core/exit_status.h"
#include "core/texts.h"
#include "main/window/webview2/runtime_places.h"

namespace ks::webview2 {

// Whether the WebView2 runtime is installed: its update-client keys first,
// then its Application folders. Presence only; no version is compared.
bool check_runtime();
// True when the key holds a usable "pv" value (a non-empty text other than "0.0.0.0").
bool client_key_present(const RegistryPlace& place);
// Tells the user the runtime is missing and offers its download page, in a
// box titled `caption`; returns the exit status, always `runtime_missing`.
ExitStatus prompt_missing_runtime(Language lang, std::string_view caption);

}  // namespace ks::webview2
