/*
 * Moves staged files into place so that an interruption can be undone or completed. The pending
 * record lists what is to be set aside, added and made; while it exists, repair_and_read_record
 * undoes the swap through reverse_swap. Renaming it over the installed record is the commit, after
 * which the same lists tell finish_swap what is left to clean up. Callers need write_pending
 * before staging, and swap_tree or discard_staged after it.
 */
#include "ops/tree_swap.h"

#include <windows.h>

#include <algorithm>

#include "core/wide.h"
#include "ops/record_file.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

// Puts back every file a swap set aside and takes away what it added, its
// staged files and the folders it made; `pending` names them all. Error: the
// first file that could not be put back (the pending record then stays).
std::expected<void, Failure> reverse_swap(const TreePlaces& places, const InstallRecord& pending) {
  std::optional<Failure> first;
  for (const std::string& path : pending.aside) {
    const FilePlace place = file_place(places.dir, path);
    if (!path_exists(place.aside)) continue;
    if (auto back = rename_with_retry(place.aside, place.target); !back) {
      // The loop goes on so that as many files as possible return; a repeated reversal passes over
      // those already back, as their aside copy is gone.
      if (!first) first = Failure{Action::replace_file, display(place.target), back.error()};
      continue;
    }
    log_event("put back: ", place.target);
  }
  // Must run before the staged copies are deleted: one still present is the sign that its target
  // was never renamed in.
  for (const std::string& path : pending.added) {
    const FilePlace place = file_place(places.dir, path);
    if (path_exists(place.staged)) continue;  // never renamed in: its staged copy goes below
    if (is_file(place.target) && DeleteFileW(place.target.c_str())) log_event("taken away again: ", place.target);
  }
  for (const RecordedFile& file : pending.files) DeleteFileW(file_place(places.dir, file.path).staged.c_str());
  // The uninstaller has no new entry in files until it is staged, so a pending record may name it
  // in added alone.
  for (const std::string& path : pending.added) DeleteFileW(file_place(places.dir, path).staged.c_str());
  // Backwards, so that a child listed after its parent goes first; RemoveDirectoryW refuses a
  // folder that holds anything, which keeps the user's files.
  for (auto folder = pending.made.rbegin(); folder != pending.made.rend(); ++folder)
    RemoveDirectoryW(tree_path_in(places.dir, *folder).c_str());
  if (first) return std::unexpected(*first);
  DeleteFileW(places.pending.c_str());
  return {};
}

// After the commit: the old copies go, and the folders the new version lacks
// when nothing is left in them; the record keeps what could not go yet.
void finish_swap(const TreePlaces& places, InstallRecord record) {
  std::vector<std::string> left;
  for (const std::string& path : record.aside) {
    const FilePlace place = file_place(places.dir, path);
    if (!path_exists(place.aside)) continue;
    clear_read_only(place.aside);
    if (DeleteFileW(place.aside.c_str())) continue;
    log_event("old copy left for the next run (", log_text(last_os_cause()), "): ", place.aside);
    left.push_back(path);
  }
  auto leaving = record.leaving;
  // A longer path sorts after its own prefix, so descending order puts "bin/x" before "bin".
  std::ranges::sort(leaving, std::greater<>());  // children first
  for (const std::string& folder : leaving) {
    const Path path = tree_path_in(places.dir, folder);
    if (!is_folder(path)) continue;
    if (folder_is_empty(path) == true && RemoveDirectoryW(path.c_str())) log_event("folder removed: ", path);
    else log_event("folder kept: it holds files that are not the setup's: ", path);
  }
  // Empty lists mark the installation as finished. A path left in aside, or the old lists when
  // this write fails, makes repair_and_read_record call finish_swap again.
  record.aside = std::move(left);
  record.added.clear();
  record.made.clear();
  record.leaving.clear();
  if (auto written = write_record(record, places.partial, places.record); !written)
    log_event("the record keeps its list of old copies: ", log_text(written.error()));
}

