#pragma once
// The application's files as the container carries them: every file and folder
// under the vendor's folder (or one executable alone), each file's digest and
// its range in the content, identical files stored once.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "payload/container.h"

namespace ks_tools {

struct PackedTree {
  std::vector<ks::TreeFile> files;  // in the content's order (by kind); `at` into `content`
  std::vector<std::string> folders;  // a parent before its children
  std::string content;
};

// Every file and folder under `folder`, with `exe_name` among its top-level
// files. Error: the refusal, naming the file at fault; nothing is followed out
// of the folder.
[[nodiscard]] std::expected<PackedTree, std::string> scan_tree(const std::string& folder, const std::string& exe_name);

// One executable as a tree of one file.
[[nodiscard]] PackedTree single_file_tree(std::string exe, const std::string& exe_name);

}  // namespace ks_tools
