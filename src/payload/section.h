#pragma once
// Where a setup carries its container: a read-only section that the packer adds
// to a copy of the prebuilt setup, named by these eight bytes.
namespace ks {

inline constexpr char kContainerSectionName[8] = {'.', 'p', 'a', 'y', 'l', 'o', 'a', 'd'};

}  // namespace ks

// Text in every image that reads its container from that section, so the packer
// can tell our prebuilt setup from any other executable.
#define KS_PREBUILT_MARKER "ks:prebuilt-setup:KSP1"
