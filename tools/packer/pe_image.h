#pragma once
// A 64-bit Windows image as sections, read from bytes and written back with
// every section at a page boundary in the file, its sizes and checksum recomputed.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace ks_tools {

struct PeSection {
  std::string name;  // up to eight bytes
  std::uint32_t virtual_size = 0;
  std::uint32_t virtual_address = 0;
  std::uint32_t characteristics = 0;
  std::string raw;  // the initialised bytes as stored in the file
};

struct PeDirectory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

enum PeDirectoryIndex { kResourceDirectory = 2, kSecurityDirectory = 4, kRelocationDirectory = 5, kDebugDirectory = 6 };

inline constexpr std::uint32_t kSectionInitializedData = 0x00000040;
inline constexpr std::uint32_t kSectionCode = 0x00000020;
inline constexpr std::uint32_t kSectionRead = 0x40000000;
// The file header's characteristics that make the loader copy an image on
// removable media or the network to the page file before it runs.
inline constexpr std::uint16_t kRemovableRunFromSwap = 0x0400, kNetRunFromSwap = 0x0800;

struct PeImage {
  std::string headers;  // from the start of the file to the end of the section table
  std::size_t optional_header = 0;
  std::uint32_t section_alignment = 0;
  std::vector<PeDirectory> directories;
  std::vector<PeSection> sections;
  std::size_t file_end = 0;  // where the last section's data ends in the file read
};

// Reads an x64 executable image; the error says why the bytes are not one.
[[nodiscard]] std::expected<PeImage, std::string> read_pe(const std::string& bytes);

// The section whose addresses hold `rva` (sections.size() when none does).
[[nodiscard]] std::size_t section_at(const PeImage& image, std::uint32_t rva);

// The first address after the last section, where a new one may start.
[[nodiscard]] std::uint32_t next_section_address(const PeImage& image);

// Sets both run-from-swap characteristics in `headers`, whose optional header
// starts at `optional_header`.
void ask_run_from_swap(std::string& headers, std::size_t optional_header);

// The same on a whole image file as linked, its checksum made to match; the
// error says why the bytes are no image.
[[nodiscard]] std::expected<void, std::string> ask_run_from_swap(std::string& file);

// The file: sections laid out in order at 4096-byte boundaries, the image's
// sizes, directories and checksum made to match. Fails when the headers leave
// no room for the section table.
[[nodiscard]] std::expected<std::string, std::string> write_pe(const PeImage& image);

}  // namespace ks_tools