// Renames one staged file over its target, the old one set aside first.
std::expected<void, SystemCause> swap_in(const FilePlace& place, bool old_there) {
  if (old_there)
    if (auto aside = rename_with_retry(place.target, place.aside); !aside) return aside;
  // When this fails, an old file that was there is still at its aside path; swap_tree has
  // reverse_swap put it back.
  if (auto in = rename_with_retry(place.staged, place.target); !in) return in;
  log_event("renamed ", place.staged, " over ", place.target);
  return {};
}

}  // namespace

std::expected<std::optional<InstallRecord>, Failure> repair_and_read_record(const TreePlaces& places) {
  if (path_exists(places.pending)) {
    if (const auto pending = read_record(places.pending)) {
      log_event("an earlier run stopped before its files were all in place: reversing it");
      if (auto reversed = reverse_swap(places, *pending); !reversed) return std::unexpected(reversed.error());
    } else {
      DeleteFileW(places.pending.c_str());
    }
  }
  DeleteFileW(places.partial.c_str());
  auto record = read_record(places.record);
  if (record && (!record->aside.empty() || !record->added.empty() || !record->made.empty() || !record->leaving.empty())) {
    log_event("an earlier run stopped after its files were in place: finishing it");
    finish_swap(places, *record);
    // finish_swap changed its own copy, so the record is read back from disk.
    record = read_record(places.record);
  }
  return record;
}

std::expected<void, Failure> write_pending(const TreePlaces& places, const TreePlan& plan) {
  return write_record(plan.record, places.partial, places.pending);
}

void discard_staged(const TreePlaces& places, const TreePlan& plan) {
  InstallRecord nothing_swapped = plan.record;
  // An old copy that an earlier run could not delete may still lie at an aside path, and the
  // reversal would rename it over the present file.
  nothing_swapped.aside.clear();  // nothing was set aside: nothing is put back
  (void)reverse_swap(places, nothing_swapped);
}

std::expected<void, Failure> swap_tree(const TreePlaces& places, const TreePlan& plan) {
  const auto set_aside = [&](const std::string& path) {
    return std::ranges::find(plan.record.aside, path) != plan.record.aside.end();
  };
  const auto failed = [&](const Path& target, SystemCause cause) -> std::expected<void, Failure> {
    log_event("swap failed at ", target, ": putting every file back");
    if (auto reversed = reverse_swap(places, plan.record); !reversed)
      log_event("could not put everything back: ", log_text(reversed.error()));
    return std::unexpected(Failure{Action::replace_file, display(target), std::move(cause)});
  };
  std::size_t replaced = 0, added = 0;
  for (std::size_t i = 0; i < plan.write.size(); ++i) {
    if (!plan.write[i]) continue;
    // Looked at again: the user may have deleted an old file since it was planned.
    const bool old_there = set_aside(plan.record.files[i].path) && path_exists(places.files[i].target);
    if (auto in = swap_in(places.files[i], old_there); !in) return failed(places.files[i].target, in.error());
    ++(old_there ? replaced : added);
  }
  // Files the new version lacks are set aside rather than deleted, so a later failure can still
  // bring them back; finish_swap deletes them.
  for (const std::string& path : plan.removed) {
    const FilePlace place = file_place(places.dir, path);
    if (!path_exists(place.target)) continue;
    if (auto aside = rename_with_retry(place.target, place.aside); !aside) return failed(place.target, aside.error());
  }
  if (plan.stage_uninstaller) {
    if (auto in = swap_in(places.uninstaller,
                          set_aside(std::string(kUninstallerName)) && path_exists(places.uninstaller.target));
        !in)
      return failed(places.uninstaller.target, in.error());
    log_file_written("uninstaller placed:", places.uninstaller.target);
  }
  // The commit. Stopped before this rename, the next run finds the pending record and reverses the
  // swap; stopped after it, the next run finds the lists in the installed record and finishes the
  // cleanup.
  if (auto committed = rename_with_retry(places.pending, places.record); !committed)
    return failed(places.record, committed.error());
  log_event("files in place: ", added, " added, ", replaced, " replaced, ", plan.removed.size(), " removed");
  for (const std::string& path : plan.removed) log_event("removed: ", tree_path_in(places.dir, path));
  finish_swap(places, plan.record);
  return {};
}

}  // namespace ks
