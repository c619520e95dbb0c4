#include "resources.h"

#include <algorithm>
#include <map>
#include <set>

#include "bytes.h"
#include "core/text.h"

namespace ks_tools {
namespace {

constexpr std::uint32_t kSubdirectory = 0x80000000;

std::string utf16(const std::string& text) {
  std::string out;
  for (const char16_t unit : ks::to_utf16(text)) put16(out, unit);
  return out;
}

// One node of a version block: key, value, children, each part at a four-byte boundary.
std::string version_node(const std::string& key, const std::string& value, std::uint16_t value_length, bool text,
                         const std::vector<std::string>& children = {}) {
  std::string node(6, '\0');
  node += utf16(key);
  put16(node, 0);
  pad_to(node, 4);
  node += value;
  for (const std::string& child : children) {
    pad_to(node, 4);
    node += child;
  }
  set16(node, 0, static_cast<std::uint32_t>(node.size()));
  set16(node, 2, value_length);
  set16(node, 4, text ? 1 : 0);
  return node;
}

std::string version_string(const std::string& key, const std::string& value) {
  std::string text = utf16(value);
  put16(text, 0);
  return version_node(key, text, static_cast<std::uint16_t>(text.size() / 2), true);
}

}  // namespace

std::expected<std::vector<Resource>, std::string> read_resources(const PeSection& section) {
  const std::string& raw = section.raw;
  std::vector<Resource> out;
  try {
    // Three levels: type, name, language; then the data entry.
    const auto entries = [&](std::uint32_t at) {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
      const std::uint32_t count = get16(raw, at + 12) + get16(raw, at + 14);
      for (std::uint32_t i = 0; i < count; ++i)
        list.emplace_back(get32(raw, at + 16 + i * 8), get32(raw, at + 16 + i * 8 + 4));
      return list;
    };
    for (const auto& [type, type_at] : entries(0))
      for (const auto& [id, id_at] : entries(type_at & ~kSubdirectory))
        for (const auto& [language, data_at] : entries(id_at & ~kSubdirectory)) {
          if ((type | id | language) & kSubdirectory || !(type_at & id_at & kSubdirectory) || data_at & kSubdirectory)
            return std::unexpected("its resources are named by text, not by number");
          const std::uint32_t rva = get32(raw, data_at), size = get32(raw, data_at + 4);
          if (rva < section.virtual_address || rva - section.virtual_address + std::uint64_t{size} > raw.size())
            return std::unexpected("a resource lies outside the resource section");
          out.push_back({type, id, language, raw.substr(rva - section.virtual_address, size)});
        }
  } catch (const std::out_of_range&) {
    return std::unexpected("its resource section is cut short");
  }
  return out;
}

std::string write_resources(std::vector<Resource> resources, std::uint32_t section_rva) {
  std::ranges::sort(resources, {}, [](const Resource& r) { return std::tuple(r.type, r.id, r.language); });
  std::map<std::uint32_t, std::map<std::uint32_t, std::vector<const Resource*>>> tree;
  for (const Resource& r : resources) tree[r.type][r.id].push_back(&r);

  // Directories first, then the data entries, then the data: every offset is known up front.
  const auto directory_size = [](std::size_t count) { return 16 + 8 * count; };
  std::uint32_t size = directory_size(tree.size());
  for (const auto& [type, ids] : tree) {
    size += directory_size(ids.size());
    for (const auto& [id, languages] : ids) size += directory_size(languages.size());
  }
  std::uint32_t data_entry = size;
  std::uint32_t data = align_up(data_entry + 16 * static_cast<std::uint32_t>(resources.size()), 8);

  std::string out(data, '\0');
  std::uint32_t next_directory = directory_size(tree.size());
  const auto write_directory = [&](std::uint32_t at, std::size_t count) { set16(out, at + 14, static_cast<std::uint32_t>(count)); };
  write_directory(0, tree.size());
  std::uint32_t type_slot = 16;
  for (const auto& [type, ids] : tree) {
    const std::uint32_t ids_at = next_directory;
    next_directory += directory_size(ids.size());
    set32(out, type_slot, type), set32(out, type_slot + 4, ids_at | kSubdirectory), type_slot += 8;
    write_directory(ids_at, ids.size());
    std::uint32_t id_slot = ids_at + 16;
    for (const auto& [id, languages] : ids) {
      const std::uint32_t languages_at = next_directory;
      next_directory += directory_size(languages.size());
      set32(out, id_slot, id), set32(out, id_slot + 4, languages_at | kSubdirectory), id_slot += 8;
      write_directory(languages_at, languages.size());
      std::uint32_t language_slot = languages_at + 16;
      for (const Resource* r : languages) {
        set32(out, language_slot, r->language), set32(out, language_slot + 4, data_entry), language_slot += 8;
        set32(out, data_entry, section_rva + static_cast<std::uint32_t>(out.size()));
        set32(out, data_entry + 4, static_cast<std::uint32_t>(r->data.size()));
        data_entry += 16;
        out += r->data;
        pad_to(out, 8);
      }
    }
  }
  return out;
}

std::expected<std::vector<Resource>, std::string> icon_resources(const std::string& ico, std::uint32_t language) {
  std::vector<Resource> out;
  std::string group;
  std::set<int> sizes;
  try {
    if (get16(ico, 0) != 0 || get16(ico, 2) != 1 || get16(ico, 4) == 0) return std::unexpected("not an icon (.ico) file");
    const std::uint16_t count = get16(ico, 4);
    put16(group, 0), put16(group, 1), put16(group, count);
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::size_t entry = 6 + i * 16;
      const std::uint32_t bytes = get32(ico, entry + 8), offset = get32(ico, entry + 12);
      if (offset > ico.size() || bytes > ico.size() - offset) return std::unexpected("an image runs past the end of the file");
      const int width = static_cast<unsigned char>(ico[entry]) ? static_cast<unsigned char>(ico[entry]) : 256;
      const int height = static_cast<unsigned char>(ico[entry + 1]) ? static_cast<unsigned char>(ico[entry + 1]) : 256;
      if (width == height) sizes.insert(width);
      const std::uint32_t id = i + 1u;
      out.push_back({kIcon, id, language, ico.substr(offset, bytes)});
      group += ico.substr(entry, 12);
      put16(group, id);
    }
  } catch (const std::out_of_range&) {
    return std::unexpected("not an icon (.ico) file (cut short)");
  }
  std::string missing;
  for (const int size : kIconSizes)
    if (!sizes.contains(size)) missing += (missing.empty() ? "" : ", ") + std::to_string(size);
  if (!missing.empty()) return std::unexpected("it lacks the square image sizes " + missing + " (it needs 16, 24, 32, 48, 64 and 256 pixels)");
  out.push_back({kIconGroup, kMainIconGroup, language, group});
  return out;
}

