#pragma once
#include <string_view>

namespace ks {

bool check_webview_runtime();
// Tells the user the runtime is missing and offers its download page; returns
// the exit status (always 3).
int prompt_missing_runtime(std::string_view lang);

}  // namespace ks
