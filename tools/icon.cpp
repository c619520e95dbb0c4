// ks-icon: packs PNG images into one .ico file, each image stored as PNG.
//
//   ks-icon <output.ico> <image.png>...
//
// Every image must be a square 8-bit RGBA PNG of 1 to 256 pixels.
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool_io.h"

namespace {

using ks_tools::read_file;


std::uint32_t big_endian32(const std::string& data, size_t at) {
  return (std::uint32_t(std::uint8_t(data[at])) << 24) | (std::uint32_t(std::uint8_t(data[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(data[at + 2])) << 8) | std::uint32_t(std::uint8_t(data[at + 3]));
}

void put16(std::string& out, std::uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, std::uint16_t(v & 0xFFFF));
  put16(out, std::uint16_t(v >> 16));
}

// The side of a square RGBA PNG, read from its IHDR chunk.
std::uint32_t png_side(const std::string& png, const std::string& path) {
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  if (png.size() < 33 || png.compare(0, 8, kSignature) != 0 || png.compare(12, 4, "IHDR") != 0)
    throw std::runtime_error(path + " is not a PNG file");
  const std::uint32_t width = big_endian32(png, 16), height = big_endian32(png, 20);
  const int bit_depth = std::uint8_t(png[24]), colour_type = std::uint8_t(png[25]);
  if (width != height || width == 0 || width > 256) throw std::runtime_error(path + " is not square or too large");
  if (bit_depth != 8 || colour_type != 6) throw std::runtime_error(path + " is not 8-bit RGBA");
  return width;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 3) {
    std::cerr << "usage: ks-icon <output.ico> <image.png>...\n";
    return 2;
  }
  std::vector<std::string> images;
  std::vector<std::uint32_t> sides;
  for (int i = 2; i < argc; ++i) {
    images.push_back(read_file(argv[i]));
    sides.push_back(png_side(images.back(), argv[i]));
  }

  std::string ico;
  put16(ico, 0);  // reserved
  put16(ico, 1);  // icon
  put16(ico, std::uint16_t(images.size()));
  std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    ico += char(sides[i] == 256 ? 0 : sides[i]);  // 0 stands for 256
    ico += char(sides[i] == 256 ? 0 : sides[i]);
    ico += char(0);  // no palette
    ico += char(0);
    put16(ico, 1);   // planes
    put16(ico, 32);  // bits per pixel
    put32(ico, std::uint32_t(images[i].size()));
    put32(ico, offset);
    offset += std::uint32_t(images[i].size());
  }
  for (const auto& image : images) ico += image;

  ks_tools::write_file(argv[1], ico);
  return 0;
} catch (const std::exception& error) {
  std::cerr << "ks-icon: " << error.what() << "\n";
  return 1;
}
