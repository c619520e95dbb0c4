#pragma once
// Removing a folder with everything inside it, never what a link in it leads to.
#include <expected>

#include "core/failure.h"
#include "core/path.h"

namespace ks {

// Deletes the folder with everything inside it, read-only files included.
// Nothing whose final path lies outside the folder is deleted: a link is
// removed as a link where the system shows it as one, and otherwise left and
// named in the error (a cause of the kind `link_left`). Removes all it can;
// error: the first failure's cause.
[[nodiscard]] std::expected<void, SystemCause> remove_folder_tree(const Path& folder);

}  // namespace ks
