#pragma once
// The image's resources as a flat list, read from and written to a resource
// section, and the resources that make a setup its product's: the icon group,
// the version block and the application manifest's identity.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "pe_image.h"

namespace ks_tools {

enum ResourceType : std::uint32_t { kIcon = 3, kIconGroup = 14, kVersion = 16, kManifest = 24 };
inline constexpr std::uint32_t kMainIconGroup = 32512;
// The icon sizes the setup carries, in pixels.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 256};

struct Resource {
  std::uint32_t type = 0;
  std::uint32_t id = 0;
  std::uint32_t language = 0;
  std::string data;
};

// Resources named by numbers only, as the setup's own are.
[[nodiscard]] std::expected<std::vector<Resource>, std::string> read_resources(const PeSection& section);

// The section's bytes for resources placed at `section_rva`, ordered as the loader searches them.
[[nodiscard]] std::string write_resources(std::vector<Resource> resources, std::uint32_t section_rva);

// The icon images of an .ico file and the main icon group naming them, in `language`.
[[nodiscard]] std::expected<std::vector<Resource>, std::string> icon_resources(const std::string& ico,
                                                                               std::uint32_t language);

struct VersionFacts {
  std::string company;
  std::string title;  // product name and file description
  std::string version;
  std::string file_name;
  std::string internal_name;
};

// The four numbers Windows shows for `version`: its leading numbers, padded
// with zeros; an error when it does not start with one or one exceeds 65535.
[[nodiscard]] std::expected<std::vector<std::uint16_t>, std::string> version_numbers(const std::string& version);

// A version block (VS_VERSIONINFO) in Turkish, UTF-16.
[[nodiscard]] std::string version_block(const VersionFacts& facts, const std::vector<std::uint16_t>& numbers);

// The application manifest with the name of its own assemblyIdentity replaced.
[[nodiscard]] std::expected<std::string, std::string> with_manifest_identity(const std::string& manifest,
                                                                            const std::string& identity);

}  // namespace ks_tools
