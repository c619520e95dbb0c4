#pragma once
// The first half of installing a tree: what happens to each file, decided
// before anything is written, and every new file staged beside its target and
// verified, the uninstaller among them. Nothing installed changes here.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/path.h"
#include "core/progress.h"
#include "ops/tree_places.h"
#include "payload/container.h"
#include "payload/install_record.h"

namespace ks {

struct TreePlan {
  std::vector<bool> write;  // per file of the payload: staged anew, else unchanged and left alone
  bool stage_uninstaller = true;  // false: the running setup is the uninstaller itself
  std::vector<std::string> removed;  // files of the old record the tree lacks, still the setup's own
  std::vector<std::string> made;     // folders of the tree that are not there yet
  // The new record as the swap will leave it, with what the swap sets aside
  // and adds (the uninstaller's entry is filled in once it is staged).
  InstallRecord record;
};

// Reads the old files it has to (the ones that may go are hashed). Logs every
// file the user changed or added that stays.
[[nodiscard]] TreePlan plan_tree(const Payload& payload, const TreePlaces& places,
                                 const std::optional<InstallRecord>& old, bool stage_uninstaller);

// Whether `file` is still exactly what the setup wrote there. Error: it could
// not be read (held by another program past the wait).
[[nodiscard]] std::expected<bool, SystemCause> is_setups_own(const Path& file, const RecordedFile& recorded);

// Makes the plan's folders and stages every file it writes; the uninstaller's
// digest goes into the plan's record. On failure the staged files are gone.
[[nodiscard]] std::expected<void, Failure> stage_tree(const Payload& payload, const TreePlaces& places, TreePlan& plan,
                                                      const Path& setup_exe, const ProgressSink& progress);

}  // namespace ks
