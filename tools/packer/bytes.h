#pragma once
// Little-endian fields of a byte string, read and written in place.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ks_tools {

inline std::uint32_t get_le(const std::string& bytes, std::size_t at, int width) {
  if (at + width > bytes.size()) throw std::out_of_range("read past the end");
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
inline std::uint16_t get16(const std::string& bytes, std::size_t at) { return get_le(bytes, at, 2); }
inline std::uint32_t get32(const std::string& bytes, std::size_t at) { return get_le(bytes, at, 4); }

inline void set_le(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i) & 0xFF);
}
inline void set16(std::string& bytes, std::size_t at, std::uint32_t value) { set_le(bytes, at, value, 2); }
inline void set32(std::string& bytes, std::size_t at, std::uint32_t value) { set_le(bytes, at, value, 4); }

inline void put16(std::string& out, std::uint32_t value) { out.append(2, '\0'), set16(out, out.size() - 2, value); }
inline void put32(std::string& out, std::uint32_t value) { out.append(4, '\0'), set32(out, out.size() - 4, value); }

inline std::uint32_t align_up(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}
inline void pad_to(std::string& out, std::size_t alignment) { out.resize((out.size() + alignment - 1) / alignment * alignment, '\0'); }

}  // namespace ks_tools
