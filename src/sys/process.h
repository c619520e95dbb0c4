#pragma once
// This process and the programs it starts.
#include <windows.h>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "sys/handle.h"

namespace ks {

// The full path of this process's executable; error: the system error text.
std::expected<std::filesystem::path, std::string> running_executable_path();

// The user's temporary folder (GetTempPath2W where the system has it, else
// GetTempPathW); error: the system error text.
std::expected<std::filesystem::path, std::string> temporary_folder();

// This process's arguments as the system splits them, without the program name.
std::vector<std::u16string> command_line_arguments();

// Standard input, output and error for a started program, all on the null
// device; the handles are inheritable so the program receives them.
class NullStdHandles {
 public:
  NullStdHandles();
  void attach(STARTUPINFOW& startup) const;

 private:
  unique_handle input_, output_;
};

}  // namespace ks