std::expected<std::vector<std::uint16_t>, std::string> version_numbers(const std::string& version) {
  std::vector<std::uint16_t> numbers;
  std::size_t at = 0;
  while (numbers.size() < 4 && at < version.size() && version[at] >= '0' && version[at] <= '9') {
    std::uint32_t number = 0;
    std::size_t digits = 0;
    for (; at < version.size() && version[at] >= '0' && version[at] <= '9'; ++at, ++digits) {
      number = number * 10 + (version[at] - '0');
      if (digits >= 5 || number > 65535) return std::unexpected("each number must be at most 65535 (Windows' version block)");
    }
    numbers.push_back(static_cast<std::uint16_t>(number));
    if (at + 1 < version.size() && version[at] == '.' && version[at + 1] >= '0' && version[at + 1] <= '9') ++at;
    else break;
  }
  if (numbers.empty()) return std::unexpected("must start with a number, as 2.1.0 does (Windows' version block)");
  numbers.resize(4, 0);
  return numbers;
}

std::string version_block(const VersionFacts& facts, const std::vector<std::uint16_t>& numbers) {
  std::string fixed;
  put32(fixed, 0xFEEF04BD), put32(fixed, 0x00010000);
  for (int twice = 0; twice < 2; ++twice) put32(fixed, numbers[0] << 16 | numbers[1]), put32(fixed, numbers[2] << 16 | numbers[3]);
  put32(fixed, 0x3F), put32(fixed, 0), put32(fixed, 0x00040004), put32(fixed, 1), put32(fixed, 0), put32(fixed, 0), put32(fixed, 0);
  const std::string table = version_node("041F04B0", "", 0, true,
      {version_string("CompanyName", facts.company), version_string("FileDescription", facts.title),
       version_string("FileVersion", facts.version), version_string("InternalName", facts.internal_name),
       version_string("OriginalFilename", facts.file_name), version_string("ProductName", facts.title),
       version_string("ProductVersion", facts.version)});
  std::string translation;
  put16(translation, 0x041F), put16(translation, 1200);
  const std::string strings = version_node("StringFileInfo", "", 0, true, {table});
  const std::string variables = version_node("VarFileInfo", "", 0, true, {version_node("Translation", translation, 4, false)});
  return version_node("VS_VERSION_INFO", fixed, static_cast<std::uint16_t>(fixed.size()), false, {strings, variables});
}

std::expected<std::string, std::string> with_manifest_identity(const std::string& manifest, const std::string& identity) {
  const std::size_t element = manifest.find("<assemblyIdentity ");
  const std::size_t element_end = manifest.find('>', element);
  const std::size_t name = manifest.find(" name=\"", element);
  if (element == std::string::npos || element_end == std::string::npos || name == std::string::npos || name > element_end)
    return std::unexpected("its application manifest has no assemblyIdentity name");
  const std::size_t value = name + 7;
  const std::size_t value_end = manifest.find('"', value);
  return manifest.substr(0, value) + identity + manifest.substr(value_end);
}

}  // namespace ks_tools
