#pragma once
// The second half of installing a tree: the staged files renamed in with a
// way back (each old file set aside, not deleted), the record committed, then
// the old copies removed. A run killed at any moment is reversed or finished
// by the next run of the setup or of the uninstaller.
#include <expected>
#include <optional>

#include "core/failure.h"
#include "ops/tree_places.h"
#include "ops/tree_staging.h"
#include "payload/install_record.h"

namespace ks {

// Finishes or reverses what an interrupted run left, then reads the record.
// Nothing when the folder has none. Error: a file that could not be put back.
[[nodiscard]] std::expected<std::optional<InstallRecord>, Failure> repair_and_read_record(const TreePlaces& places);

// Writes the plan's record as the pending one, before the first staged file.
[[nodiscard]] std::expected<void, Failure> write_pending(const TreePlaces& places, const TreePlan& plan);

// Takes away every staged file, the folders made and the pending record: the
// old version stays as it was.
void discard_staged(const TreePlaces& places, const TreePlan& plan);

// Renames every staged file over its target and the files that go aside, then
// commits the record. A rename that still fails after the wait puts every
// file back and returns its failure: the old version is whole.
[[nodiscard]] std::expected<void, Failure> swap_tree(const TreePlaces& places, const TreePlan& plan);

}  // namespace ks
