#pragma once
// File and folder operations whose failures carry the system's error text.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace ks {

bool is_file(const std::filesystem::path& path);
bool is_folder(const std::filesystem::path& path);
// Whether the path's metadata can be read at all (a file, a folder or a link).
bool path_exists(const std::filesystem::path& path);
// The file's size in bytes; 0 when it cannot be read.
std::uint64_t file_size_or_zero(const std::filesystem::path& path);

// Creates the folder and every missing parent. Error: the system error text.
std::expected<void, std::string> create_folder_chain(const std::filesystem::path& folder);

// Whether the folder holds no entry at all; nothing when it cannot be listed.
std::optional<bool> folder_is_empty(const std::filesystem::path& folder);

// Deletes the folder with everything inside it. Links inside it are removed
// themselves, never followed. Stops at the first failure; error: the system error text.
std::expected<void, std::string> remove_folder_tree(const std::filesystem::path& folder);

}  // namespace ks
