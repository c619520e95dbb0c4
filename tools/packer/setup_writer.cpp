#include "setup_writer.h"

#include <algorithm>

#include "bytes.h"
#include "payload/section.h"

namespace ks_tools {
namespace {

const std::string kContainerSection(ks::kContainerSectionName, 8);

// Two halves, so that the packer's own image does not pass for a prebuilt setup.
std::string prebuilt_marker() {
  const std::string marker = KS_PREBUILT_MARKER;
  return marker.substr(0, 3) + marker.substr(3);
}

struct Prebuilt {
  PeImage image;
  std::size_t resources;  // index of the resource section
};

std::expected<Prebuilt, std::string> open_prebuilt(const std::string& bytes) {
  auto image = read_pe(bytes);
  if (!image) return std::unexpected(image.error());
  if (image->directories[kSecurityDirectory].size)
    return std::unexpected("it is signed: pack the unsigned prebuilt setup and sign the result");
  for (const PeSection& section : image->sections)
    if (section.name == kContainerSection) return std::unexpected("it already carries an application");
  if (bytes.find(prebuilt_marker()) == std::string::npos) return std::unexpected("it is not a prebuilt setup");
  if (bytes.size() > image->file_end) return std::unexpected("it has data appended after its last section");
  if (image->directories[kDebugDirectory].size) return std::unexpected("it carries debugging information");
  std::size_t resources = image->sections.size();
  if (image->directories[kResourceDirectory].size) {
    resources = section_at(*image, image->directories[kResourceDirectory].rva);
    // The resource section is rewritten with another size, so only the
    // relocations, found through their directory alone, may follow it.
    const std::size_t after = image->sections.size() - resources - 1;
    const bool relocations_last = after == 1 && image->sections.back().name == ".reloc" &&
                                  section_at(*image, image->directories[kRelocationDirectory].rva) == resources + 1;
    if (resources == image->sections.size() || (after != 0 && !relocations_last))
      return std::unexpected("its resource section is not the last but its relocations");
  }
  return Prebuilt{std::move(*image), resources};
}

std::expected<void, std::string> replace_resources(Prebuilt& prebuilt, const SetupResources& wanted) {
  PeSection& section = prebuilt.image.sections[prebuilt.resources];
  auto resources = read_resources(section);
  if (!resources) return std::unexpected(resources.error());
  const auto group = std::ranges::find_if(*resources, [](const Resource& r) { return r.type == kIconGroup; });
  const std::uint32_t language = group == resources->end() ? 0x0409 : group->language;
  auto icons = icon_resources(wanted.ico, language);
  if (!icons) return std::unexpected("the icon: " + icons.error());

  std::vector<Resource> next;
  bool had_version = false;
  for (Resource& r : *resources) {
    if (r.type == kIcon || r.type == kIconGroup) continue;
    if (r.type == kVersion) {
      r.data = version_block(wanted.version, wanted.version_numbers);
      had_version = true;
    } else if (r.type == kManifest) {
      auto manifest = with_manifest_identity(r.data, wanted.manifest_identity);
      if (!manifest) return std::unexpected(manifest.error());
      r.data = std::move(*manifest);
    }
    next.push_back(std::move(r));
  }
  if (!had_version) next.push_back({kVersion, 1, language, version_block(wanted.version, wanted.version_numbers)});
  next.insert(next.end(), icons->begin(), icons->end());
  section.raw = write_resources(std::move(next), section.virtual_address);
  section.virtual_size = static_cast<std::uint32_t>(section.raw.size());
  prebuilt.image.directories[kResourceDirectory] = {section.virtual_address, section.virtual_size};
  return {};
}

}  // namespace

std::expected<void, std::string> check_loadable(std::uint64_t size) {
  if (size <= kLargestSetup) return {};
  return std::unexpected("the setup would be " + std::to_string(size) + " bytes; Windows starts no executable of 2 GiB (" +
                         std::to_string(kImageLimit) + " bytes) or more, and a setup keeps 16 MiB below that for its "
                         "signature: at most " + std::to_string(kLargestSetup) + " bytes");
}

std::expected<void, std::string> check_prebuilt(const std::string& prebuilt) {
  auto opened = open_prebuilt(prebuilt);
  if (!opened) return std::unexpected(opened.error());
  return {};
}

std::expected<std::string, std::string> write_setup(const std::string& bytes, const std::string& container,
                                                    const std::optional<SetupResources>& resources) {
  auto prebuilt = open_prebuilt(bytes);
  if (!prebuilt) return std::unexpected(prebuilt.error());
  PeImage& image = prebuilt->image;
  if (resources) {
    if (prebuilt->resources == image.sections.size()) return std::unexpected("it has no resources");
    if (auto replaced = replace_resources(*prebuilt, *resources); !replaced) return std::unexpected(replaced.error());
    // The relocations move up behind the resources' new end.
    if (prebuilt->resources + 1 < image.sections.size()) {
      PeSection& relocations = image.sections.back();
      const PeSection& before = image.sections[prebuilt->resources];
      const std::uint32_t moved = (before.virtual_address + std::max(before.virtual_size, 1u) + 4095) / 4096 * 4096;
      image.directories[kRelocationDirectory].rva += moved - relocations.virtual_address;
      relocations.virtual_address = moved;
    }
  }
  const std::uint64_t image_size = next_section_address(image) + (std::uint64_t{container.size()} + 4095) / 4096 * 4096;
  if (auto loadable = check_loadable(image_size); !loadable) return std::unexpected(loadable.error());
  image.sections.push_back({kContainerSection, static_cast<std::uint32_t>(container.size()), next_section_address(image),
                            kSectionInitializedData | kSectionRead, container});
  // The container is read in place while unpacking; from a share or a stick
  // that goes away meanwhile only a copy made by the loader keeps it readable.
  ask_run_from_swap(image.headers, image.optional_header);
  return write_pe(image);
}

}  // namespace ks_tools
