#include "payload/embedded.h"

#include <windows.h>

#include <cstring>

#include "payload/section.h"

namespace ks {

namespace {

// The packer recognises a prebuilt setup by this text in its image; the
// empty asm keeps the linker from dropping it as unused.
constexpr char kPrebuiltMarker[] = KS_PREBUILT_MARKER;

// The container section that the packer added to this image, mapped read-only
// by the loader; empty when there is none.
std::span<const std::uint8_t> container_section() {
  const auto base = reinterpret_cast<const std::uint8_t*>(GetModuleHandleW(nullptr));
  const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (std::memcmp(section->Name, kContainerSectionName, IMAGE_SIZEOF_SHORT_NAME) == 0)
      return {base + section->VirtualAddress, section->Misc.VirtualSize};
  }
  return {};
}

}  // namespace

PayloadResult read_payload() {
  asm volatile("" : : "r"(kPrebuiltMarker));
  return read_payload_from(container_section());
}

}  // namespace ks
