#include "pe_image.h"

#include <algorithm>

#include "bytes.h"

namespace ks_tools {
namespace {

constexpr std::uint32_t kPage = 4096;
constexpr std::size_t kSectionHeaderSize = 40;
// Offsets in the 64-bit optional header.
constexpr std::size_t kSizeOfCode = 4, kSizeOfInitializedData = 8, kSectionAlignment = 32, kFileAlignment = 36,
                      kSizeOfImage = 56, kSizeOfHeaders = 60, kCheckSum = 64, kDirectoryCount = 108,
                      kDirectories = 112;

// The image checksum as the loader and the signing tools compute it.
std::uint32_t image_checksum(const std::string& file, std::size_t checksum_at) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    if (i == checksum_at || i == checksum_at + 2) continue;
    sum += static_cast<unsigned char>(file[i]) |
           (i + 1 < file.size() ? static_cast<unsigned>(static_cast<unsigned char>(file[i + 1])) << 8 : 0u);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

}  // namespace

std::expected<PeImage, std::string> read_pe(const std::string& bytes) {
  try {
    if (bytes.size() < 64 || bytes.compare(0, 2, "MZ") != 0) return std::unexpected("not a Windows executable");
    const std::uint32_t nt = get32(bytes, 60);
    if (nt > bytes.size() || bytes.compare(nt, 4, std::string("PE\0\0", 4)) != 0)
      return std::unexpected("not a Windows executable");
    if (get16(bytes, nt + 4) != 0x8664) return std::unexpected("not a 64-bit (x64) Windows executable");
    const std::uint16_t section_count = get16(bytes, nt + 6);
    const std::uint16_t optional_size = get16(bytes, nt + 20);
    PeImage image;
    image.optional_header = nt + 24;
    if (get16(bytes, image.optional_header) != 0x20B) return std::unexpected("not a 64-bit (x64) Windows executable");
    image.section_alignment = get32(bytes, image.optional_header + kSectionAlignment);
    if (image.section_alignment != kPage) return std::unexpected("its sections are not aligned at 4096 bytes in memory");
    const std::uint32_t directory_count = std::min<std::uint32_t>(get32(bytes, image.optional_header + kDirectoryCount), 16);
    if (directory_count < kDebugDirectory + 1 || kDirectories + directory_count * 8 > optional_size)
      return std::unexpected("its optional header is cut short");
    for (std::uint32_t i = 0; i < directory_count; ++i)
      image.directories.push_back({get32(bytes, image.optional_header + kDirectories + i * 8),
                                   get32(bytes, image.optional_header + kDirectories + i * 8 + 4)});
    const std::size_t table = image.optional_header + optional_size;
    image.headers = bytes.substr(0, table + section_count * kSectionHeaderSize);
    if (image.headers.size() != table + section_count * kSectionHeaderSize)
      return std::unexpected("its section table is cut short");
    for (std::uint16_t i = 0; i < section_count; ++i) {
      const std::size_t at = table + i * kSectionHeaderSize;
      PeSection section;
      section.name = bytes.substr(at, 8);
      section.name.erase(std::find(section.name.begin(), section.name.end(), '\0'), section.name.end());
      section.virtual_size = get32(bytes, at + 8);
      section.virtual_address = get32(bytes, at + 12);
      const std::uint32_t raw_size = get32(bytes, at + 16);
      const std::uint32_t raw_at = get32(bytes, at + 20);
      section.characteristics = get32(bytes, at + 36);
      if (raw_size && (raw_at > bytes.size() || raw_size > bytes.size() - raw_at))
        return std::unexpected("section " + section.name + " runs past the end of the file");
      // The bytes past the virtual size are alignment padding.
      const std::uint32_t kept = section.virtual_size ? std::min(raw_size, section.virtual_size) : raw_size;
      if (raw_size) section.raw = bytes.substr(raw_at, kept);
      if (raw_size) image.file_end = std::max<std::size_t>(image.file_end, raw_at + raw_size);
      if (!image.sections.empty()) {
        const PeSection& before = image.sections.back();
        if (section.virtual_address < before.virtual_address + before.virtual_size)
          return std::unexpected("its sections overlap or are out of order");
      }
      image.sections.push_back(std::move(section));
    }
    if (image.sections.empty()) return std::unexpected("it has no sections");
    return image;
  } catch (const std::out_of_range&) {
    return std::unexpected("not a Windows executable (cut short)");
  }
}

std::size_t section_at(const PeImage& image, std::uint32_t rva) {
  for (std::size_t i = 0; i < image.sections.size(); ++i) {
    const PeSection& s = image.sections[i];
    if (rva >= s.virtual_address && rva < s.virtual_address + align_up(std::max(s.virtual_size, 1u), kPage)) return i;
  }
  return image.sections.size();
}

std::uint32_t next_section_address(const PeImage& image) {
  const PeSection& last = image.sections.back();
  return align_up(last.virtual_address + std::max(last.virtual_size, 1u), image.section_alignment);
}

void ask_run_from_swap(std::string& headers, std::size_t optional_header) {
  const std::size_t characteristics = optional_header - 2;
  set16(headers, characteristics, get16(headers, characteristics) | kRemovableRunFromSwap | kNetRunFromSwap);
}

std::expected<void, std::string> ask_run_from_swap(std::string& file) {
  auto image = read_pe(file);
  if (!image) return std::unexpected(image.error());
  ask_run_from_swap(file, image->optional_header);
  set32(file, image->optional_header + kCheckSum, 0);
  set32(file, image->optional_header + kCheckSum, image_checksum(file, image->optional_header + kCheckSum));
  return {};
}

std::expected<std::string, std::string> write_pe(const PeImage& image) {
  const std::size_t nt = image.optional_header - 24;
  const std::size_t table = image.optional_header + get16(image.headers, nt + 20);
  const std::size_t headers_end = table + image.sections.size() * kSectionHeaderSize;
  const std::uint32_t headers_size = align_up(static_cast<std::uint32_t>(headers_end), kPage);
  if (headers_size > image.sections.front().virtual_address)
    return std::unexpected("the image's headers leave no room for another section");

  std::string file = image.headers.substr(0, table);
  file.resize(headers_size, '\0');
  set16(file, nt + 6, static_cast<std::uint32_t>(image.sections.size()));
  std::uint32_t code_size = 0, data_size = 0;
  for (std::size_t i = 0; i < image.sections.size(); ++i) {
    const PeSection& section = image.sections[i];
    const std::size_t at = table + i * kSectionHeaderSize;
    const std::uint32_t raw_size = align_up(static_cast<std::uint32_t>(section.raw.size()), kPage);
    const std::uint32_t raw_at = section.raw.empty() ? 0 : static_cast<std::uint32_t>(file.size());
    std::copy(section.name.begin(), section.name.end(), file.begin() + at);
    set32(file, at + 8, section.virtual_size);
    set32(file, at + 12, section.virtual_address);
    set32(file, at + 16, raw_size);
    set32(file, at + 20, raw_at);
    set32(file, at + 36, section.characteristics);
    if (section.characteristics & kSectionCode) code_size += raw_size;
    else if (section.characteristics & kSectionInitializedData) data_size += raw_size;
    file += section.raw;
    pad_to(file, kPage);
  }
  const std::size_t optional = image.optional_header;
  set32(file, optional + kSizeOfCode, code_size);
  set32(file, optional + kSizeOfInitializedData, data_size);
  set32(file, optional + kFileAlignment, kPage);
  set32(file, optional + kSizeOfImage, next_section_address(image));
  set32(file, optional + kSizeOfHeaders, headers_size);
  for (std::size_t i = 0; i < image.directories.size(); ++i) {
    set32(file, optional + kDirectories + i * 8, image.directories[i].rva);
    set32(file, optional + kDirectories + i * 8 + 4, image.directories[i].size);
  }
  set32(file, optional + kCheckSum, 0);
  set32(file, optional + kCheckSum, image_checksum(file, optional + kCheckSum));
  return file;
}

}  // namespace ks_tools
