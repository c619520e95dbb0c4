#pragma once
// File and folder operations whose failures carry the system's error text.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/path.h"
#include "sys/handle.h"
#include "sys/path_identity.h"

namespace ks {

[[nodiscard]] bool is_file(const Path& path);
[[nodiscard]] bool is_folder(const Path& path);
// Whether the path's metadata can be read at all (a file, a folder or a link).
[[nodiscard]] bool path_exists(const Path& path);
// The file's size in bytes; 0 when it cannot be read.
[[nodiscard]] std::uint64_t file_size_or_zero(const Path& path);

// "." and "..", which every listing of a folder holds.
[[nodiscard]] bool is_dot_entry(const wchar_t* name);
// The entry `name` of `folder`, one separator between them.
[[nodiscard]] Path child_path(const Path& folder, const wchar_t* name);
// The path the system resolves the file to, links followed; nothing when the file cannot be opened.
[[nodiscard]] std::optional<Path> final_path(const Path& path);

// Creates the folder and every missing parent. Error: the system's cause.
[[nodiscard]] std::expected<void, SystemCause> create_folder_chain(const Path& folder);

// The folders directly inside `folder` (links to folders included), in the
// order the system lists them; empty when it cannot be listed.
[[nodiscard]] std::vector<Path> subfolders(const Path& folder);

// Whether the folder holds no entry at all; nothing when it cannot be listed.
[[nodiscard]] std::optional<bool> folder_is_empty(const Path& folder);

// Takes the read-only attribute off a file, so that it can be replaced or
// deleted; nothing happens to anything else.
void clear_read_only(const Path& path);

// The path made absolute against the working folder, as the system would
// resolve it; error: the system's cause.
[[nodiscard]] std::expected<Path, SystemCause> absolute_path(const Path& path);

// How long every operation on the product's files waits while another program
// holds the file (a sharing violation or access denied): a virus scanner may
// keep a new executable open for many seconds, and a closing application lets
// go of its files within the close limit.
inline constexpr std::chrono::seconds kHeldFileWait{30};

// Opens or creates a file (CreateFileW's arguments), waiting while it is held
// by another program. Error: the system's cause.
[[nodiscard]] std::expected<unique_handle, SystemCause> open_file_with_retry(const Path& path, DWORD access,
                                                                             DWORD share, DWORD disposition,
                                                                             DWORD flags = FILE_ATTRIBUTE_NORMAL);

// Copies the file's contents over `target`, waiting while either is held.
// Only the data is copied, never a named stream: the download's Mark of the
// Web stays on the downloaded file. On failure the target is deleted. Error:
// the system's cause.
[[nodiscard]] std::expected<void, SystemCause> copy_file_with_retry(const Path& source, const Path& target);

// Renames `source` over `target`, retrying while the target is in use; a
// read-only target is replaced all the same. On failure the source is deleted.
[[nodiscard]] std::expected<void, Failure> replace_with_retry(const Path& source, const Path& target);
// Renames `source` to `target` (replacing it), retrying while either is in
// use; on failure both stay as they were. Error: the system's cause.
[[nodiscard]] std::expected<void, SystemCause> rename_with_retry(const Path& source, const Path& target);
// Deletes a file, read-only or not, retrying while it is in use; success when nothing is there.
[[nodiscard]] std::expected<void, Failure> remove_with_retry(const Path& path);
// Removes an empty folder, retrying while it is in use; success when nothing is there.
[[nodiscard]] std::expected<void, Failure> remove_empty_folder_with_retry(const Path& folder);

}  // namespace ks
