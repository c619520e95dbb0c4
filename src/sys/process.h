#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace ks {

// The full path of this process's executable; error: the system error text.
std::expected<std::filesystem::path, std::string> running_executable_path();

}  // namespace ks
