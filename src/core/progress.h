#pragma once
#include <functional>
#include <string_view>

namespace ks {

// Receives the engine's progress reports ("prepare", "files", ... with a
// fraction from 0 to 1), synchronously on the engine's own thread.
using ProgressSink = std::function<void(std::string_view step, double value)>;

inline void ignore_progress(std::string_view, double) {}

}  // namespace ks
