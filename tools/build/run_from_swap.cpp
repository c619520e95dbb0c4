// ks-run-from-swap: sets the linked setup's run-from-swap characteristics (the
// linker has no switch for them) and its checksum, in place.
//
//   ks-run-from-swap <image.exe>
#include <iostream>
#include <string>

#include "pe_image.h"
#include "tool_io.h"

int main(int argc, char** argv) try {
  if (argc != 2) {
    std::cerr << "usage: ks-run-from-swap IMAGE.exe\n";
    return 2;
  }
  std::string file = ks_tools::read_file(argv[1]);
  if (auto marked = ks_tools::ask_run_from_swap(file); !marked) {
    std::cerr << "ks-run-from-swap: " << argv[1] << ": " << marked.error() << "\n";
    return 1;
  }
  ks_tools::write_file(argv[1], file);
  return 0;
} catch (const std::exception& e) {
  std::cerr << "ks-run-from-swap: " << e.what() << "\n";
  return 1;
}
