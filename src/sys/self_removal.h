#pragma once
#include <optional>
#include <vector>

#include "core/path.h"

namespace ks {

// A hidden command interpreter deletes the files and the folder a few seconds
// after this process has ended. Failures are not reported.
enum class FolderRemoval {
  with_contents,  // a folder of this process's own making
  only_if_empty,  // a folder that may hold the user's files
};

void schedule_self_removal(const std::optional<Path>& folder,
                           const std::vector<Path>& files,
                           FolderRemoval how = FolderRemoval::with_contents);

}  // namespace ks
