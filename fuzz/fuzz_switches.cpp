// The switch parser takes any argument list (arguments separated by NUL units).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/switches.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::u16string> args(1);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit == 0)
      args.emplace_back();
    else
      args.back() += unit;
  }
  const ks::Switches sw = ks::parse_switches(args);
  if (sw.dir && sw.dir->native().find(L'\0') != std::wstring::npos) __builtin_trap();
  return 0;
}
