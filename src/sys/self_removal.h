#pragma once
#include <filesystem>
#include <optional>
#include <vector>

namespace ks {

// A hidden command interpreter deletes the files and the folder a few seconds
// after this process has ended. Failures are not reported.
void schedule_self_removal(const std::optional<std::filesystem::path>& folder,
                           const std::vector<std::filesystem::path>& files);

}  // namespace ks
