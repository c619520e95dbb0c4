/*
 * Decides what an install does to each file and prepares the new contents next to the old ones.
 * plan_tree compares the payload with the old record and the disk, and fills a TreePlan whose
 * lists later drive both the swap and its reversal. stage_tree then carries out the plan in one
 * forward pass over the payload, extracting, copying or skipping. The payload's files, the places
 * and the plan's write flags share one index, so all three must come from the same payload in the
 * same order.
 */
#include "ops/tree_staging.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/text.h"
#include "core/wide.h"
#include "payload/content_reader.h"
#include "payload/extract.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/setup_log.h"
#include "sys/sha256.h"

namespace ks {
namespace {

std::optional<FileDigest> digest_of_file(const Path& path) {
  auto file = open_file_with_retry(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN);
  if (!file) return std::nullopt;
  return digest_of(file->get());
}

const RecordedFile* recorded(const std::optional<InstallRecord>& record, const std::string& path) {
  if (!record) return nullptr;
  const auto found = std::ranges::find(record->files, path, &RecordedFile::path);
  return found == record->files.end() ? nullptr : &*found;
}

// A copy of an identical file staged or installed before (stored once in the
// payload), verified as it is read back.
std::expected<void, Failure> stage_copy(const Path& source, const TreeFile& file, const Path& staged) {
  if (auto copied = copy_file_with_retry(source, staged); !copied)
    return std::unexpected(Failure{Action::unpack, display(staged), copied.error()});
  const auto digest = digest_of_file(staged);
  // Checked against the manifest because the source may be an installed file, whose contents
  // plan_tree did not hash.
  if (!digest || digest->size != file.size || to_hex(digest->digest) != file.sha256) {
    DeleteFileW(staged.c_str());
    return std::unexpected(Failure{Action::verify_unpacked, display(staged), {}});
  }
  log_event("unpacked ", staged, ": a copy of ", source, ", as the manifest says");
  return {};
}

// The running setup copied as the uninstaller, its digest taken as it is read back.
std::expected<RecordedFile, Failure> stage_uninstaller(const FilePlace& place, const Path& setup_exe) {
  const auto failed = [&](SystemCause cause) {
    DeleteFileW(place.staged.c_str());
    return std::unexpected(Failure{Action::write_file, display(place.target), std::move(cause)});
  };
  // The contents alone: neither the setup's attributes (a setup saved from a
  // mail or a read-only share would leave an uninstaller that cannot delete
  // itself) nor its Mark of the Web (Windows would ask before every uninstall).
  if (auto copied = copy_file_with_retry(setup_exe, place.staged); !copied) return failed(copied.error());
  const auto digest = digest_of_file(place.staged);
  if (!digest) return failed(last_os_cause());
  if (digest->size != file_size_or_zero(setup_exe)) return failed(os_cause(ERROR_WRITE_FAULT));
  return RecordedFile{std::string(kUninstallerName), digest->size, to_hex(digest->digest)};
}

}  // namespace

std::expected<bool, SystemCause> is_setups_own(const Path& file, const RecordedFile& recorded) {
  // A different size, a missing file or a folder answers no before anything is opened; an equal
  // size costs a hash.
  if (file_size_or_zero(file) != recorded.size || !is_file(file)) return false;
  auto opened = open_file_with_retry(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                                     FILE_FLAG_SEQUENTIAL_SCAN);
  if (!opened) return std::unexpected(opened.error());
  const auto digest = digest_of(opened->get());
  if (!digest) return std::unexpected(last_os_cause());
  return digest->size == recorded.size && equals_ignoring_ascii_case(to_hex(digest->digest), recorded.sha256);
}

TreePlan plan_tree(const Payload& payload, const TreePlaces& places, const std::optional<InstallRecord>& old,
                   bool stage_uninstaller) {
  TreePlan plan;
  plan.stage_uninstaller = stage_uninstaller;
  InstallRecord& record = plan.record;
  record.version = payload.product.version;
  std::set<std::string> tree_keys;
  for (std::size_t i = 0; i < payload.files.size(); ++i) {
    const TreeFile& file = payload.files[i];
    // Lower-cased, because Windows names ignore case: an old "Bin/A.dll" and a new "bin/a.dll" are
    // one file, and the loop over the old record must not list it for removal.
    tree_keys.insert(to_lower_full(file.path));
    const RecordedFile* before = recorded(old, file.path);
    const FilePlace& place = places.files[i];
    // Unchanged means that the old record has the payload's digest and size, and that the file on
    // disk still has that size; its contents are not hashed here.
    const bool unchanged = before && equals_ignoring_ascii_case(before->sha256, file.sha256) &&
                           before->size == file.size && is_file(place.target) &&
                           file_size_or_zero(place.target) == file.size;
    plan.write.push_back(!unchanged);
    // The tree's files enter in payload order before anything else, since swap_tree pairs
    // record.files[i] with write[i].
    record.files.push_back({file.path, file.size, file.sha256});
    if (unchanged) continue;
    (path_exists(place.target) ? record.aside : record.added).push_back(file.path);
  }
  if (stage_uninstaller) {
    (path_exists(places.uninstaller.target) ? record.aside : record.added).push_back(std::string(kUninstallerName));
  } else if (const RecordedFile* own = recorded(old, std::string(kUninstallerName))) {
    // The uninstaller is not staged this time, so its old entry is carried over to keep it in the
    // new record.
    record.files.push_back(*own);
  }
  if (old) {
    for (const RecordedFile& file : old->files) {
      if (file.path == kUninstallerName || tree_keys.contains(to_lower_full(file.path))) continue;
      const Path target = tree_path_in(places.dir, file.path);
      if (!path_exists(target)) continue;
      const auto own = is_setups_own(target, file);
      // A file that was changed or cannot be read drops out of the new record but stays on disk,
      // rather than failing the plan.
      if (!own || !*own) {
        log_event("kept for the user: ", target, own ? " (changed since it was installed)" : " (could not be read)");
        continue;
      }
      plan.removed.push_back(file.path);
      record.aside.push_back(file.path);
    }
  }
  std::set<std::string> old_folders;
  if (old) old_folders.insert(old->folders.begin(), old->folders.end());
  for (const std::string& folder : payload.folders) {
    const bool there = is_folder(tree_path_in(places.dir, folder));
    if (!there) plan.made.push_back(folder);
    // A folder is recorded when this run is to make it or the old record claims it. One the user
    // had before, say an existing "plugins", stays out, so that uninstalling does not remove it
    // even when empty.
    if (!there || old_folders.contains(folder)) record.folders.push_back(folder);
  }
  record.made = plan.made;
  const std::set<std::string> new_folders(payload.folders.begin(), payload.folders.end());
  for (const std::string& folder : old_folders)
    if (!new_folders.contains(folder)) record.leaving.push_back(folder);
  return plan;
}

std::expected<void, Failure> stage_tree(const Payload& payload, const TreePlaces& places, TreePlan& plan,
                                        const Path& setup_exe, const ProgressSink& progress) {
  for (const std::string& folder : plan.made) {
    const Path path = tree_path_in(places.dir, folder);
    if (auto created = create_folder_chain(path); !created)
      return std::unexpected(Failure{Action::create_folder, display(path), created.error()});
    log_event("folder made: ", path);
  }
  ContentReader reader(payload);
  std::map<std::uint64_t, std::size_t> first_at;  // where each stored range was staged or lies installed
  const double divisor = payload.content_size == 0 ? 1.0 : static_cast<double>(payload.content_size);
  const auto report = [&](std::uint64_t at) {
    // Staging fills the bar from 0.04 to 0.86; half of the content gives 0.45.
    progress("files", 0.04 + 0.82 * std::min(static_cast<double>(at) / divisor, 1.0));
  };
  // Past the last file whose bytes must be decoded, nothing more is read.
  std::uint64_t needed_end = 0;
  // Written files at 0 to 100 and 150 to 180, with unchanged ones at 100 to 150 and 180 to 250,
  // give 180: the first unchanged one is skipped over, the last is not read at all.
  for (std::size_t i = 0; i < payload.files.size(); ++i)
    if (plan.write[i]) needed_end = std::max(needed_end, payload.files[i].at + payload.files[i].size);
  std::size_t written = 0, unchanged = 0;
  std::uint64_t passed = 0;
  for (std::size_t i = 0; i < payload.files.size(); ++i) {
    const TreeFile& file = payload.files[i];
    const FilePlace& place = places.files[i];
    // A duplicate points at an offset the reader has passed, or at one already noted when trailing
    // bytes go unread. This pass does not go back for it: the earlier file serves as the source.
    const bool stored_here = file.at >= reader.position() && !first_at.contains(file.at);
    // An empty file may share its offset with the next one; noted here, it would make that file
    // look like a copy.
    if (stored_here && file.size != 0) first_at.emplace(file.at, i);
    std::expected<void, Failure> staged;
    if (!stored_here) {
      const std::size_t source = first_at.at(file.at);
      if (plan.write[i])
        staged = stage_copy(plan.write[source] ? places.files[source].staged : places.files[source].target, file,
                            place.staged);
    } else if (plan.write[i]) {
      const std::uint64_t start = reader.position();
      staged = extract_file(reader, file, place.staged, [&](std::uint64_t bytes) { report(start + bytes); });
    } else if (file.at + file.size <= needed_end) {
      staged = reader.skip(file.size);
    }
    if (!staged) return std::unexpected(std::move(staged.error()));
    // A duplicate's range ends no later than what has been passed, and the bar must not go back.
    if (file.at + file.size > passed) report(passed = file.at + file.size);
    if (plan.write[i]) {
      ++written;
    } else {
      ++unchanged;
      log_event("unchanged, not written again: ", place.target);
      // A staged copy an interrupted run left behind goes (a scanner's hold is waited for).
      if (auto leftover = remove_with_retry(place.staged); !leftover) return std::unexpected(leftover.error());
    }
  }
  log_event("staged ", written, " files, ", unchanged, " unchanged");
  if (plan.stage_uninstaller) {
    auto uninstaller = stage_uninstaller(places.uninstaller, setup_exe);
    if (!uninstaller) return std::unexpected(std::move(uninstaller.error()));
    // Appended after the tree's files, so their indexes stay valid; swap_tree hands this completed
    // record to finish_swap, which writes it out.
    plan.record.files.push_back(std::move(*uninstaller));
  }
  return {};
}

}  // namespace ks
