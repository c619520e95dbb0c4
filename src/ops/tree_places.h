#pragma once
// Every path of a tree's installation, computed once per run from the
// install folder: each file's target, its staged copy and its old copy set
// aside, the folders, the record and its pending and partial siblings.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/path.h"
#include "payload/container.h"

namespace ks {

// Programs without long-path support open nothing of this many characters or more.
inline constexpr std::size_t kTreePathLimit = 260;

struct FilePlace {
  Path target;
  Path staged;  // ".yeni": the new file, written and verified before the swap
  Path aside;   // ".eski": the old file, kept until the swap is done
};

// The install folder joined with a tree path ("bin/a.dll").
[[nodiscard]] Path tree_path_in(const Path& dir, std::string_view relative);
[[nodiscard]] FilePlace file_place(const Path& dir, std::string_view relative);

struct TreePlaces {
  Path dir;
  std::vector<FilePlace> files;  // in the order of the payload's files
  FilePlace uninstaller;
  Path record, pending, partial;  // the record, the pending one, a record being written

  explicit TreePlaces(const Path& dir);  // the folder's own files alone, no tree's
  TreePlaces(const Payload& payload, const Path& dir);
  // The most UTF-16 units of any path the install opens.
  [[nodiscard]] std::size_t longest() const;
};

}  // namespace ks
