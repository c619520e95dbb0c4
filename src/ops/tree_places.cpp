/*
 * Turns the payload's slash-separated names into Windows paths under the install folder, for the
 * staging, swap and uninstall steps to share.
 */
#include "ops/tree_places.h"

#include <algorithm>

#include "core/wide.h"

namespace ks {

Path tree_path_in(const Path& dir, std::string_view relative) {
  std::string windows(relative);
  std::ranges::replace(windows, '/', '\\');
  return join(dir, windows);
}

FilePlace file_place(const Path& dir, std::string_view relative) {
  const std::string name(relative);
  // Both suffixes follow the whole name, so the three paths share a folder and a swap is a plain
  // rename within it.
  return {tree_path_in(dir, name), tree_path_in(dir, name + std::string(kStagedSuffix)),
          tree_path_in(dir, name + std::string(kAsideSuffix))};
}

TreePlaces::TreePlaces(const Payload& payload, const Path& dir) : TreePlaces(dir) {
  files.reserve(payload.files.size());
  for (const TreeFile& file : payload.files) files.push_back(file_place(dir, file.path));
}

TreePlaces::TreePlaces(const Path& dir)
    : dir(dir),
      uninstaller(file_place(dir, kUninstallerName)),
      record(join(dir, kRecordName)),
      pending(join(dir, std::string(kRecordName) + std::string(kStagedSuffix))),
      partial(join(dir, std::string(kRecordName) + ".part")) {}

std::size_t TreePlaces::longest() const {
  // A target, like the record, is shorter than its own suffixed siblings, so measuring those is
  // enough.
  std::size_t most = std::max({uninstaller.staged.native().size(), pending.native().size(), partial.native().size()});
  for (const FilePlace& place : files) most = std::max({most, place.staged.native().size(), place.aside.native().size()});
  return most;
}

}  // namespace ks
